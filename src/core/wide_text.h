#pragma once

// Windows-only: the system's wide-character (UTF-16) interfaces and our UTF-8
// text meet here, and nowhere else.

#include <string>
#include <string_view>

namespace dozurazi::core {

// UTF-8 to UTF-16. Invalid bytes become U+FFFD rather than failing, so a
// path or argument with a stray byte still reaches the system recognisably.
std::wstring Widen(std::string_view text);

// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Narrow(std::wstring_view text);

// The system's message for a GetLastError() code, in UTF-8, without the
// trailing line end; "error N" when the system has none.
std::string SystemErrorText(unsigned long code);

}  // namespace dozurazi::core
