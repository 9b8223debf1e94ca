#include "render/markdown/blocks.h"

#include <string>

#include "render/table.h"
#include "render/text_width.h"
#include "render/theme.h"

namespace dozurazi::render::markdown {
namespace {

constexpr int kTabStop = 4;

// A code line with its tabs expanded to the next stop, so what is drawn
// keeps the columns it was written with.
std::string ExpandTabs(std::string_view line) {
  if (line.find('\t') == std::string_view::npos) return std::string(line);
  std::string out;
  int column = 0;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\t') {
      const int n = kTabStop - column % kTabStop;
      out.append(static_cast<size_t>(n), ' ');
      column += n;
      ++i;
      continue;
    }
    const TextUnit u = NextTextUnit(line, i);
    out.append(line.substr(i, u.length));
    column += u.columns;
    i += u.length;
  }
  return out;
}

// `line` cut into pieces of at most `first` columns, then `rest` columns.
std::vector<std::string_view> CutColumns(std::string_view line, int first, int rest) {
  std::vector<std::string_view> pieces;
  size_t start = 0, i = 0;
  int columns = 0, room = std::max(first, 1);
  while (i < line.size()) {
    const TextUnit u = NextTextUnit(line, i);
    if (columns + u.columns > room && columns > 0) {
      pieces.push_back(line.substr(start, i - start));
      start = i;
      columns = 0;
      room = std::max(rest, 1);
    }
    columns += u.columns;
    i += u.length;
  }
  pieces.push_back(line.substr(start));
  return pieces;
}

std::string_view Language(std::string_view info) {
  const size_t end = info.find_first_of(" \t");
  return info.substr(0, end);
}

// `lines` with `first` before the first and `other` before every other line.
void Prefix(std::vector<Line>& lines, size_t from, const std::string& first, int first_width,
            const std::string& other, int other_width) {
  for (size_t i = from; i < lines.size(); ++i) {
    const bool is_first = i == from;
    if (!is_first && lines[i].text.empty() && other_width == 0) continue;
    if (!is_first && lines[i].text.empty()) {
      // A blank row keeps what the prefix draws, not its trailing spaces.
      std::string_view kept(other);
      while (kept.ends_with(' ')) kept.remove_suffix(1);
      lines[i].text = kept;
      lines[i].width = other_width - static_cast<int>(other.size() - kept.size());
      continue;
    }
    lines[i].text.insert(0, is_first ? first : other);
    lines[i].width += is_first ? first_width : other_width;
  }
}

}  // namespace

void BlockDrawer::Draw(const std::vector<Block>& blocks, size_t begin, size_t end, int width,
                       bool tight, int depth, std::vector<Line>& out) {
  for (size_t i = begin; i < end; ++i) {
    const bool after_heading = i > begin && blocks[i - 1].kind == BlockKind::kHeading;
    if (i > begin && !tight && !after_heading) out.push_back({});
    One(blocks[i], width, depth, out);
  }
}

void BlockDrawer::Heading(const Block& heading, TextRole role, int width, std::vector<Line>& out) {
  LayoutInlines(heading.inlines, links_, width, role, styles_, out);
}

void BlockDrawer::One(const Block& block, int width, int depth, std::vector<Line>& out) {
  switch (block.kind) {
    case BlockKind::kParagraph:
      LayoutInlines(block.inlines, links_, width, TextRole::kBody, styles_, out);
      return;
    case BlockKind::kHeading:
      Heading(block,
              block.level == 1   ? TextRole::kH1
              : block.level == 2 ? TextRole::kTitle
                                 : TextRole::kH3,
              width, out);
      return;
    case BlockKind::kCode:
    case BlockKind::kHTML:
      Code(block, width, out);
      return;
    case BlockKind::kQuote:
      Quote(block, width, depth, out);
      return;
    case BlockKind::kList:
      List(block, width, depth, out);
      return;
    case BlockKind::kItem:  // only inside lists
      Draw(block.children, 0, block.children.size(), width, true, depth, out);
      return;
    case BlockKind::kRule:
      Rule(width, out);
      return;
    case BlockKind::kTable:
      Table(block, width, out);
      return;
  }
}

// Code as written: no wrapping, a row that does not fit goes on behind a
// continuation mark. HTML blocks are shown the same way, as plain text.
void BlockDrawer::Code(const Block& block, int width, std::vector<Line>& out) {
  const bool code = block.kind == BlockKind::kCode;
  const ColorProfile profile = styles_.profile();
  const Style& text_style = styles_.Get(TextRole::kBody, code ? kCode : kRawHTML);
  const Style& mark_style = styles_.Get(TextRole::kBody, code ? kCode | kMuted : kMuted);
  const std::string_view language = Language(block.info);
  if (code && !language.empty()) {
    std::vector<Piece> label{{std::string(language), kMuted, -1}};
    LayoutInlines(label, links_, width, TextRole::kBody, styles_, out);
  }
  std::string_view text = block.code;
  if (text.ends_with('\n')) text.remove_suffix(1);
  std::vector<std::string> lines;
  for (std::string_view rest = text;;) {
    const size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(ExpandTabs(line));
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  // One column of the code background either side; rows padded to the
  // widest, so the block reads as one panel.
  const int pad = code ? 1 : 0;
  const int room = std::max(width - 2 * pad, 2);
  int widest = 0;
  for (const std::string& l : lines) widest = std::max(widest, DisplayWidth(l));
  const int inner = std::min(widest, room);
  const bool fill = code && profile != ColorProfile::kNone;
  const std::string_view mark = "↪";
  for (const std::string& l : lines) {
    bool first = true;
    for (std::string_view piece : CutColumns(l, room, room - 1)) {
      Line row;
      int columns = DisplayWidth(piece) + (first ? 0 : 1);
      std::string body(static_cast<size_t>(pad), ' ');
      if (!first) {
        text_style.RenderTo(row.text, body, profile);
        mark_style.RenderTo(row.text, mark, profile);
        body.clear();
      }
      body += piece;
      // A character wider than the whole room stands alone and overhangs.
      const int filler = fill ? std::max(0, inner - columns + pad) : 0;
      body.append(static_cast<size_t>(filler), ' ');
      text_style.RenderTo(row.text, body, profile);
      row.width = pad + columns + filler;
      out.push_back(std::move(row));
      first = false;
    }
  }
}

void BlockDrawer::Quote(const Block& block, int width, int depth, std::vector<Line>& out) {
  const size_t from = out.size();
  Draw(block.children, 0, block.children.size(), std::max(width - 2, 1), false, depth, out);
  if (out.size() == from) out.push_back({});
  const std::string bar = styles_.Get(TextRole::kBody, kMuted).Render("│", styles_.profile()) + " ";
  Prefix(out, from, bar, 2, bar, 2);
}

void BlockDrawer::List(const Block& block, int width, int depth, std::vector<Line>& out) {
  static constexpr std::string_view kBullets[] = {"•", "◦", "▪"};
  unsigned long long number = block.start;
  bool first = true;
  for (const Block& item : block.children) {
    if (!first && !block.tight) out.push_back({});
    first = false;
    // A task item's box stands after its number, or in place of the bullet.
    std::string marker;
    if (block.ordered) {
      marker = std::to_string(number++);
      marker += '.';
      if (item.task != 0) marker += ' ';
    } else if (item.task == 0) {
      marker = kBullets[std::min(depth, 2)];
    }
    if (item.task != 0) marker += item.task == 'x' ? "☑" : "☐";
    marker += ' ';
    const int marker_width = DisplayWidth(marker);
    const size_t from = out.size();
    Draw(item.children, 0, item.children.size(), std::max(width - marker_width, 1), block.tight,
         depth + 1, out);
    if (out.size() == from) out.push_back({});
    Prefix(out, from, listMarkerStyle.Render(marker, styles_.profile()), marker_width,
           std::string(static_cast<size_t>(marker_width), ' '), marker_width);
  }
}

void BlockDrawer::Table(const Block& block, int width, std::vector<Line>& out) {
  if (block.cells.empty()) return;
  std::vector<std::string> alignments;
  alignments.reserve(block.alignments.size());
  for (Alignment a : block.alignments) {
    alignments.push_back(a == Alignment::kCenter  ? "center"
                         : a == Alignment::kRight ? "right"
                                                  : "left");
  }
  std::vector<std::vector<std::string>> rows(block.cells.begin() + 1, block.cells.end());
  for (auto& row : rows) {
    for (auto& cell : row) std::replace(cell.begin(), cell.end(), '\t', ' ');
  }
  std::vector<std::string> header = block.cells.front();
  std::vector<int> widths;
  const std::string table =
      renderTable(header, alignments, std::move(rows), width, styles_.profile(), &widths);
  size_t index = 0;
  for (std::string_view rest = table; !rest.empty();) {
    const size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    const int w = index < widths.size() ? widths[index] : DisplayWidth(line);
    out.push_back({std::string(line), w});
    ++index;
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
}

void BlockDrawer::Rule(int width, std::vector<Line>& out) {
  std::string rule;
  for (int i = 0; i < width; ++i) rule += "─";
  Line line;
  styles_.Get(TextRole::kBody, kMuted).RenderTo(line.text, rule, styles_.profile());
  line.width = width;
  out.push_back(std::move(line));
}

}  // namespace dozurazi::render::markdown
