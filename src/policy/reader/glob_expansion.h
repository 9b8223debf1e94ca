#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::policy {

// Limits one command's pathname expansion: a pattern such as `/*/*/*` would
// otherwise read much of the disk while the command is only being judged.
struct GlobBudget {
  size_t matches_left = 10'000;
  size_t directories_left = 2'000;
};

// Pathname expansion of one word as bash performs it with its default options
// (no dotglob, nullglob, failglob, extglob or globstar; globskipdots on): `*`
// and `?` match within one path component, `[...]` is a bracket expression
// (ranges in byte order), a component's leading dot must be matched by a dot
// in the pattern, `.` and `..` never match. Bytes flagged in `literal` were
// quoted and match only themselves. The matches come sorted in byte order (the
// C locale's collation); with no match the word's own text is the one result.
// Refused (with the sentence to show): character classes and other bracket
// forms that are not handled here, empty path components, and an expansion
// past the budget.
// The same on Windows, where the listing comes from FindFirstFileExW
// (file_probe.h): names as they are stored (never their 8.3 short names),
// compared byte by byte, and hidden by a leading dot alone, as bash there
// has it; `/` separates components, a drive (`C:`) is the first.
std::expected<std::vector<std::string>, std::string> ExpandPathname(
    const std::string& text, const std::vector<bool>& literal, GlobBudget& budget);

}  // namespace dozurazi::policy
