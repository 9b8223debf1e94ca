#include "executor/secret_scrub/key_names.h"

#include <algorithm>
#include <array>

#include "executor/secret_scrub/scrub_chars.h"

namespace dozurazi::executor {
namespace {

constexpr size_t kMaxKeyLength = 64;

// Parts of a name, lower case without separators, that mark a secret value.
constexpr std::array<std::string_view, 4> kPasswordParts = {"password", "passwd", "passphrase",
                                                            "pwd"};
constexpr std::array<std::string_view, 12> kTokenParts = {
    "token",     "secret",     "apikey",     "accesskey",  "privatekey", "privkey",
    "clientkey", "accountkey", "signingkey", "sessionkey", "credential", "auth"};

// Words that contain a part above without meaning a secret; taken out of
// the name before the parts are looked for.
constexpr std::array<std::string_view, 3> kInnocentWords = {"author", "authent", "tokeniz"};

// Endings of names that point at a secret or describe it: its name, where
// it lies, how long it lives. Their values are not the secret.
constexpr std::array<std::string_view, 33> kDescriptiveEndings = {
    "name",    "names",     "id",      "ids",      "arn",     "ref",      "refs",
    "path",    "file",      "files",   "dir",      "url",     "uri",      "endpoint",
    "count",   "type",      "kind",    "length",   "version", "expiry",   "expiration",
    "expires", "expiresat", "enabled", "required", "policy",  "provider", "source",
    "mode",    "format",    "status",  "hint",     "prompt"};

// Exact names that contain a part above: the working folder's variables.
constexpr std::array<std::string_view, 2> kInnocentNames = {"pwd", "oldpwd"};

// Query parameters that carry a request's signature.
constexpr std::array<std::string_view, 4> kQuerySignatures = {"sig", "signature", "xamzsignature",
                                                              "xgoogsignature"};

template <size_t N>
bool AnyEquals(const std::array<std::string_view, N>& list, std::string_view name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

template <size_t N>
bool AnyEnds(const std::array<std::string_view, N>& list, std::string_view name) {
  return !name.empty() && std::any_of(list.begin(), list.end(), [&](std::string_view e) {
    return e.back() == name.back() && name.ends_with(e);
  });
}

bool HasAt(std::string_view name, size_t at, std::string_view part) {
  if (name.size() - at < part.size()) return false;
  for (size_t j = 0; j < part.size(); ++j) {
    if (name[at + j] != part[j]) return false;
  }
  return true;
}

// The kind of the first part `name` holds, a password's before a token's:
// one pass with a look at the parts that start with each letter, since most
// names tested hold none.
// Whether a letter starts any part: most letters of a name start none.
constexpr std::array<bool, 256> PartStarts() {
  std::array<bool, 256> table{};
  for (std::string_view part : kPasswordParts) table[static_cast<unsigned char>(part[0])] = true;
  for (std::string_view part : kTokenParts) table[static_cast<unsigned char>(part[0])] = true;
  return table;
}
constexpr std::array<bool, 256> kPartStarts = PartStarts();

SecretKeyKind KindOfParts(std::string_view name) {
  bool token = false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (!kPartStarts[static_cast<unsigned char>(name[i])]) continue;
    auto any = [&](const auto& parts) {
      return std::any_of(parts.begin(), parts.end(), [&](std::string_view part) {
        return part[0] == name[i] && HasAt(name, i, part);
      });
    };
    if (any(kPasswordParts)) return SecretKeyKind::kPassword;
    if (!token && any(kTokenParts)) token = true;
  }
  return token ? SecretKeyKind::kToken : SecretKeyKind::kNone;
}

}  // namespace

SecretKeyKind KindOfSecretKey(std::string_view name, bool in_query) {
  if (name.size() > kMaxKeyLength) return SecretKeyKind::kNone;
  std::array<char, kMaxKeyLength> buffer{};
  size_t size = 0;
  for (char c : name) {
    if (IsAlnum(c)) buffer[size++] = LowerAscii(c);
  }
  std::string_view normal(buffer.data(), size);
  if (normal.ends_with("authorization")) return SecretKeyKind::kAuthorization;
  if (in_query && AnyEquals(kQuerySignatures, normal)) return SecretKeyKind::kToken;
  if (KindOfParts(normal) == SecretKeyKind::kNone) return SecretKeyKind::kNone;
  if (AnyEquals(kInnocentNames, normal) || AnyEnds(kDescriptiveEndings, normal)) {
    return SecretKeyKind::kNone;
  }
  for (size_t at = 0; at < normal.size(); ++at) {
    for (std::string_view word : kInnocentWords) {
      if (word[0] == normal[at] && HasAt(normal, at, word)) {
        std::fill_n(buffer.begin() + static_cast<std::ptrdiff_t>(at), word.size(), '#');
      }
    }
  }
  return KindOfParts(normal);
}

}  // namespace dozurazi::executor
