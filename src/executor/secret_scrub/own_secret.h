#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dozurazi::executor {

// Secrets shorter than this are not looked for: they would match ordinary
// words.
inline constexpr size_t kMinOwnSecret = 8;

// `text` with each of `secrets` (the user's own API token) replaced by
// kRedacted wherever it shows, in the forms a program or a service can give
// it back:
// - as it is, in any case, and split by line breaks, blanks, quotes, "+",
//   "," or JSON's "\n" between its characters (wrapped, folded, or written
//   as concatenated pieces);
// - a piece of it holding its first or its last half, when that half is at
//   least kMinOwnSecret bytes (a token cut short, or split in two);
// - encoded: base64 (standard and URL-safe, at any of the three
//   alignments, so "user:TOKEN" in a Basic credential too), hex in either
//   case, and percent-encoding.
// Nothing when none of them shows.
// `halves` off leaves pieces alone: for our own texts, which show a
// token's first and last characters to tell logins apart.
std::optional<std::string> RedactOwnSecrets(std::string_view text,
                                            const std::vector<std::string>& secrets,
                                            bool halves = true);

}  // namespace dozurazi::executor
