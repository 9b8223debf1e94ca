#pragma once

namespace dozurazi::core {

// True when the file descriptor is a terminal.
bool IsTerminal(int fd);

bool IsStdinTerminal();
bool IsStdoutTerminal();
bool IsStderrTerminal();

}  // namespace dozurazi::core
