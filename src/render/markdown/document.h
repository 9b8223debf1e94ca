#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::render::markdown {

// A reply parsed into blocks, each holding what the screen needs to draw it:
// inline text as styled pieces, code as written, tables as plain cells.

// Inline marks, combined as bits.
enum Mark : uint16_t {
  kBold = 1 << 0,
  kItalic = 1 << 1,
  kStrike = 1 << 2,
  kCode = 1 << 3,
  kLink = 1 << 4,
  kCritical = 1 << 5,
  kWarning = 1 << 6,
  kHealthy = 1 << 7,
  kImage = 1 << 8,
  kRawHTML = 1 << 9,
  kMuted = 1 << 10,
};

// A run of inline text with one set of marks. A hard break is a piece whose
// text is "\n". `link` indexes the document's links, -1 for none.
struct Piece {
  std::string text;
  uint16_t marks = 0;
  int32_t link = -1;
};

enum class BlockKind {
  kParagraph,
  kHeading,
  kCode,
  kHTML,
  kQuote,
  kList,
  kItem,
  kRule,
  kTable,
};

enum class Alignment { kLeft, kCenter, kRight };

struct Block {
  BlockKind kind = BlockKind::kParagraph;
  int level = 0;         // heading level, 1 to 6
  bool ordered = false;  // list
  bool tight = false;    // list: items without blank lines between them
  unsigned start = 1;    // ordered list: the first number
  char task = 0;         // item: 0, or ' ' / 'x' for a task item
  std::string info;      // code block: the language
  std::string code;      // code and HTML blocks: the text as written
  std::vector<Piece> inlines;
  std::vector<Block> children;
  // Tables: the header cells, then one vector per data row; plain text.
  std::vector<std::vector<std::string>> cells;
  std::vector<Alignment> alignments;
};

// Parses CommonMark with tables, strikethrough, task lists and autolinks,
// handing each top-level block to `emit` as soon as it is complete, so a long
// reply is never held as a whole tree. Link and image destinations are
// appended to `links`, which the blocks' pieces index. `text` must be valid
// UTF-8 without control characters other than tab, line feed and carriage
// return; what references decode to is kept to printable text.
void Parse(std::string_view text, std::vector<std::string>& links,
           const std::function<void(Block&)>& emit);

}  // namespace dozurazi::render::markdown
