#include "render/table.h"

#include <algorithm>

#include "core/unicode_text.h"
#include "render/text_width.h"
#include "render/theme.h"

namespace dozurazi::render {
namespace {

std::string repeat(std::string_view s, size_t n) {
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

std::string padCell(std::string_view text, size_t width, std::string_view alignment) {
  size_t length = CharCount(text);
  if (length >= width) return std::string(FirstChars(text, width));
  size_t p = width - length;
  if (alignment == "right") return std::string(p, ' ') + std::string(text);
  if (alignment == "center") {
    return std::string(p / 2, ' ') + std::string(text) + std::string(p - p / 2, ' ');
  }
  return std::string(text) + std::string(p, ' ');
}

std::string buildBorderLine(const std::vector<size_t>& widths, std::string_view position,
                            ColorProfile profile) {
  std::string_view left = "└", between = "┴", right = "┘";
  if (position == "top") {
    left = "┌", between = "┬", right = "┐";
  } else if (position == "middle") {
    left = "├", between = "┼", right = "┤";
  }
  std::string line(left);
  for (size_t j = 0; j < widths.size(); ++j) {
    line += repeat("─", widths[j] + 2);
    if (j + 1 < widths.size()) line += between;
  }
  line += right;
  return tableBorderStyle.Render(line, profile);
}

std::string buildDataLine(const std::vector<std::string>& cells, const std::vector<size_t>& widths,
                          const std::vector<std::string>& alignments, bool is_header,
                          ColorProfile profile) {
  const std::string bar = tableBorderStyle.Render("│", profile);
  std::string line = bar;
  for (size_t j = 0; j < widths.size(); ++j) {
    std::string_view cell = j < cells.size() ? std::string_view(cells[j]) : "";
    std::string_view alignment = j < alignments.size() ? std::string_view(alignments[j]) : "left";
    std::string padded = padCell(cell, widths[j], alignment);
    if (is_header) padded = tableHeaderStyle.Render(padded, profile);
    line += ' ';
    line += padded;
    line += ' ';
    line += bar;
  }
  return line;
}

std::string renderMarkdownTable(const std::vector<std::string_view>& lines, int64_t width,
                                ColorProfile profile) {
  if (lines.size() < 2) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) out += '\n';
      out += lines[i];
    }
    return out + "\n";
  }
  const std::vector<std::string> header = splitTableRow(lines[0]);
  const size_t n = header.size();
  const std::vector<std::string> alignments = parseSeparatorAlignments(splitTableRow(lines[1]));
  std::vector<std::vector<std::string>> rows;
  rows.reserve(lines.size() - 2);
  for (size_t i = 2; i < lines.size(); ++i) {
    rows.push_back(splitTableRow(lines[i]));
    if (rows.back().size() < n) rows.back().resize(n);
  }

  std::vector<size_t> widths(n);
  for (size_t j = 0; j < n; ++j) {
    widths[j] = CharCount(header[j]);
    for (const auto& row : rows) widths[j] = std::max(widths[j], CharCount(row[j]));
  }
  int64_t table_width = 1;
  for (size_t w : widths) table_width += static_cast<int64_t>(w) + 3;
  if (width < table_width) return renderTableVertical(header, rows, width, profile);

  std::string out = buildBorderLine(widths, "top", profile) + "\n";
  out += buildDataLine(header, widths, alignments, true, profile) + "\n";
  out += buildBorderLine(widths, "middle", profile) + "\n";
  for (const auto& row : rows) out += buildDataLine(row, widths, alignments, false, profile) + "\n";
  out += buildBorderLine(widths, "bottom", profile) + "\n";
  return out;
}

std::string renderTableVertical(const std::vector<std::string>& header,
                                const std::vector<std::vector<std::string>>& rows, int64_t width,
                                ColorProfile profile) {
  const Style key_style = Style().Bold().Foreground("#5FFFD2");
  const int64_t rule_length = std::clamp<int64_t>(width - 1, 0, 40);
  const std::string separator =
      tableBorderStyle.Render(repeat("─", static_cast<size_t>(rule_length)), profile);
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
