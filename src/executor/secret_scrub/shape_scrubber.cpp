#include "executor/secret_scrub/shape_scrubber.h"

#include <algorithm>
#include <array>

#include "executor/secret_scrub.h"
#include "executor/secret_scrub/key_names.h"
#include "executor/secret_scrub/scrub_chars.h"
#include "executor/secret_scrub/token_shapes.h"

namespace dozurazi::executor {
namespace {

constexpr size_t kNpos = std::string_view::npos;
// Shorter values after a token-like key are words, not credentials.
constexpr size_t kMinTokenValue = 8;
constexpr size_t kMaxPemHeader = 100;
// The most a URL's authority or a pgpass line's first fields can take.
constexpr size_t kMaxAuthority = 512;
// The least a line of a private key's body holds, but its last.
constexpr size_t kMinKeyLine = 16;

// Values tools print in place of a secret they hid themselves.
constexpr std::array<std::string_view, 8> kPlaceholders = {
    "redacted", "data+omitted", "null", "none", "true", "false", "[redacted]", "<redacted>"};

bool IsPlaceholder(std::string_view value) {
  if (std::all_of(value.begin(), value.end(), [](char c) { return c == '*'; })) return true;
  // A reference to a variable or a template, not its value.
  if (value.starts_with('$') || value.starts_with("{{") ||
      (value.starts_with('<') && value.ends_with('>'))) {
    return true;
  }
  return std::any_of(kPlaceholders.begin(), kPlaceholders.end(),
                     [&](std::string_view p) { return EqualsIgnoringCase(value, p); });
}

bool IsNumber(std::string_view value) {
  return std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A YAML block scalar's indicator: "|" or ">", chomping and indentation.
bool IsBlockIndicator(std::string_view value) {
  if (value.empty() || (value[0] != '|' && value[0] != '>')) return false;
  size_t comment = value.find(" #");
  value = value.substr(1, comment == kNpos ? kNpos : comment - 1);
  while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);
  return value.size() <= 2 && std::all_of(value.begin(), value.end(), [](char c) {
           return c == '+' || c == '-' || (c >= '1' && c <= '9');
         });
}

// The length of the line separator that ends just before `end`: a line
// feed, CRLF, or their JSON escapes; 0 when there is none.
size_t SeparatorBefore(std::string_view text, size_t end) {
  for (std::string_view separator : {"\\r\\n", "\\n", "\r\n", "\n"}) {
    if (end >= separator.size() &&
        text.substr(end - separator.size(), separator.size()) == separator) {
      return separator.size();
    }
  }
  return 0;
}

// A PEM line's label ("RSA PRIVATE KEY"): capitals, digits and spaces.
bool IsPemLabel(std::string_view label) {
  return !label.empty() && std::all_of(label.begin(), label.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
  });
}

// How a value ends when it is not quoted.
enum class Context { kLine, kQuery, kJson };

// The characters that end an unquoted value, per context, as tables: a
// value is read a character at a time.
constexpr std::array<bool, 256> StopTable(std::string_view stops) {
  std::array<bool, 256> table{};
  for (char c : stops) table[static_cast<unsigned char>(c)] = true;
  return table;
}
// The characters that end a URL's authority.
constexpr std::array<bool, 256> kAuthorityEnds = StopTable("/?#[] \t\r\n\"'<>`\\");

constexpr std::array<std::array<bool, 256>, 3> kValueStops = {
    StopTable("\r\n"), StopTable("&#\"'<> \t\r\n"), StopTable(",}]\r\n")};

class Scrubber {
 public:
  explicit Scrubber(std::string_view text) : text_(text) { out_.reserve(text.size()); }

  std::string Run() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if ((pos_ == 0 || text_[pos_ - 1] == '\n') && PgpassLine()) continue;
      if (c == '-' && PrivateKeyBlock()) continue;
      if (c == '-') HeaderlessKeyBody();
      if (c == ':' && UrlUserinfo()) continue;
      if (IsKeyChar(c) && (pos_ == 0 || !IsKeyChar(text_[pos_ - 1]))) {
        if (TokenShape()) continue;
        Word();
        continue;
      }
      out_ += text_[pos_++];
    }
    return std::move(out_);
  }

 private:
  // Copies the text up to `value_start`, then the marker, and goes on at `resume`.
  void Redact(size_t value_start, size_t resume) {
    out_.append(text_.substr(pos_, value_start - pos_));
    out_ += kRedacted;
    pos_ = resume;
  }

  bool TokenShape() {
    ShapeMatch match = TokenShapeAt(text_, pos_);
    if (match.end == 0) return false;
    Redact(match.start, match.end);
    return true;
  }

  // "-----BEGIN … PRIVATE KEY-----" up to and including its END line.
  bool PrivateKeyBlock() {
    constexpr std::string_view kBegin = "-----BEGIN ";
    if (text_.substr(pos_, kBegin.size()) != kBegin) return false;
    // Only the header's own line, and never further than a header can be.
    std::string_view header = text_.substr(pos_, kMaxPemHeader);
    header = header.substr(0, header.find('\n'));
    size_t close = header.find("-----", kBegin.size());
    if (close == kNpos || !IsPemLabel(header.substr(kBegin.size(), close - kBegin.size()))) {
      return false;
    }
    if (header.substr(0, close).find("PRIVATE KEY") == kNpos) return false;
    size_t body = pos_ + close + 5;
    size_t end = text_.find("-----END ", body);
    if (end == kNpos) {
      Redact(body, text_.size());  // the rest could be the key itself
      return true;
    }
    Redact(body, end);
    size_t footer_close = text_.find("-----", end + 9);
    size_t resume = footer_close == kNpos ? text_.size() : footer_close + 5;
    out_.append(text_.substr(pos_, resume - pos_));
    pos_ = resume;
    return true;
  }

  // A private key's END line whose BEGIN line is not in the text (the
  // output of `tail`, `sed -n`, a grep): the base64 lines already copied
  // before it are taken back.
  void HeaderlessKeyBody() {
    constexpr std::string_view kEnd = "-----END ";
    if (text_.substr(pos_, kEnd.size()) != kEnd) return;
    std::string_view footer = text_.substr(pos_, kMaxPemHeader);
    size_t close = footer.find("-----", kEnd.size());
    if (close == kNpos || !IsPemLabel(footer.substr(kEnd.size(), close - kEnd.size())) ||
        footer.substr(0, close).find("PRIVATE KEY") == kNpos) {
      return;
    }
    size_t separator = SeparatorBefore(out_, out_.size());
    if (separator == 0) return;
    size_t body_end = out_.size() - separator;
    size_t body_start = kNpos;
    for (size_t line_end = body_end;;) {
      size_t start = line_end;
      while (start > 0 && IsBase64Char(out_[start - 1])) --start;
      // A run that begins with the "n" of a JSON "\n" escape.
      if (start < line_end && start > 0 && out_[start - 1] == '\\') ++start;
      size_t length = line_end - start;
      if (length == 0 || (body_start != kNpos && length < kMinKeyLine)) break;
      size_t indent = start;
      while (indent > 0 && IsBlank(out_[indent - 1])) --indent;
      size_t before = SeparatorBefore(out_, indent);
      if (indent != 0 && before == 0 && out_[indent - 1] != '"') break;
      body_start = start;
      if (before == 0) break;
      line_end = indent - before;
    }
    if (body_start != kNpos) out_.replace(body_start, body_end - body_start, kRedacted);
  }

  // "scheme://user:password@host": the password goes.
  bool UrlUserinfo() {
    if (text_.substr(pos_, 3) != "://" || pos_ == 0 || !IsAlnum(text_[pos_ - 1])) return false;
    size_t start = pos_ + 3;
    size_t end = start;
    while (end < text_.size() && end - start < kMaxAuthority &&
           !kAuthorityEnds[static_cast<unsigned char>(text_[end])]) {
      ++end;
    }
    std::string_view authority = text_.substr(start, end - start);
    size_t at = authority.rfind('@');
    if (at == kNpos) return false;
    size_t colon = authority.find(':');
    if (colon == kNpos || colon > at || colon + 1 == at) return false;
    if (IsPlaceholder(authority.substr(colon + 1, at - colon - 1))) return false;
    Redact(start + colon + 1, start + at);
    return true;
  }

  // "host:port:database:user:password" of a pgpass file.
  bool PgpassLine() {
    size_t at = pos_;
    while (at < text_.size() && IsBlank(text_[at])) ++at;
    std::array<size_t, 5> field_start{at};
    size_t fields = 1;
    for (; at < text_.size() && at - field_start[0] < kMaxAuthority && fields < 5; ++at) {
      char c = text_[at];
      if (c == '\\') {
        ++at;
      } else if (c == ':') {
        if (at == field_start[fields - 1]) return false;
        field_start[fields++] = at + 1;
      } else if (!IsKeyChar(c) && c != '.' && c != '*' && c != '/' && c != '@') {
        return false;
      }
    }
    if (fields < 5) return false;
    std::string_view port = text_.substr(field_start[1], field_start[2] - 1 - field_start[1]);
    if (port != "*" && !IsNumber(port)) return false;
    size_t end = at;
    while (end < text_.size() && !IsLineEnd(text_[end])) ++end;
    if (end == at) return false;
    for (size_t i = at; i < end; ++i) {
      if (text_[i] == '\\')
        ++i;
      else if (text_[i] == ':')
        return false;
    }
    Redact(at, end);
    return true;
  }

  // A word: a secret key and its value, netrc's "password" and its value,
  // "Bearer" and its token, or a word copied whole so that a key inside it
  // is never seen.
  void Word() {
    size_t word_end = pos_;
    while (word_end < text_.size() && IsKeyChar(text_[word_end])) {
      // A PEM line's dashes are not part of a word ("\n-----BEGIN" in JSON).
      if (text_[word_end] == '-' && word_end > pos_ && text_.substr(word_end, 5) == "-----") break;
      ++word_end;
    }
    std::string_view word = text_.substr(pos_, word_end - pos_);
    if (KeyedValue(word, word_end)) return;
    if (word == "machine" && word_end < text_.size() && IsBlank(text_[word_end])) netrc_ = true;
    out_.append(word);
    pos_ = word_end;
  }

  bool KeyedValue(std::string_view word, size_t word_end) {
    if (EqualsIgnoringCase(word, "bearer")) return Credential(word_end);
    size_t at = word_end;
    if (at < text_.size() && text_[at] == '\\') ++at;
    if (at < text_.size() && (text_[at] == '"' || text_[at] == '\'')) ++at;
    size_t value_at = PastSeparator(at);
    if (value_at == kNpos) {
      if (netrc_ && (word == "password" || word == "passwd")) return NetrcValue(word_end);
      return false;
    }
    char before = pos_ == 0 ? '\n' : text_[pos_ - 1];
    bool in_query = before == '?' || before == '&';
    SecretKeyKind kind = KindOfSecretKey(word, in_query);
    if (kind == SecretKeyKind::kNone) return false;
    if (kind == SecretKeyKind::kAuthorization) return AuthorizationValue(value_at);
    Context context = in_query                            ? Context::kQuery
                      : (before == '"' || before == '\'') ? Context::kJson
                                                          : Context::kLine;
    // A number is a token's count or lifetime, not the token; after a
    // plural name ("passwords: 3") it counts passwords too.
    bool counts = kind == SecretKeyKind::kToken || word.back() == 's' || word.back() == 'S';
    return Value(value_at, kind == SecretKeyKind::kPassword ? 1 : kMinTokenValue, context, counts);
  }

  struct Span {
    size_t start, end, quote_size;
  };

  // The value at `at`: a quoted string (also with escaped quotes, as in
  // JSON inside JSON, and TOML's triple quotes) or the rest of the line.
  Span ValueSpan(size_t at, Context context) const {
    std::string_view quote;
    std::string_view rest = text_.substr(at);
    char first = rest.empty() ? '\0' : rest[0];
    if ((first == '"' || first == '\'') && rest.size() >= 3 && rest[1] == first &&
        rest[2] == first) {
      quote = rest.substr(0, 3);
    } else if (first == '\\' && rest.size() >= 2 && rest[1] == '"') {
      quote = rest.substr(0, 2);
    } else if (first == '"' || first == '\'') {
      quote = rest.substr(0, 1);
    }
    size_t start = at + quote.size();
    size_t end = start;
    if (quote.size() == 3) {
      end = std::min(text_.find(quote, start), text_.size());
    } else if (!quote.empty()) {
      while (end < text_.size() && text_[end] != '\n' && text_.substr(end, quote.size()) != quote) {
        end += text_[end] == '\\' && quote.size() == 1 ? 2 : 1;
      }
      end = std::min(end, text_.size());
    } else {
      const auto& stops = kValueStops[static_cast<size_t>(context)];
      while (end < text_.size() && !stops[static_cast<unsigned char>(text_[end])]) ++end;
      while (end > start && IsBlank(text_[end - 1])) --end;
    }
    // A multi-line string opened inside (x = """) runs on to its close.
    bool closed = !quote.empty() && text_.substr(end, quote.size()) == quote;
    bool may_open = false;
    bool may_hold_block = false;
    for (size_t i = start; i < end; ++i) {
      char c = text_[i];
      may_open = may_open || c == '"' || c == '\'';
      may_hold_block = may_hold_block || c == '-';
    }
    if (quote.size() != 3 && !closed && may_open) {
      size_t string_end = MultiLineStringEnd(start, end);
      if (string_end != kNpos) {
        end = string_end;
        quote = {};
      }
    }
    // A key block inside is left to the block rule, which takes it whole.
    size_t block = may_hold_block ? FindBefore("-----BEGIN ", start, end) : kNpos;
    if (block != kNpos) end = block;
    return {start, end, quote.size()};
  }

  // `what` in [from, to) of the text, or npos: never a search past `to`.
  size_t FindBefore(std::string_view what, size_t from, size_t to) const {
    if (from >= to) return kNpos;
    size_t at = text_.substr(from, to - from).find(what);
    return at == kNpos ? kNpos : from + at;
  }

  // Whether the triple quote at `at` ends its line after "=" or ":".
  bool OpensString(size_t at) const {
    size_t after = at + 3;
    while (after < text_.size() && IsBlank(text_[after])) ++after;
    if (after < text_.size() && !IsLineEnd(text_[after])) return false;
    size_t before = at;
    while (before > 0 && IsBlank(text_[before - 1])) --before;
    return before > 0 && (text_[before - 1] == '=' || text_[before - 1] == ':');
  }

  // When [start, end) opens a multi-line string (an odd number of triple
  // quotes), where it closes: after the close, the rest of that line may
  // open another, which then runs on too. npos when nothing is open.
  size_t MultiLineStringEnd(size_t start, size_t end) const {
    for (std::string_view triple : {"\"\"\"", "'''"}) {
      size_t from = start;
      size_t to = end;
      bool extended = false;
      for (;;) {
        size_t count = 0;
        size_t last = kNpos;
        for (size_t at = FindBefore(triple, from, to); at != kNpos;
             at = FindBefore(triple, at + 3, to)) {
          ++count;
          last = at;
        }
        if (count % 2 == 0) break;
        size_t close = text_.find(triple, last + 3);
        // `key = """` ending its line opens a string rather than closing one.
        while (close != kNpos && OpensString(close)) close = text_.find(triple, close + 3);
        if (close == kNpos) return text_.size();
        extended = true;
        from = close + 3;
        to = from;
        while (to < text_.size() && !IsLineEnd(text_[to])) ++to;
        end = from;
      }
      if (extended) return end;
    }
    return kNpos;
  }

  // Blanks, then ":" or "=", then blanks; npos when there is no separator.
  size_t PastSeparator(size_t at) const {
    while (at < text_.size() && IsBlank(text_[at])) ++at;
    if (at >= text_.size() || (text_[at] != ':' && text_[at] != '=')) return kNpos;
    ++at;
    while (at < text_.size() && IsBlank(text_[at])) ++at;
    return at;
  }

  // Redacts the value at `at`. A quoted value followed by another separator
  // (`"password": "auth": "…"`) is ambiguous: the key or the value? Both go.
  bool Value(size_t at, size_t min_length, Context context, bool counts) {
    bool redacted = false;
    for (;;) {
      Span span = ValueSpan(at, context);
      std::string_view value = text_.substr(span.start, span.end - span.start);
      if (span.quote_size == 0) {
        // A nested object or list holds keys of its own, for their own rules.
        if (value.starts_with('{') || value.starts_with('[')) return redacted;
        bool to_line_end = span.end == text_.size() || IsLineEnd(text_[span.end]);
        if (to_line_end && IsBlockIndicator(value)) return BlockScalar(span.end) || redacted;
      }
      if (value.size() < min_length || IsPlaceholder(value)) return redacted;
      if (counts && IsNumber(value)) return redacted;
      Redact(span.start, span.end);
      redacted = true;
      // "password: x key: |" hides a block's key inside the value: its
      // lines go too.
      bool to_line_end = span.end == text_.size() || IsLineEnd(text_[span.end]);
      size_t last_word = value.find_last_of(" \t:");
      if (to_line_end && last_word != kNpos && IsBlockIndicator(value.substr(last_word + 1))) {
        BlockScalar(pos_);
        return true;
      }
      if (span.quote_size == 0) return true;
      size_t next = PastSeparator(span.end + span.quote_size);
      // `'key: '…'`: the quotes closed over a key; its value follows.
      std::string_view trimmed = value.substr(0, value.find_last_not_of(" \t") + 1);
      bool closed = span.end + span.quote_size <= text_.size();
      if (next == kNpos && closed && (trimmed.ends_with(':') || trimmed.ends_with('='))) {
        bool triple = text_.substr(span.end, 3) == "\"\"\"" || text_.substr(span.end, 3) == "'''";
        next = triple ? span.end : span.end + span.quote_size;
      }
      if (next == kNpos) return true;
      out_.append(text_.substr(pos_, next - pos_));
      pos_ = next;
      at = next;
      min_length = 1;
    }
  }

  // The lines of a YAML block scalar after its indicator (which ends at
  // `at`): those indented deeper than the key's line. The first keeps its
  // indentation and shows the marker; the line end after the last stays.
  bool BlockScalar(size_t at) {
    size_t line_start = pos_;
    while (line_start > 0 && text_[line_start - 1] != '\n') --line_start;
    size_t key_indent = 0;
    while (text_[line_start + key_indent] == ' ') ++key_indent;
    // A key after other words on its line ("a: b key: |", not YAML, but
    // printed so): every indented line at least as deep as the line is its.
    size_t key_column = line_start + key_indent;
    while (key_column < pos_ && (text_[key_column] == '-' || IsBlank(text_[key_column]))) {
      ++key_column;
    }
    if (key_column != pos_ && text_[pos_ - 1] != '"' && text_[pos_ - 1] != '\'') {
      key_indent = key_indent == 0 ? 0 : key_indent - 1;
    }
    size_t line_end = at;
    while (line_end < text_.size() && !IsLineEnd(text_[line_end])) ++line_end;
    size_t first = kNpos;
    size_t last = kNpos;
    while (line_end < text_.size()) {
      size_t next = line_end + (text_.substr(line_end, 2) == "\r\n" ? 2 : 1);
      size_t content = next;
      while (content < text_.size() && text_[content] == ' ') ++content;
      size_t end = content;
      while (end < text_.size() && !IsLineEnd(text_[end])) ++end;
      if (end == content) {  // a blank line belongs to the block if more follows
        line_end = end;
        continue;
      }
      if (content - next <= key_indent) break;
      if (first == kNpos) first = content;
      last = end;
      line_end = end;
    }
    if (first == kNpos) return false;
    // A multi-line string opened inside the block runs on to its close.
    for (std::string_view triple : {"\"\"\"", "'''"}) {
      size_t opened = 0;
      for (size_t at = FindBefore(triple, first, last); at != kNpos;
           at = FindBefore(triple, at + 3, last)) {
        ++opened;
      }
      if (opened % 2 == 1) {
        size_t close = text_.find(triple, last);
        last = close == kNpos ? text_.size() : close + 3;
      }
    }
    Redact(first, last);
    return true;
  }

  // netrc's "password VALUE", once the text has named a machine.
  bool NetrcValue(size_t word_end) {
    size_t start = word_end;
    while (start < text_.size() && IsBlank(text_[start])) ++start;
    if (start == word_end) return false;
    size_t end = start;
    while (end < text_.size() && !IsBlank(text_[end]) && !IsLineEnd(text_[end])) ++end;
    if (end == start || IsPlaceholder(text_.substr(start, end - start))) return false;
    Redact(start, end);
    return true;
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
    return Value(at, kMinTokenValue, Context::kLine, true);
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
    Redact(start, end);
    // "Bearer client-secret: …": the credential, or a key after a stray
    // word? Both go.
    std::string_view word = text_.substr(start, end - start);
    if (size_t value_at = PastSeparator(end); value_at != kNpos) {
      SecretKeyKind kind = KindOfSecretKey(word, false);
      if (kind == SecretKeyKind::kAuthorization) AuthorizationValue(value_at);
      if (kind == SecretKeyKind::kToken || kind == SecretKeyKind::kPassword) {
        Value(value_at, kind == SecretKeyKind::kPassword ? 1 : kMinTokenValue, Context::kLine,
              kind == SecretKeyKind::kToken);
      }
    }
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
  std::string out_;
  bool netrc_ = false;  // the text named a machine: netrc's words are keys
};

}  // namespace

std::string ScrubSecretShapes(std::string_view text) {
  return Scrubber(text).Run();
}

}  // namespace dozurazi::executor
