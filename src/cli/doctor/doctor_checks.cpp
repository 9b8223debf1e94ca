#include "cli/doctor/doctor_checks.h"

#include <nlohmann/json.hpp>

namespace dozurazi::cli {
namespace {

constexpr size_t kNameColumns = 20;

std::string_view Icon(std::string_view status) {
  if (status == "ok") return "✓";
  if (status == "error") return "✗";
  return "⚠";
}

}  // namespace

std::string FormatCheckLine(const checkResult& check) {
  std::string label = check.name + ":";
  if (label.size() < kNameColumns) label.append(kNameColumns - label.size(), ' ');
  return std::string(Icon(check.status)) + " " + label + " " + check.message + "\n";
}

CheckCounts CountChecks(const std::vector<checkResult>& checks) {
  CheckCounts counts;
  for (const checkResult& check : checks) {
    if (check.status == "error") ++counts.errors;
    if (check.status == "warning") ++counts.warnings;
  }
  return counts;
}

std::string FormatReport(const std::vector<checkResult>& checks) {
  std::string out = "Checks:\n-------\n";
  for (const checkResult& check : checks) out += FormatCheckLine(check);
  out += "\n";
  CheckCounts counts = CountChecks(checks);
  if (counts.errors > 0) {
    out += "Found " + std::to_string(counts.errors) + " error(s) and " +
           std::to_string(counts.warnings) + " warning(s)\n";
    out += "\nPlease address the errors above to use VEXlar AI CLI.\n";
  } else if (counts.warnings > 0) {
    out += "All checks passed with " + std::to_string(counts.warnings) + " warning(s)\n";
  } else {
    out += "All checks passed!\n";
  }
  return out;
}

}  // namespace dozurazi::cli

namespace dozurazi::cli {

std::string FormatReportJson(const std::vector<checkResult>& checks) {
  using nlohmann::ordered_json;
  ordered_json list = ordered_json::array();
  for (const checkResult& check : checks) {
    list.push_back({{"name", check.name}, {"status", check.status}, {"message", check.message}});
  }
  CheckCounts counts = CountChecks(checks);
  ordered_json report = {
      {"checks", list}, {"errors", counts.errors}, {"warnings", counts.warnings}};
  return report.dump(-1, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace dozurazi::cli
