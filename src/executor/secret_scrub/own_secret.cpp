#include "executor/secret_scrub/own_secret.h"

#include <algorithm>
#include <array>
#include <functional>

#include "executor/secret_scrub.h"
#include "executor/secret_scrub/scrub_chars.h"

namespace dozurazi::executor {
namespace {

struct Span {
  size_t start, end;
};

// The most filler between two characters of a split secret: a line break
// with its indentation, or a closing quote, a "+" and an opening quote.
constexpr size_t kMaxGap = 16;

bool SameLetter(char a, char b) {
  return LowerAscii(a) == LowerAscii(b);
}

bool IsFiller(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\'' || c == '`' ||
         c == '+' || c == ',' || c == '\\';
}

// The length of the filler at `at` (JSON's "\n", "\r" and "\t" escapes as
// one piece), or 0.
size_t FillerAt(std::string_view text, size_t at) {
  if (text[at] == '\\' && at + 1 < text.size()) {
    char next = text[at + 1];
    if (next == 'n' || next == 'r' || next == 't') return 2;
  }
  return IsFiller(text[at]) ? 1 : 0;
}

size_t FillerBefore(std::string_view text, size_t end) {
  char last = text[end - 1];
  if ((last == 'n' || last == 'r' || last == 't') && end >= 2 && text[end - 2] == '\\') return 2;
  return IsFiller(last) ? 1 : 0;
}

// How many characters of `pattern` match from `at` on, filler allowed
// between them; `*end` is just past the last one matched.
size_t MatchForward(std::string_view text, size_t at, std::string_view pattern, size_t* end) {
  size_t matched = 0;
  size_t p = at;
  *end = at;
  while (matched < pattern.size() && p < text.size()) {
    if (SameLetter(text[p], pattern[matched])) {
      ++matched;
      *end = ++p;
      continue;
    }
    if (matched == 0) break;
    size_t gap = 0;
    while (p < text.size() && gap <= kMaxGap) {
      size_t length = FillerAt(text, p);
      if (length == 0) break;
      p += length;
      gap += length;
    }
    if (gap == 0 || gap > kMaxGap || p >= text.size() || !SameLetter(text[p], pattern[matched])) {
      break;
    }
  }
  return matched;
}

// Where the characters of `pattern` end, read backwards from `start`: the
// start of the longest tail of `pattern` found just before it.
size_t MatchBackward(std::string_view text, size_t start, std::string_view pattern) {
  size_t left = pattern.size();
  size_t p = start;
  while (left > 0 && p > 0) {
    if (SameLetter(text[p - 1], pattern[left - 1])) {
      --p;
      --left;
      continue;
    }
    size_t q = p;
    size_t gap = 0;
    while (q > 0 && gap <= kMaxGap) {
      size_t length = FillerBefore(text, q);
      if (length == 0) break;
      q -= length;
      gap += length;
    }
    if (gap == 0 || gap > kMaxGap || q == 0 || !SameLetter(text[q - 1], pattern[left - 1])) break;
    p = q;
  }
  return p;
}

// The secret written out, or a piece of it holding one of its halves.
void FindWritten(std::string_view text, std::string_view secret, bool halves,
                 std::vector<Span>& spans) {
  size_t half = secret.size() / 2;
  bool first_half = halves && half >= kMinOwnSecret;
  bool second_half = halves && secret.size() - half >= kMinOwnSecret;
  std::string_view tail = secret.substr(half);
  // The letters a match can start with, in both cases, for a quick pass
  // over the rest.
  std::array<bool, 256> starts{};
  for (char c : {secret[0], tail[0]}) {
    starts[static_cast<unsigned char>(LowerAscii(c))] = true;
    starts[static_cast<unsigned char>(UpperAscii(c))] = true;
  }
  for (size_t i = 0; i < text.size();) {
    if (!starts[static_cast<unsigned char>(text[i])]) {
      ++i;
      continue;
    }
    size_t end = 0;
    if (SameLetter(text[i], secret[0])) {
      size_t matched = MatchForward(text, i, secret, &end);
      if (matched == secret.size() || (first_half && matched >= half)) {
        spans.push_back({i, end});
        i = end;
        continue;
      }
    }
    if (second_half && SameLetter(text[i], tail[0]) &&
        MatchForward(text, i, tail, &end) == tail.size()) {
      spans.push_back({MatchBackward(text, i, secret.substr(0, half)), end});
      i = end;
      continue;
    }
    ++i;
  }
}

constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64(std::string_view bytes) {
  std::string out;
  size_t bits = 0;
  unsigned value = 0;
  for (char c : bytes) {
    value = (value << 8) | static_cast<unsigned char>(c);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out += kBase64Alphabet[(value >> bits) & 0x3F];
    }
  }
  if (bits > 0) out += kBase64Alphabet[(value << (6 - bits)) & 0x3F];
  return out;
}

// The base64 characters that depend on the secret's bytes alone, with the
// secret at byte offset `offset` (0, 1 or 2) of the encoded text.
std::string Base64Core(std::string_view secret, size_t offset) {
  std::string encoded = Base64(std::string(offset, '\0') + std::string(secret));
  size_t first = (8 * offset + 5) / 6;
  size_t last = 8 * (offset + secret.size()) / 6;
  return encoded.substr(first, last - first);
}

std::string Hex(std::string_view bytes, std::string_view digits) {
  std::string out;
  for (char c : bytes) {
    auto byte = static_cast<unsigned char>(c);
    out += digits[byte >> 4];
    out += digits[byte & 0xF];
  }
  return out;
}

std::string PercentEncoded(std::string_view secret, std::string_view digits) {
  std::string out;
  for (char c : secret) {
    if (IsAlnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      out += Hex(std::string_view(&c, 1), digits);
    }
  }
  return out;
}

bool IsUrlSafeBase64Char(char c) {
  return IsAlnum(c) || c == '-' || c == '_' || c == '=';
}

// Calls `found` with the start of each match of `pattern`, left to right,
// not overlapping. The patterns are long and their first letters common in
// text, so a skipping search beats a scan for the first letter.
template <typename Found>
void ForEachMatch(std::string_view text, std::string_view pattern, Found found) {
  std::boyer_moore_horspool_searcher searcher(pattern.begin(), pattern.end());
  for (auto at = text.begin();;) {
    auto [start, end] = searcher(at, text.end());
    if (start == text.end()) return;
    found(static_cast<size_t>(start - text.begin()));
    at = end;
  }
}

void FindEncoded(std::string_view text, std::string_view secret, std::vector<Span>& spans) {
  constexpr std::string_view kLower = "0123456789abcdef";
  constexpr std::string_view kUpper = "0123456789ABCDEF";
  std::vector<std::string> exact = {Hex(secret, kLower), Hex(secret, kUpper)};
  for (std::string_view digits : {kLower, kUpper}) {
    std::string percent = PercentEncoded(secret, digits);
    if (percent != secret) exact.push_back(std::move(percent));
  }
  for (const auto& pattern : exact) {
    ForEachMatch(text, pattern, [&](size_t at) { spans.push_back({at, at + pattern.size()}); });
  }
  for (size_t offset = 0; offset < 3; ++offset) {
    std::vector<std::string> patterns = {Base64Core(secret, offset)};
    std::string url_safe = patterns[0];
    std::replace(url_safe.begin(), url_safe.end(), '+', '-');
    std::replace(url_safe.begin(), url_safe.end(), '/', '_');
    if (url_safe != patterns[0]) patterns.push_back(std::move(url_safe));
    for (size_t kind = 0; kind < patterns.size(); ++kind) {
      const std::string& pattern = patterns[kind];
      auto in_word = [&](size_t at) {
        if (kind == 0) return IsBase64Char(text[at]);
        // Never into a PEM line's dashes.
        return IsUrlSafeBase64Char(text[at]) && text.substr(at, 5) != "-----";
      };
      ForEachMatch(text, pattern, [&](size_t at) {
        // The whole encoded word goes: what surrounds the secret in it
        // ("user:") is of no use alone and may hold more.
        size_t start = at;
        size_t end = at + pattern.size();
        while (start > 0 && in_word(start - 1)) --start;
        while (end < text.size() && in_word(end)) ++end;
        spans.push_back({start, end});
      });
    }
  }
}

}  // namespace

std::optional<std::string> RedactOwnSecrets(std::string_view text,
                                            const std::vector<std::string>& secrets, bool halves) {
  std::vector<Span> spans;
  for (const auto& secret : secrets) {
    if (secret.size() < kMinOwnSecret) continue;
    FindWritten(text, secret, halves, spans);
    FindEncoded(text, secret, spans);
  }
  if (spans.empty()) return std::nullopt;
  std::sort(spans.begin(), spans.end(), [](Span a, Span b) { return a.start < b.start; });
  std::string out;
  out.reserve(text.size());
  size_t copied = 0;
  for (size_t i = 0; i < spans.size();) {
    size_t start = spans[i].start;
    size_t end = spans[i].end;
    for (++i; i < spans.size() && spans[i].start <= end; ++i) end = std::max(end, spans[i].end);
    out.append(text.substr(copied, start - copied));
    out += kRedacted;
    copied = end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace dozurazi::executor
