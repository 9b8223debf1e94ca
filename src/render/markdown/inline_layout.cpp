#include "render/markdown/inline_layout.h"

#include <forward_list>
#include <string_view>

#include "render/text_width.h"
#include "render/theme.h"

namespace dozurazi::render::markdown {
namespace {

// A piece of a word or a run of spaces, viewing text owned by the pieces or
// by the layout.
struct Fragment {
  std::string_view text;
  int width = 0;
  uint16_t marks = 0;
  int32_t link = -1;
  bool space = false;
  bool hard_break = false;
};

class Fragments {
 public:
  explicit Fragments(std::vector<Fragment>& out) : out_(out) {}

  // `text` as words and runs of spaces; tabs and line feeds (the parser
  // leaves some in text) count as spaces.
  void Add(std::string_view text, uint16_t marks, int32_t link) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
    size_t i = 0;
    while (i < text.size()) {
      const bool space = blank(text[i]);
      size_t j = i;
      while (j < text.size() && blank(text[j]) == space) ++j;
      std::string_view part = text.substr(i, j - i);
      if (space) {
        // Drawn as plain spaces, viewed from one shared run unless already so.
        static constexpr std::string_view kSpaces = "                                ";
        std::string_view run = part.find_first_not_of(' ') == std::string_view::npos ? part
                               : part.size() <= kSpaces.size() ? kSpaces.substr(0, part.size())
                                                               : Own(std::string(part.size(), ' '));
        out_.push_back({run, static_cast<int>(part.size()), marks, link, true, false});
      } else {
        out_.push_back({part, DisplayWidth(part), marks, link, false, false});
      }
      i = j;
    }
  }
  // One column that belongs to the word next to it (a code span's padding).
  void Pad(uint16_t marks, int32_t link) { out_.push_back({" ", 1, marks, link, false, false}); }
  void Break() { out_.push_back({"", 0, 0, -1, false, true}); }
  std::string_view Own(std::string text) {
    owned_.push_front(std::move(text));
    return owned_.front();
  }

 private:
  std::vector<Fragment>& out_;
  std::forward_list<std::string> owned_;  // allocates only when used, unlike a deque
};

bool SameLink(std::string_view url, std::string_view text) {
  for (std::string_view scheme : {"", "mailto:", "http://", "https://"}) {
    if (url.size() == scheme.size() + text.size() && url.starts_with(scheme) &&
        url.substr(scheme.size()) == text) {
      return true;
    }
  }
  return false;
}

// The fragments of `pieces`, with code span padding and, without colours, link
// addresses after their text.
void Split(const std::vector<Piece>& pieces, const std::vector<std::string>& links, bool hyperlinks,
           Fragments& out) {
  std::string link_text;
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (p.text == "\n") {
      out.Break();
      continue;
    }
    const bool code = (p.marks & kCode) != 0;
    const bool code_starts = code && (i == 0 || (pieces[i - 1].marks & kCode) == 0);
    const bool code_ends = code && (i + 1 == pieces.size() || (pieces[i + 1].marks & kCode) == 0);
    if (code_starts) out.Pad(p.marks, p.link);
    out.Add(p.text, p.marks, p.link);
    if (code_ends) out.Pad(p.marks, p.link);
    if (hyperlinks || p.link < 0) continue;
    link_text += p.text;
    if (i + 1 < pieces.size() && pieces[i + 1].link == p.link) continue;
    const std::string& url = links[static_cast<size_t>(p.link)];
    if (!url.empty() && !SameLink(url, link_text)) {
      out.Add(" ", p.marks & ~kLink, -1);
      out.Add(out.Own("(" + url + ")"), kMuted, -1);
    }
    link_text.clear();
  }
}

// Builds lines from fragments: runs of one style are drawn together.
class LineWriter {
 public:
  LineWriter(const std::vector<std::string>& links, TextRole role, StyleBook& styles,
             std::vector<Line>& out)
      : links_(links), role_(role), styles_(styles), out_(out) {}

  void Put(const Fragment& f) {
    if (f.width == 0 && f.text.empty()) return;
    if (!run_.empty() && (f.marks != run_marks_ || f.link != run_link_)) FlushRun();
    if (run_.empty()) run_marks_ = f.marks, run_link_ = f.link;
    run_ += f.text;
    width_ += f.width;
  }
  int width() const { return width_; }
  void End() {
    FlushRun();
    if (link_ >= 0) AppendHyperlinkClose(line_);
    link_ = -1;
    out_.push_back({std::move(line_), width_});
    line_.clear();
    width_ = 0;
  }

 private:
  void FlushRun() {
    if (run_.empty()) return;
    const bool hyperlinks = styles_.profile() != ColorProfile::kNone;
    if (hyperlinks && run_link_ != link_) {
      if (link_ >= 0) AppendHyperlinkClose(line_);
      if (run_link_ >= 0) AppendHyperlinkOpen(line_, links_[static_cast<size_t>(run_link_)]);
      link_ = run_link_;
    }
    styles_.Get(role_, run_marks_).RenderTo(line_, run_, styles_.profile());
    run_.clear();
  }

  const std::vector<std::string>& links_;
  TextRole role_;
  StyleBook& styles_;
  std::vector<Line>& out_;
  std::string line_, run_;
  uint16_t run_marks_ = 0;
  int32_t run_link_ = -1, link_ = -1;
  int width_ = 0;
};

// The fragments of a word too wide for any line, cut at `width` columns.
void PutCut(const std::vector<Fragment>& word, int width, LineWriter& writer) {
  for (const Fragment& f : word) {
    size_t i = 0, start = 0;
    int columns = 0;
    while (i < f.text.size()) {
      const TextUnit u = NextTextUnit(f.text, i);
      if (writer.width() + columns + u.columns > width && writer.width() + columns > 0) {
        writer.Put({f.text.substr(start, i - start), columns, f.marks, f.link});
        writer.End();
        start = i;
        columns = 0;
      }
      columns += u.columns;
      i += u.length;
    }
    writer.Put({f.text.substr(start), columns, f.marks, f.link});
  }
}

}  // namespace

const Style& StyleBook::Get(TextRole role, uint16_t marks) {
  for (const Entry& e : entries_) {
    if (e.role == role && e.marks == marks) return e.style;
  }
  Style s;
  switch (role) {
    case TextRole::kBody:
      break;
    case TextRole::kH1:
    case TextRole::kTitle:
      s = s.Foreground(primaryColor).Bold();
      break;
    case TextRole::kH3:
      s = s.Foreground(textColor).Bold();
      break;
  }
  if (marks & kBold) s = s.Bold();
  if (marks & (kItalic | kImage)) s = s.Italic();
  if (marks & kStrike) s = s.Strikethrough();
  if (marks & kLink) s = s.Foreground(accentColor).Underline();
  if (marks & (kMuted | kRawHTML)) s = s.Foreground(mutedColor);
  if (marks & kCode) s = s.Foreground(primaryColor).Background(inlineCodeBackground);
  if (marks & kCritical) s = s.Foreground(errorColor).Bold();
  if (marks & kWarning) s = s.Foreground(warningColor).Bold();
  if (marks & kHealthy) s = s.Foreground(successColor).Bold();
  entries_.push_back({role, marks, std::move(s)});
  return entries_.back().style;
}

void LayoutInlines(const std::vector<Piece>& pieces, const std::vector<std::string>& links,
                   int width, TextRole role, StyleBook& styles, std::vector<Line>& out) {
  width = std::max(width, 1);
  // Buffers kept from one paragraph to the next: a reply has thousands.
  thread_local std::vector<Fragment> fragments, word, spaces;
  fragments.clear();
  word.clear();
  spaces.clear();
  Fragments builder(fragments);
  Split(pieces, links, styles.profile() != ColorProfile::kNone, builder);

  LineWriter writer(links, role, styles, out);
  int word_width = 0, space_width = 0;
  bool started = false;  // the current line holds a word
  auto place_word = [&] {
    if (word.empty()) return;
    if (started && writer.width() + space_width + word_width > width) {
      writer.End();
      started = false;
    }
    if (started) {
      for (const Fragment& s : spaces) writer.Put(s);
    }
    if (writer.width() + word_width > width) {
      PutCut(word, width, writer);
    } else {
      for (const Fragment& f : word) writer.Put(f);
    }
    started = true;
    word.clear();
    spaces.clear();
    word_width = space_width = 0;
  };
  for (const Fragment& f : fragments) {
    if (f.hard_break) {
      place_word();
      writer.End();
      started = false;
      spaces.clear();
      space_width = 0;
    } else if (f.space) {
      place_word();
      spaces.push_back(f);
      space_width += f.width;
    } else {
      word.push_back(f);
      word_width += f.width;
    }
  }
  place_word();
  if (started || writer.width() > 0) writer.End();
}

void AppendHyperlinkOpen(std::string& out, std::string_view url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += "\x1b]8;;";
  for (char c : url) {
    auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7F) {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  out += "\x1b\\";
}

void AppendHyperlinkClose(std::string& out) {
  out += "\x1b]8;;\x1b\\";
}

}  // namespace dozurazi::render::markdown
