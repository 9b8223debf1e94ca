#pragma once

#include <string>
#include <string_view>

namespace dozurazi::core {

// Length in bytes of the valid UTF-8 sequence at the start of `s`, or 0 when
// it does not start with one (a stray continuation byte, an overlong form, a
// surrogate, a value past U+10FFFF or a cut-off sequence).
size_t ValidUTF8PrefixLength(std::string_view s);

bool IsValidUTF8(std::string_view s);

// `s` with every invalid byte sequence replaced by U+FFFD; a run of invalid
// bytes becomes one replacement character.
std::string ToValidUTF8(std::string_view s);

// The longest prefix of `s` of at most `max_bytes` bytes that does not end in
// the middle of a UTF-8 sequence.
std::string_view TruncateUTF8(std::string_view s, size_t max_bytes);

}  // namespace dozurazi::core
