#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "render/color_profile.h"

namespace dozurazi::render {

// Pipe tables: a header row, a separator row of dashes and colons, data rows.
// Cell widths are counted in display columns, as everything else on screen
// is, so wide characters keep the bars in line.

bool isTableRow(std::string_view line);
bool isTableSeparator(std::string_view line);
std::vector<std::string> splitTableRow(std::string_view line);
// "left", "center" or "right" per separator cell.
std::vector<std::string> parseSeparatorAlignments(const std::vector<std::string>& cells);
std::string padCell(std::string_view text, size_t width, std::string_view alignment);
// `position` is "top", "middle" or anything else for the bottom line.
std::string buildBorderLine(const std::vector<size_t>& widths, std::string_view position,
                            ColorProfile profile);
std::string buildDataLine(const std::vector<std::string>& cells, const std::vector<size_t>& widths,
                          const std::vector<std::string>& alignments, bool is_header,
                          ColorProfile profile);

// A boxed grid when it fits in `width` columns, otherwise one record per row.
// Every line ends with "\n". With `line_widths`, the boxed grid also gives
// each line's display width there (left empty otherwise), for a caller that
// lays the lines out further; cells must then be valid UTF-8 without escapes.
std::string renderMarkdownTable(const std::vector<std::string_view>& lines, int64_t width,
                                ColorProfile profile, std::vector<int>* line_widths = nullptr);
// The same from cells already split: the header's, one alignment per column
// ("left", "center", "right"; missing ones are "left") and the data rows.
std::string renderTable(const std::vector<std::string>& header,
                        const std::vector<std::string>& alignments,
                        std::vector<std::vector<std::string>> rows, int64_t width,
                        ColorProfile profile, std::vector<int>* line_widths = nullptr);
std::string renderTableVertical(const std::vector<std::string>& header,
                                const std::vector<std::vector<std::string>>& rows, int64_t width,
                                ColorProfile profile);

}  // namespace dozurazi::render
