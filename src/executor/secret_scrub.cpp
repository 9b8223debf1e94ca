#include "executor/secret_scrub.h"

#include <algorithm>
#include <array>

namespace dozurazi::executor {
namespace {

constexpr size_t kMinOwnSecret = 8;
// Shorter values after a token-like key are words, not credentials.
constexpr size_t kMinTokenValue = 8;
constexpr size_t kMaxKeyLength = 32;
constexpr size_t kMaxPemHeader = 100;

enum class KeyKind { kNone, kToken, kPassword, kAuthorization };

struct SecretKey {
  std::string_view name;  // lower case, "_" for "-" and "_"
  KeyKind kind;
};

constexpr std::array<SecretKey, 18> kSecretKeys = {{
    {"aws_secret_access_key", KeyKind::kToken},
    {"aws_session_token", KeyKind::kToken},
    {"aws_security_token", KeyKind::kToken},
    {"secret_access_key", KeyKind::kToken},
    {"secretaccesskey", KeyKind::kToken},
    {"sessiontoken", KeyKind::kToken},
    {"token", KeyKind::kToken},
    {"id_token", KeyKind::kToken},
    {"refresh_token", KeyKind::kToken},
    {"access_token", KeyKind::kToken},
    {"client_secret", KeyKind::kToken},
    {"client_key_data", KeyKind::kToken},
    {"identitytoken", KeyKind::kToken},
    {"registrytoken", KeyKind::kToken},
    {"password", KeyKind::kPassword},
    {"passwd", KeyKind::kPassword},
    {"auth", KeyKind::kPassword},
    {"authorization", KeyKind::kAuthorization},
}};

// Values tools print in place of a secret they hid themselves.
constexpr std::array<std::string_view, 8> kPlaceholders = {
    "redacted", "data+omitted", "null", "none", "true", "false", "[redacted]", "<redacted>"};

bool IsKeyChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-';
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

KeyKind KindOfKey(std::string_view word) {
  if (word.size() < 4 || word.size() > kMaxKeyLength) return KeyKind::kNone;
  std::array<char, kMaxKeyLength> normal{};
  for (size_t i = 0; i < word.size(); ++i) normal[i] = word[i] == '-' ? '_' : Lower(word[i]);
  std::string_view name(normal.data(), word.size());
  for (const auto& key : kSecretKeys) {
    if (key.name == name) return key.kind;
  }
  return KeyKind::kNone;
}

bool IsPlaceholder(std::string_view value) {
  if (std::all_of(value.begin(), value.end(), [](char c) { return c == '*'; })) return true;
  return std::any_of(kPlaceholders.begin(), kPlaceholders.end(),
                     [&](std::string_view p) { return EqualsIgnoringCase(value, p); });
}

// Writes the scrubbed text into `out`, one left-to-right pass.
class Scrubber {
 public:
  explicit Scrubber(std::string_view text) : text_(text) { out_.reserve(text.size()); }

  std::string Run() {
    while (pos_ < text_.size()) {
      if (text_[pos_] == '-' && PrivateKeyBlock()) continue;
      if (AtWordStart() && KeyedValue()) continue;
      out_ += text_[pos_++];
    }
    return std::move(out_);
  }

 private:
  bool AtWordStart() const {
    char c = text_[pos_];
    bool starts = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    return starts && (pos_ == 0 || !IsKeyChar(text_[pos_ - 1]));
  }

  // Copies the text up to `value_start`, then the marker, and goes on at `resume`.
  void Redact(size_t value_start, size_t resume) {
    out_.append(text_.substr(pos_, value_start - pos_));
    out_ += kRedacted;
    pos_ = resume;
  }

  // "-----BEGIN … PRIVATE KEY-----" up to and including its END line.
  bool PrivateKeyBlock() {
    constexpr std::string_view kBegin = "-----BEGIN ";
    if (text_.substr(pos_, kBegin.size()) != kBegin) return false;
    // Only the header's own line, and never further than a header can be.
    std::string_view header = text_.substr(pos_, kMaxPemHeader);
    header = header.substr(0, header.find('\n'));
    size_t close = header.find("-----", kBegin.size());
    if (close == std::string_view::npos) return false;
    if (header.substr(0, close).find("PRIVATE KEY") == std::string_view::npos) return false;
    size_t body = pos_ + close + 5;
    size_t end = text_.find("-----END ", body);
    if (end == std::string_view::npos) {
      Redact(body, text_.size());  // the rest could be the key itself
      return true;
    }
    Redact(body, end);
    size_t footer_close = text_.find("-----", end + 9);
    size_t resume = footer_close == std::string_view::npos ? text_.size() : footer_close + 5;
    out_.append(text_.substr(pos_, resume - pos_));
    pos_ = resume;
    return true;
  }

  // A secret key followed by ":" or "=" and its value, or "Bearer <token>".
  bool KeyedValue() {
    size_t word_end = pos_;
    while (word_end < text_.size() && word_end - pos_ <= kMaxKeyLength &&
           IsKeyChar(text_[word_end])) {
      ++word_end;
    }
    std::string_view word = text_.substr(pos_, word_end - pos_);
    if (EqualsIgnoringCase(word, "bearer")) return Credential(word_end);
    KeyKind kind = KindOfKey(word);
    if (kind == KeyKind::kNone || (word_end < text_.size() && IsKeyChar(text_[word_end]))) {
      // Not a key: copy the whole word so a key inside it is never seen.
      while (word_end < text_.size() && IsKeyChar(text_[word_end])) ++word_end;
      out_.append(text_.substr(pos_, word_end - pos_));
      pos_ = word_end;
      return true;
    }
    size_t at = word_end;
    if (at < text_.size() && text_[at] == '\\') ++at;
    if (at < text_.size() && (text_[at] == '"' || text_[at] == '\'')) ++at;
    at = PastSeparator(at);
    if (at == std::string_view::npos) return false;
    if (kind == KeyKind::kAuthorization) return AuthorizationValue(at);
    return Value(at, kind == KeyKind::kPassword ? 1 : kMinTokenValue);
  }

  struct Span {
    size_t start, end, quote_size;
  };

  // The value at `at`: a quoted string (also with escaped quotes, as in
  // JSON inside JSON) or the rest of the line.
  Span ValueSpan(size_t at) const {
    std::string_view quote;
    if (text_.substr(at, 2) == "\\\"") {
      quote = "\\\"";
    } else if (at < text_.size() && (text_[at] == '"' || text_[at] == '\'')) {
      quote = text_.substr(at, 1);
    }
    size_t start = at + quote.size();
    size_t end = start;
    if (!quote.empty()) {
      while (end < text_.size() && text_[end] != '\n' && text_.substr(end, quote.size()) != quote) {
        end += text_[end] == '\\' && quote.size() == 1 ? 2 : 1;
      }
      end = std::min(end, text_.size());
    } else {
      while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r') ++end;
      while (end > start && IsBlank(text_[end - 1])) --end;
    }
    // A key block inside is left to the block rule, which takes it whole.
    size_t block = text_.substr(start, end - start).find("-----BEGIN ");
    if (block != std::string_view::npos) end = start + block;
    return {start, end, quote.size()};
  }

  // Blanks, then ":" or "=", then blanks; npos when there is no separator.
  size_t PastSeparator(size_t at) const {
    while (at < text_.size() && IsBlank(text_[at])) ++at;
    if (at >= text_.size() || (text_[at] != ':' && text_[at] != '=')) return std::string_view::npos;
    ++at;
    while (at < text_.size() && IsBlank(text_[at])) ++at;
    return at;
  }

  // Redacts the value at `at`. A quoted value followed by another separator
  // (`"password": "auth": "…"`) is ambiguous: the key or the value? Both go.
  bool Value(size_t at, size_t min_length) {
    bool redacted = false;
    for (;;) {
      Span span = ValueSpan(at);
      std::string_view value = text_.substr(span.start, span.end - span.start);
      if (value.size() < min_length || IsPlaceholder(value)) return redacted;
      Redact(span.start, span.end);
      redacted = true;
      size_t next =
          span.quote_size == 0 ? std::string_view::npos : PastSeparator(span.end + span.quote_size);
      if (next == std::string_view::npos) return true;
      out_.append(text_.substr(pos_, next - pos_));
      pos_ = next;
      at = next;
      min_length = 1;
    }
  }

  // "Basic <credential>" (and "Bearer", found by the word itself) or a bare
  // credential.
  bool AuthorizationValue(size_t at) {
    size_t scheme = at;
    if (scheme < text_.size() && (text_[scheme] == '"' || text_[scheme] == '\'')) ++scheme;
    size_t scheme_end = scheme;
    while (scheme_end < text_.size() && IsKeyChar(text_[scheme_end])) ++scheme_end;
    std::string_view word = text_.substr(scheme, scheme_end - scheme);
    if (EqualsIgnoringCase(word, "bearer")) return false;
    if (EqualsIgnoringCase(word, "basic")) return Credential(scheme_end);
    return Value(at, kMinTokenValue);
  }

  // Blanks and then a token of at least kMinTokenValue characters.
  bool Credential(size_t after_scheme) {
    size_t start = after_scheme;
    while (start < text_.size() && IsBlank(text_[start])) ++start;
    if (start == after_scheme) return false;
    size_t end = start;
    auto token_char = [](char c) {
      return IsKeyChar(c) || c == '.' || c == '~' || c == '+' || c == '/' || c == '=';
    };
    // Never a dash first: that is a key block's "-----BEGIN", for its own rule.
    if (end < text_.size() && text_[end] == '-') return false;
    while (end < text_.size() && token_char(text_[end])) ++end;
    if (end - start < kMinTokenValue) return false;
    // "Bearer Authorization: …" is a key after a stray word; its rule goes on.
    if (KindOfKey(text_.substr(start, end - start)) != KeyKind::kNone) return false;
    Redact(start, end);
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string out_;
};

std::string ReplaceOwnSecret(std::string_view text, std::string_view secret) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    size_t at = text.find(secret, pos);
    if (at == std::string_view::npos) break;
    out.append(text.substr(pos, at - pos));
    out += kRedacted;
    pos = at + secret.size();
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

std::string ScrubSecrets(std::string_view text, const std::vector<std::string>& own_secrets) {
  std::string own(text);
  for (const auto& secret : own_secrets) {
    if (secret.size() >= kMinOwnSecret) own = ReplaceOwnSecret(own, secret);
  }
  return Scrubber(own).Run();
}

}  // namespace dozurazi::executor
