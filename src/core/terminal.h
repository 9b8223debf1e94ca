#pragma once

namespace dozurazi::core {

// True when the file descriptor is a terminal. On Windows that is a console,
// or a Cygwin or MSYS pseudo-terminal (a named pipe, as mintty gives), so
// output there is styled and neutralised as on a terminal.
bool IsTerminal(int fd);

bool IsStdinTerminal();
bool IsStdoutTerminal();
bool IsStderrTerminal();

// True when the descriptor is a terminal whose modes this program can switch
// itself (echo, line editing, raw keys). On POSIX every terminal is one; on
// Windows only a console is, not the pipe of a Cygwin or MSYS terminal.
bool IsConsole(int fd);

bool IsStdinConsole();

}  // namespace dozurazi::core
