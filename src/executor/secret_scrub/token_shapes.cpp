#include "executor/secret_scrub/token_shapes.h"

#include <array>
#include <bit>
#include <cstdint>
#include <string>

#include "executor/secret_scrub/scrub_chars.h"

namespace dozurazi::executor {
namespace {

enum class Chars { kAlnum, kWord, kWordDot, kWordSlash, kBase64, kHex };

bool InSet(char c, Chars set) {
  switch (set) {
    case Chars::kAlnum:
      return IsAlnum(c);
    case Chars::kWord:
      return IsKeyChar(c);
    case Chars::kWordDot:
      return IsKeyChar(c) || c == '.';
    case Chars::kWordSlash:
      return IsKeyChar(c) || c == '/';
    case Chars::kBase64:
      return IsBase64Char(c);
    case Chars::kHex:
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }
  return false;
}

struct Prefix {
  std::string_view text;
  size_t min_tail;  // token characters after the prefix, at least
  Chars tail;
  bool keep_prefix = false;  // the prefix names a host, not the secret
};

// Longer prefixes before the shorter ones they begin with.
constexpr std::array<Prefix, 62> kPrefixes = {{
    // code hosts and their registries
    {"github_pat_", 20, Chars::kWord},
    {"ghp_", 30, Chars::kAlnum},
    {"gho_", 30, Chars::kAlnum},
    {"ghu_", 30, Chars::kAlnum},
    {"ghs_", 30, Chars::kAlnum},
    {"ghr_", 30, Chars::kAlnum},
    {"glpat-", 20, Chars::kWord},
    {"gldt-", 20, Chars::kWord},
    {"glrt-", 20, Chars::kWord},
    {"glptt-", 20, Chars::kWord},
    {"glft-", 20, Chars::kWord},
    {"glimt-", 20, Chars::kWord},
    {"glagent-", 20, Chars::kWord},
    {"gloas-", 20, Chars::kWord},
    {"glcbt-", 20, Chars::kWord},
    {"glsoat-", 20, Chars::kWord},
    {"ATBB", 28, Chars::kAlnum},
    {"ATATT", 28, Chars::kWord},
    {"npm_", 30, Chars::kAlnum},
    {"pypi-", 50, Chars::kWord},
    {"dckr_pat_", 20, Chars::kWord},
    {"hf_", 30, Chars::kAlnum},
    // chat
    {"xoxb-", 10, Chars::kWord},
    {"xoxp-", 10, Chars::kWord},
    {"xoxa-", 10, Chars::kWord},
    {"xoxr-", 10, Chars::kWord},
    {"xoxs-", 10, Chars::kWord},
    {"xoxe.xoxp-", 10, Chars::kWord},
    {"xoxe-", 10, Chars::kWord},
    {"xapp-", 10, Chars::kWord},
    {"hooks.slack.com/services/", 20, Chars::kWordSlash, true},
    {"discord.com/api/webhooks/", 20, Chars::kWordSlash, true},
    {"discordapp.com/api/webhooks/", 20, Chars::kWordSlash, true},
    // cloud services
    {"AIza", 30, Chars::kWord},
    {"ya29.", 20, Chars::kWordDot},
    {"1//0", 20, Chars::kWord},
    {"GOCSPX-", 20, Chars::kWord},
    {"FwoGZXIvYXdz", 20, Chars::kBase64},
    {"FQoGZXIvYXdz", 20, Chars::kBase64},
    {"IQoJb3JpZ2lu", 20, Chars::kBase64},
    {"AgoJb3JpZ2lu", 20, Chars::kBase64},
    {"dop_v1_", 40, Chars::kHex},
    {"doo_v1_", 40, Chars::kHex},
    {"dor_v1_", 40, Chars::kHex},
    {"hvs.", 20, Chars::kWord},
    {"hvb.", 20, Chars::kWord},
    {"hvr.", 20, Chars::kWord},
    {"HRKU-", 30, Chars::kWord},
    {"glsa_", 32, Chars::kWord},
    {"NRAK-", 27, Chars::kAlnum},
    {"dp.pt.", 30, Chars::kAlnum},
    {"dp.st.", 30, Chars::kWordDot},
    {"pul-", 40, Chars::kHex},
    // payments, mail and model services
    {"sk_live_", 16, Chars::kAlnum},
    {"sk_test_", 16, Chars::kAlnum},
    {"rk_live_", 16, Chars::kAlnum},
    {"rk_test_", 16, Chars::kAlnum},
    {"whsec_", 16, Chars::kAlnum},
    {"SG.", 40, Chars::kWordDot},
    {"sk-ant-", 20, Chars::kWord},
    {"sk-proj-", 20, Chars::kWord},
    {"sk-", 32, Chars::kWord},
}};

// The first characters of the prefixes, and of the other shapes, for a
// quick refusal at most word starts.
constexpr std::array<bool, 256> FirstChars() {
  std::array<bool, 256> table{};
  for (const auto& prefix : kPrefixes) table[static_cast<unsigned char>(prefix.text[0])] = true;
  for (char c : std::string_view("eaALMb")) table[static_cast<unsigned char>(c)] = true;
  return table;
}
constexpr std::array<bool, 256> kFirstChars = FirstChars();

size_t RunEnd(std::string_view text, size_t at, Chars set) {
  while (at < text.size() && InSet(text[at], set)) ++at;
  return at;
}

// For each first character, the prefixes that begin with it (a bit each).
constexpr std::array<uint64_t, 256> PrefixesByFirstChar() {
  static_assert(kPrefixes.size() <= 64);
  std::array<uint64_t, 256> table{};
  for (size_t i = 0; i < kPrefixes.size(); ++i) {
    table[static_cast<unsigned char>(kPrefixes[i].text[0])] |= uint64_t{1} << i;
  }
  return table;
}
constexpr std::array<uint64_t, 256> kPrefixesByFirstChar = PrefixesByFirstChar();

ShapeMatch PrefixedToken(std::string_view text, size_t pos) {
  std::string_view rest = text.substr(pos);
  for (uint64_t candidates = kPrefixesByFirstChar[static_cast<unsigned char>(text[pos])];
       candidates != 0; candidates &= candidates - 1) {
    const Prefix& prefix = kPrefixes[static_cast<size_t>(std::countr_zero(candidates))];
    if (rest.size() < prefix.text.size() || rest[1] != prefix.text[1]) continue;
    if (!rest.starts_with(prefix.text)) continue;
    size_t tail = pos + prefix.text.size();
    size_t end = RunEnd(text, tail, prefix.tail);
    if (end - tail < prefix.min_tail) continue;
    return {prefix.keep_prefix ? tail : pos, end};
  }
  return {};
}

// "eyJ" (a JSON object's "{"" in base64url), then at least two more
// dot-separated segments, the signature possibly empty (an unsigned token).
ShapeMatch Jwt(std::string_view text, size_t pos) {
  constexpr size_t kMinHeader = 10;
  if (text.substr(pos, 3) != "eyJ") return {};
  size_t end = RunEnd(text, pos, Chars::kWord);
  if (end - pos < kMinHeader || end >= text.size() || text[end] != '.') return {};
  size_t payload = end + 1;
  end = RunEnd(text, payload, Chars::kWord);
  if (end - payload < 2 || end >= text.size() || text[end] != '.') return {};
  end = RunEnd(text, end + 1, Chars::kWord);
  // An encrypted token has five segments.
  for (int more = 0; more < 2 && end < text.size() && text[end] == '.'; ++more) {
    end = RunEnd(text, end + 1, Chars::kWord);
  }
  return {pos, end};
}

ShapeMatch AgeSecretKey(std::string_view text, size_t pos) {
  constexpr std::string_view kPrefix = "AGE-SECRET-KEY-1";
  constexpr size_t kMinTail = 50;
  if (!StartsWithIgnoringCase(text.substr(pos), kPrefix)) return {};
  size_t tail = pos + kPrefix.size();
  size_t end = RunEnd(text, tail, Chars::kAlnum);
  if (end - tail < kMinTail) return {};
  return {pos, end};
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

std::string DecodeBase64Prefix(std::string_view text) {
  std::string bytes;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int value = Base64Value(c);
    if (value < 0) break;
    bits = (bits << 6) | static_cast<uint32_t>(value);
    count += 6;
    if (count >= 8) {
      count -= 8;
      bytes += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return bytes;
}

// A DER SEQUENCE whose first element is a small INTEGER: the version of an
// RSA, EC, PKCS #8 or PKCS #12 private key. Certificates and public keys
// open with a nested SEQUENCE instead.
bool IsDerPrivateKey(std::string_view der) {
  if (der.size() < 5 || static_cast<unsigned char>(der[0]) != 0x30) return false;
  size_t at = 1;
  auto length = static_cast<unsigned char>(der[at]);
  if (length == 0x81) {
    at += 2;
  } else if (length == 0x82) {
    at += 3;
  } else if (length < 0x80) {
    at += 1;
  } else {
    return false;
  }
  if (der.size() < at + 3) return false;
  return der[at] == 0x02 && der[at + 1] == 0x01 && static_cast<unsigned char>(der[at + 2]) <= 3;
}

// Base64 of a private key, in one of its three forms, at least this long.
constexpr size_t kMinKeyBase64 = 40;

ShapeMatch Base64PrivateKey(std::string_view text, size_t pos) {
  size_t end = RunEnd(text, pos, Chars::kBase64);
  if (end - pos < kMinKeyBase64 || !IsBase64PrivateKey(text.substr(pos, end - pos))) return {};
  return {pos, Base64BlockEnd(text, end, end - pos)};
}

// A line separator at `at`: the length of "\n", "\r\n", JSON's "\n" or
// "\r\n" escapes, or 0.
size_t SeparatorLength(std::string_view text, size_t at) {
  for (std::string_view separator : {"\r\n", "\n", "\\r\\n", "\\n"}) {
    if (text.substr(at, separator.size()) == separator) return separator.size();
  }
  return 0;
}

}  // namespace

bool IsBase64PrivateKey(std::string_view prefix) {
  constexpr size_t kDecoded = 80;
  std::string bytes = DecodeBase64Prefix(prefix.substr(0, kDecoded));
  if (bytes.starts_with("-----BEGIN ")) {
    size_t close = bytes.find("-----", 11);
    return bytes.substr(0, close).find("PRIVATE KEY") != std::string::npos;
  }
  return bytes.starts_with("openssh-key-v1") || IsDerPrivateKey(bytes);
}

size_t Base64BlockEnd(std::string_view text, size_t end, size_t line_length) {
  for (;;) {
    if (end > 0 && text[end - 1] == '=') return end;  // padding ends the block
    size_t separator = SeparatorLength(text, end);
    if (separator == 0) return end;
    size_t line = end + separator;
    while (line < text.size() && IsBlank(text[line])) ++line;
    size_t line_end = RunEnd(text, line, Chars::kBase64);
    size_t length = line_end - line;
    bool whole_line =
        line_end == text.size() || SeparatorLength(text, line_end) != 0 || text[line_end] == '"';
    if (length == 0 || !whole_line || length > line_length) return end;
    if (length == line_length) {
      end = line_end;
      continue;
    }
    // A shorter line ends the block, if it is the key's and not a word after it.
    size_t next = line_end + SeparatorLength(text, line_end);
    bool closes = text[line_end - 1] == '=' || text.substr(next, 9) == "-----END ";
    return closes ? line_end : end;
  }
}

ShapeMatch TokenShapeAt(std::string_view text, size_t pos) {
  char first = text[pos];
  if (!kFirstChars[static_cast<unsigned char>(first)]) return {};
  if (ShapeMatch match = PrefixedToken(text, pos); match.end != 0) return match;
  switch (first) {
    case 'e':
      return Jwt(text, pos);
    case 'A':
    case 'a':
      return AgeSecretKey(text, pos);
    case 'L':
    case 'M':
    case 'b':
      return Base64PrivateKey(text, pos);
    default:
      return {};
  }
}

}  // namespace dozurazi::executor
