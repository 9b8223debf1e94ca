#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::cli {

// The outcome of one doctor check; `status` is "ok", "warning" or "error".
struct checkResult {
  std::string name;
  std::string status;
  std::string message;
};

// "✓ Name:               message\n": the icon, the name and colon padded to 20
// columns (never cut), the message.
std::string FormatCheckLine(const checkResult& check);

struct CheckCounts {
  int errors = 0;
  int warnings = 0;
};
CheckCounts CountChecks(const std::vector<checkResult>& checks);

// The "Checks:" block, an empty line and the verdict.
std::string FormatReport(const std::vector<checkResult>& checks);

// `doctor --json`: one object with every check and the counts, on one line.
std::string FormatReportJson(const std::vector<checkResult>& checks);

}  // namespace dozurazi::cli
