#pragma once

#include <cstdio>
#include <string_view>

namespace dozurazi::cli {

// Writes `text` to `stream`. A reader that went away (a closed pipe) is a
// normal end for a command-line tool, so a failed write is never reported;
// the result only tells a streaming handler that it may stop writing.
bool Write(std::FILE* stream, std::string_view text);

}  // namespace dozurazi::cli
