#pragma once

// The command line a Windows program is started with. Windows passes a
// program one string, not an argument vector: the program's C runtime (or
// CommandLineToArgvW) splits it again. These functions build that string so
// the split gives back exactly the vector we meant. Everything here is plain
// text work in UTF-8 (every character the rules look at is ASCII, so the
// UTF-16 form splits the same way), which keeps it testable on Linux.
//
// The rules of the split, which the C runtime and CommandLineToArgvW share
// for every argument after the program:
// - arguments are separated by spaces and tabs outside quotes;
// - a `"` starts or ends a quoted part; inside one, spaces and tabs are kept;
// - 2n backslashes followed by `"` give n backslashes and a quote mark
//   that toggles; 2n+1 backslashes followed by `"` give n backslashes and a
//   literal `"`; backslashes not followed by `"` are literal.
// The program itself (the first word) follows a simpler rule: a quoted first
// word runs to the next `"`, with no backslash escapes, so it cannot hold a
// `"` at all (no Windows file name can either).
//
// Batch files are different: CreateProcess runs a .bat or .cmd through
// cmd.exe, which reads its command line again with its own syntax (`&`, `|`,
// `<`, `>`, `^`, parentheses, `%` expansion even inside quotes, `!` when
// delayed expansion is on) and no escape that works in every case. A batch
// file usually forwards `%*` to another command, which cmd.exe reads yet
// again. So no quoting makes an arbitrary argument safe, and we do not rely
// on CreateProcess's implicit, unquoted cmd.exe: a batch file runs as
//   cmd.exe /d /s /v:off /c ""C:\path\tool.cmd" arg "arg two""
// built here, and only when no argument holds a character cmd.exe reads as
// its own (see CheckBatchArguments). /d skips the AutoRun commands of the
// registry, /v:off keeps `!` literal, and /s makes cmd.exe strip exactly the
// outer pair of quotes, so the rest is read as written.

#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"

namespace dozurazi::core {

// Appends `arg` to `line` quoted (when needed) for the C runtime's split:
// bare only when it is not empty and holds nothing but letters, digits and
// `-_./:=,+%\`, quoted otherwise (the Cygwin and MSYS runtimes expand
// wildcards, braces, `~`, single quotes and `@file` in unquoted words); every
// `"` inside escaped, and the backslashes before a `"` or before the closing
// quote doubled.
void AppendWindowsArgument(std::string& line, std::string_view arg);

// The whole command line for `argv` (argv[0] is the program). Fails when
// argv is empty, the program holds a `"` (which the first word cannot
// carry) or any word holds a NUL (where Windows would cut the line).
Result<std::string> WindowsCommandLine(const std::vector<std::string>& argv);

// Whether Windows would run `path` as a batch file: a .bat or .cmd extension
// in any case, also with the trailing dots and spaces Windows drops from a
// file name ("x.bat.", "x.CMD ").
bool IsBatchFile(std::string_view path);

// Whether `argv` (argv[0] is the batch file) may be handed to cmd.exe. An
// argument may not hold `%` (expanded even in quotes), `"`, `^`, `&` `|` `<`
// `>` (which chain commands where a batch file drops an argument's quotes) or
// any control character (CR and LF end a command; the others have no
// business in a read command's words). `(` `)` and `=` are allowed because
// such an argument is always quoted, where cmd.exe reads them as text; and
// one `!` on the whole line is allowed (literal under /v:off, and alone it
// names no variable when a batch file turns delayed expansion on), a second
// is not. `@` is allowed: it is
// special only as the first character of a command, and the command line we build always starts
// with the quoted batch path (an address such as user@host stays usable). The batch file's own path
// is always quoted, where `&`, `^` and parentheses are literal (C:\Program Files (x86)\... is where
// many tools live), so only
// `"`, `%`, `!` and control characters are refused there.
Status CheckBatchArguments(const std::vector<std::string>& argv);

// The command line that runs the batch file argv[0] with the arguments
// argv[1..] through `cmd_exe` (the full path of cmd.exe), as described
// above; fails when CheckBatchArguments does, or when the line is longer
// than cmd.exe reads (8191 characters).
Result<std::string> BatchCommandLine(std::string_view cmd_exe,
                                     const std::vector<std::string>& argv);

}  // namespace dozurazi::core
