#pragma once

#include <string_view>

namespace dozurazi::core {

// Whether `name`, the name a named pipe reports for itself (the part after
// \Device\NamedPipe, with its leading backslash), is one end of a Cygwin or
// MSYS pseudo-terminal: "\cygwin-" or "\msys-", 16 hexadecimal digits (the
// installation's key), "-pty" and the terminal's number, then "-from-master"
// or "-to-master", and nothing after it. Terminals such as mintty give the
// programs they start such pipes instead of a console.
bool IsMsysPtyName(std::wstring_view name);

}  // namespace dozurazi::core
