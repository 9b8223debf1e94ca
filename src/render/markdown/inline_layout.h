#pragma once

#include <deque>
#include <string>
#include <vector>

#include "render/color_profile.h"
#include "render/markdown/document.h"
#include "render/markdown/line.h"
#include "render/style.h"

namespace dozurazi::render::markdown {

// The base look of a run of inline text, before its marks.
enum class TextRole { kBody, kH1, kTitle, kH3 };

// Styles per role and marks, made when first asked for: a reply uses a few.
class StyleBook {
 public:
  explicit StyleBook(ColorProfile profile) : profile_(profile) {}
  const Style& Get(TextRole role, uint16_t marks);
  ColorProfile profile() const { return profile_; }

 private:
  struct Entry {
    TextRole role;
    uint16_t marks;
    Style style;
  };
  ColorProfile profile_;
  std::deque<Entry> entries_;  // references to entries stay valid as it grows
};

// `pieces` word-wrapped to `width` columns and appended to `out` as lines.
// Breaks fall at spaces; a word wider than the line is cut at the width, so no
// line is wider than `width`. Links are terminal hyperlinks with colours; with
// none their address follows the text in parentheses.
void LayoutInlines(const std::vector<Piece>& pieces, const std::vector<std::string>& links,
                   int width, TextRole role, StyleBook& styles, std::vector<Line>& out);

// Open and close a terminal hyperlink to `url` (OSC 8). Bytes outside printable
// ASCII are percent-encoded, so the address cannot end the sequence early.
void AppendHyperlinkOpen(std::string& out, std::string_view url);
void AppendHyperlinkClose(std::string& out);

}  // namespace dozurazi::render::markdown
