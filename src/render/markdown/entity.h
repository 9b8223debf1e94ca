#pragma once

#include <string>
#include <string_view>

namespace dozurazi::render::markdown {

// An entity or numeric character reference ("&amp;", "&#35;", "&#x22;")
// appended to `out` as the character it names. A reference to NUL, a
// surrogate, a code point beyond Unicode or a control character gives U+FFFD,
// so a reply cannot reach the terminal with an escape through a reference. An
// unknown name is appended as written.
void AppendEntity(std::string& out, std::string_view entity);

}  // namespace dozurazi::render::markdown
