#pragma once

// Text for a Windows console. The C runtime writes an unbuffered console
// stream one byte per WriteFile, which splits every UTF-8 character and
// escape sequence across calls (Wine then shows them as garbage) and costs a
// round trip per byte on a real console. A console stream instead gets each
// Write whole, as UTF-16 through WriteConsoleW; only an unfinished UTF-8
// character waits for the next write or the flush. Pipes and files are not
// consoles and keep their bytes.

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dozurazi::cli {

// How many bytes of `text` end on a whole UTF-8 character: a lead byte whose
// continuation bytes have not all come yet is held back. Bytes that can never
// start a character are not held: they are written and show as U+FFFD.
std::size_t CompleteUtf8Prefix(std::string_view text);

// Writes `text` when `stream` is a console and says whether that worked;
// nullopt when it is no console (always off Windows).
std::optional<bool> WriteIfConsole(std::FILE* stream, std::string_view text);

// Writes what a console stream still holds back (an unfinished character).
void FlushConsole(std::FILE* stream);

// The call that puts UTF-16 on the console, replaceable by tests that count
// the calls; returns false when the console refused.
using ConsoleWriteCall = std::function<bool(std::FILE* stream, std::wstring_view text)>;
void SetConsoleWriteCallForTesting(ConsoleWriteCall call);

}  // namespace dozurazi::cli
