#include "render/table.h"

#include <algorithm>

#include "core/unicode_text.h"
#include "render/text_width.h"
#include "render/theme.h"

namespace dozurazi::render {
namespace {

std::string Repeat(std::string_view s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

bool isTableRow(std::string_view line) {
  std::string_view t = core::TrimSpace(line);
  return t.size() >= 2 && t.front() == '|' && t.back() == '|';
}

bool isTableSeparator(std::string_view line) {
  if (!isTableRow(line)) return false;
  bool has_dash = false;
  for (char c : line) {
    if (c == '-') {
      has_dash = true;
    } else if (c != '|' && c != ':' && c != ' ' && c != '\t') {
      return false;
    }
  }
  return has_dash;
}

std::vector<std::string> splitTableRow(std::string_view line) {
  std::string_view t = core::TrimSpace(line);
  if (!t.empty() && t.front() == '|') t.remove_prefix(1);
  if (!t.empty() && t.back() == '|') t.remove_suffix(1);
  std::vector<std::string> cells;
  while (true) {
    size_t bar = t.find('|');
    cells.emplace_back(core::TrimSpace(t.substr(0, bar)));
    if (bar == std::string_view::npos) return cells;
    t.remove_prefix(bar + 1);
  }
}

std::vector<std::string> parseSeparatorAlignments(const std::vector<std::string>& cells) {
  std::vector<std::string> out;
  out.reserve(cells.size());
  for (const std::string& cell : cells) {
    std::string_view c = core::TrimSpace(cell);
    bool starts = c.starts_with(':'), ends = c.ends_with(':');
    out.emplace_back(starts && ends ? "center" : ends ? "right" : "left");
  }
  return out;
}

namespace {

// `s` n times appended to `out`, by doubling: a few copies instead of n.
void AppendRepeat(std::string& out, std::string_view s, size_t n) {
  if (n == 0 || s.empty()) return;
  const size_t start = out.size(), total = s.size() * n;
  out.reserve(start + total);
  out += s;
  while (out.size() - start < total) {
    out.append(out, start, std::min(out.size() - start, total - (out.size() - start)));
  }
}

// Columns of one step through a cell. A tab stays one character wide, as
// the cell shows it unchanged.
int UnitColumns(std::string_view text, const TextUnit& unit, size_t at) {
  return text[at] == '\t' ? 1 : unit.columns;
}

// The display columns of a cell.
size_t CellColumns(std::string_view text) {
  size_t columns = 0;
  for (size_t at = 0; at < text.size();) {
    TextUnit unit = NextTextUnit(text, at);
    columns += static_cast<size_t>(UnitColumns(text, unit, at));
    at += unit.length;
  }
  return columns;
}

// The longest start of `text` that fits in `width` display columns.
std::string_view FitColumns(std::string_view text, size_t width, int& columns) {
  columns = 0;
  size_t end = 0;
  while (end < text.size()) {
    TextUnit unit = NextTextUnit(text, end);
    const int step = UnitColumns(text, unit, end);
    if (static_cast<size_t>(columns) + static_cast<size_t>(step) > width) break;
    columns += step;
    end += unit.length;
  }
  return text.substr(0, end);
}

// padCell appended to `out`, in display columns, so that wide characters
// (East Asian scripts, most emoji) keep the bars in line; returns the
// cell's display width, which is `width`.
int AppendPadded(std::string& out, std::string_view text, size_t width,
                 std::string_view alignment) {
  const size_t columns = CellColumns(text);
  if (columns >= width) {
    int shown_columns = 0;
    out += FitColumns(text, width, shown_columns);
    // A wide character that would straddle the edge leaves a blank instead.
    out.append(width - static_cast<size_t>(shown_columns), ' ');
    return static_cast<int>(width);
  }
  size_t p = width - columns;
  size_t before = alignment == "right" ? p : alignment == "center" ? p / 2 : 0;
  out.append(before, ' ');
  out += text;
  out.append(p - before, ' ');
  return static_cast<int>(width);
}

// buildBorderLine appended to `out`; `scratch` holds the line before styling.
void AppendBorderLine(std::string& out, std::string& scratch, const std::vector<size_t>& widths,
                      std::string_view position, ColorProfile profile) {
  std::string_view left = "└", between = "┴", right = "┘";
  if (position == "top") {
    left = "┌", between = "┬", right = "┐";
  } else if (position == "middle") {
    left = "├", between = "┼", right = "┤";
  }
  scratch.assign(left);
  for (size_t j = 0; j < widths.size(); ++j) {
    AppendRepeat(scratch, "─", widths[j] + 2);
    if (j + 1 < widths.size()) scratch += between;
  }
  scratch += right;
  tableBorderStyle.RenderTo(out, scratch, profile);
}

// buildDataLine appended to `out`; `bar` is the styled cell separator, one
// column wide. Returns the line's display width.
int AppendDataLine(std::string& out, std::string& scratch, const std::vector<std::string>& cells,
                   const std::vector<size_t>& widths, const std::vector<std::string>& alignments,
                   bool is_header, std::string_view bar, ColorProfile profile) {
  out += bar;
  int columns = 1;
  for (size_t j = 0; j < widths.size(); ++j) {
    std::string_view cell = j < cells.size() ? std::string_view(cells[j]) : "";
    std::string_view alignment = j < alignments.size() ? std::string_view(alignments[j]) : "left";
    out += ' ';
    if (is_header) {
      scratch.clear();
      columns += AppendPadded(scratch, cell, widths[j], alignment);
      tableHeaderStyle.RenderTo(out, scratch, profile);
    } else {
      columns += AppendPadded(out, cell, widths[j], alignment);
    }
    out += ' ';
    out += bar;
    columns += 3;  // the spaces either side and the bar
  }
  return columns;
}

}  // namespace

std::string padCell(std::string_view text, size_t width, std::string_view alignment) {
  std::string out;
  AppendPadded(out, text, width, alignment);
  return out;
}

std::string buildBorderLine(const std::vector<size_t>& widths, std::string_view position,
                            ColorProfile profile) {
  std::string out, scratch;
  AppendBorderLine(out, scratch, widths, position, profile);
  return out;
}

std::string buildDataLine(const std::vector<std::string>& cells, const std::vector<size_t>& widths,
                          const std::vector<std::string>& alignments, bool is_header,
                          ColorProfile profile) {
  std::string out, scratch;
  AppendDataLine(out, scratch, cells, widths, alignments, is_header,
                 tableBorderStyle.Render("│", profile), profile);
  return out;
}

std::string renderMarkdownTable(const std::vector<std::string_view>& lines, int64_t width,
                                ColorProfile profile, std::vector<int>* line_widths) {
  if (line_widths) line_widths->clear();
  if (lines.size() < 2) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) out += '\n';
      out += lines[i];
    }
    return out + "\n";
  }
  const std::vector<std::string> header = splitTableRow(lines[0]);
  const std::vector<std::string> alignments = parseSeparatorAlignments(splitTableRow(lines[1]));
  std::vector<std::vector<std::string>> rows;
  rows.reserve(lines.size() - 2);
  for (size_t i = 2; i < lines.size(); ++i) rows.push_back(splitTableRow(lines[i]));
  return renderTable(header, alignments, std::move(rows), width, profile, line_widths);
}

std::string renderTable(const std::vector<std::string>& header,
                        const std::vector<std::string>& alignments,
                        std::vector<std::vector<std::string>> rows, int64_t width,
                        ColorProfile profile, std::vector<int>* line_widths) {
  if (line_widths) line_widths->clear();
  const size_t n = header.size();
  for (auto& row : rows) {
    if (row.size() < n) row.resize(n);
  }

  std::vector<size_t> widths(n);
  for (size_t j = 0; j < n; ++j) {
    widths[j] = CellColumns(header[j]);
    for (const auto& row : rows) widths[j] = std::max(widths[j], CellColumns(row[j]));
  }
  int64_t table_width = 1;
  for (size_t w : widths) table_width += static_cast<int64_t>(w) + 3;
  if (width < table_width) return renderTableVertical(header, rows, width, profile);

  const std::string bar = tableBorderStyle.Render("│", profile);
  std::string out, scratch;
  // Each line holds about the table's columns, three bytes per border glyph,
  // and a few sequences.
  out.reserve((rows.size() + 4) * (static_cast<size_t>(table_width) * 3 + (n + 2) * bar.size()));
  std::vector<int> measured;
  measured.reserve(rows.size() + 4);
  // Every border glyph is one column, so a border line is the table's width.
  const int border_columns = static_cast<int>(table_width);
  AppendBorderLine(out, scratch, widths, "top", profile);
  out += '\n';
  measured.push_back(border_columns);
  measured.push_back(AppendDataLine(out, scratch, header, widths, alignments, true, bar, profile));
  out += '\n';
  AppendBorderLine(out, scratch, widths, "middle", profile);
  out += '\n';
  measured.push_back(border_columns);
  for (const auto& row : rows) {
    measured.push_back(AppendDataLine(out, scratch, row, widths, alignments, false, bar, profile));
    out += '\n';
  }
  AppendBorderLine(out, scratch, widths, "bottom", profile);
  out += '\n';
  measured.push_back(border_columns);
  if (line_widths) *line_widths = std::move(measured);
  return out;
}

std::string renderTableVertical(const std::vector<std::string>& header,
                                const std::vector<std::vector<std::string>>& rows, int64_t width,
                                ColorProfile profile) {
  const Style key_style = Style().Bold().Foreground("#5FFFD2");
  const int64_t rule_length = std::clamp<int64_t>(width - 1, 0, 40);
  const std::string separator =
      tableBorderStyle.Render(Repeat("─", static_cast<size_t>(rule_length)), profile);
  std::string out;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) out += separator + "\n";
    for (size_t j = 0; j < header.size(); ++j) {
      out += key_style.Render(header[j] + ":", profile);
      out += ' ';
      if (j < rows[r].size()) out += rows[r][j];
      out += '\n';
    }
  }
  return out;
}

}  // namespace dozurazi::render
