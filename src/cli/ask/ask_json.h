#pragma once

// The lines of `chat ask --json`: one JSON object per line on standard
// output, for programs. Text from the service is escaped by the encoder, so
// a line never carries a raw control character, on a terminal or not.

#include <cstdint>
#include <string>
#include <string_view>

namespace dozurazi::cli {

std::string JsonTokenLine(std::string_view content);
// `status` is "started", "completed" or "failed".
std::string JsonToolLine(std::string_view name, std::string_view status);
std::string JsonLocalCommandLine(std::string_view command, int64_t exit_code, bool refused);
std::string JsonResponseLine(std::string_view content);
std::string JsonDoneLine(std::string_view thread_id);
std::string JsonErrorLine(std::string_view message);

}  // namespace dozurazi::cli
