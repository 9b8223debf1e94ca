#pragma once

#include <vector>

#include "render/markdown/document.h"
#include "render/markdown/inline_layout.h"
#include "render/markdown/line.h"

namespace dozurazi::render::markdown {

// Draws blocks into lines no wider than the width given (a table laid out as
// records, whose values are not wrapped, aside).
class BlockDrawer {
 public:
  // `links` are the destinations the blocks' pieces index.
  BlockDrawer(const std::vector<std::string>& links, StyleBook& styles)
      : links_(links), styles_(styles) {}

  // blocks[begin, end) at `width` columns, a blank line between blocks except
  // under a heading and, when `tight`, between the blocks of a list item.
  void Draw(const std::vector<Block>& blocks, size_t begin, size_t end, int width, bool tight,
            int depth, std::vector<Line>& out);

  // A heading's text in the look of `role`.
  void Heading(const Block& heading, TextRole role, int width, std::vector<Line>& out);

 private:
  void One(const Block& block, int width, int depth, std::vector<Line>& out);
  void Code(const Block& block, int width, std::vector<Line>& out);
  void Quote(const Block& block, int width, int depth, std::vector<Line>& out);
  void List(const Block& block, int width, int depth, std::vector<Line>& out);
  void Table(const Block& block, int width, std::vector<Line>& out);
  void Rule(int width, std::vector<Line>& out);

  const std::vector<std::string>& links_;
  StyleBook& styles_;
};

}  // namespace dozurazi::render::markdown
