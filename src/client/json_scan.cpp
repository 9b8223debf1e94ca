#include "client/json_scan.h"

#include <array>
#include <string>

#include "core/utf8.h"

namespace dozurazi::client {
namespace {

// What a byte means inside a JSON text: one table look-up per byte instead
// of four comparisons.
enum ByteClass : unsigned char { kPlain, kStop, kHigh };
constexpr auto kByteClass = [] {
  std::array<ByteClass, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = kStop;  // control bytes are invalid
  table['"'] = kStop;
  table['\\'] = kStop;
  for (int c = 0x80; c < 0x100; ++c) table[c] = kHigh;  // UTF-8, checked once at the end
  return table;
}();

class FlatScanner {
 public:
  explicit FlatScanner(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

  bool Run(std::string_view whole, JsonObject& object) {
    SkipSpace();
    if (!Take('{')) return false;
    SkipSpace();
    if (!Take('}')) {
      for (;;) {
        // Looking up repeated keys is linear; big objects go to the general parser.
        if (object.size() >= kMaxMembers) return false;
        // Key and value are decoded straight into their place in the object.
        JsonObject::Member& member = object.EmplaceBack();
        if (!Take('"') || !String(member.first)) return false;
        SkipSpace();
        if (!Take(':')) return false;
        SkipSpace();
        if (JsonValue* earlier = object.FindMutable(member.first, object.size() - 1)) {
          // A repeated key: the last one wins, in the first one's place.
          JsonValue value;
          if (!Value(value)) return false;
          *earlier = std::move(value);
          object.PopBack();
        } else if (!Value(member.second)) {
          return false;
        }
        SkipSpace();
        if (Take('}')) break;
        if (!Take(',')) return false;
        SkipSpace();
      }
    }
    SkipSpace();
    if (p_ != end_) return false;
    if (saw_high_bytes_ && !core::IsValidUTF8(whole)) return false;
    return true;
  }

 private:
  void SkipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
  }

  bool Take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  bool Literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) {
      return false;
    }
    p_ += word.size();
    return true;
  }

  static constexpr size_t kMaxMembers = 32;

  bool Value(JsonValue& out) {
    if (p_ == end_) return false;
    switch (*p_) {
      case '"':
        ++p_;
        return String(out.EmplaceString());
      case 't':
        out = JsonValue(true);
        return Literal("true");
      case 'f':
        out = JsonValue(false);
        return Literal("false");
      case 'n':
        out = JsonValue();
        return Literal("null");
      default:
        return false;
    }
  }

  // After the opening quote; leaves p_ after the closing one.
  bool String(std::string& out) {
    for (;;) {
      const char* start = p_;
      for (;;) {
        while (p_ != end_ && kByteClass[static_cast<unsigned char>(*p_)] == kPlain) ++p_;
        if (p_ == end_ || kByteClass[static_cast<unsigned char>(*p_)] != kHigh) break;
        saw_high_bytes_ = true;
        ++p_;
      }
      out.append(start, p_);
      if (p_ == end_ || static_cast<unsigned char>(*p_) < 0x20) return false;
      if (*p_++ == '"') return true;
      if (!Escape(out)) return false;
    }
  }

  bool Escape(std::string& out) {
    if (p_ == end_) return false;
    switch (*p_++) {
      case '"':
        out += '"';
        return true;
      case '\\':
        out += '\\';
        return true;
      case '/':
        out += '/';
        return true;
      case 'b':
        out += '\b';
        return true;
      case 'f':
        out += '\f';
        return true;
      case 'n':
        out += '\n';
        return true;
      case 'r':
        out += '\r';
        return true;
      case 't':
        out += '\t';
        return true;
      case 'u':
        return Unicode(out);
      default:
        return false;
    }
  }

  bool Hex4(unsigned& value) {
    if (end_ - p_ < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      char c = *p_++;
      value <<= 4;
      if (c >= '0' && c <= '9') {
        value |= static_cast<unsigned>(c - '0');
      } else if (c >= 'a' && c <= 'f') {
        value |= static_cast<unsigned>(c - 'a' + 10);
      } else if (c >= 'A' && c <= 'F') {
        value |= static_cast<unsigned>(c - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }

  bool Unicode(std::string& out) {
    unsigned cp = 0;
    if (!Hex4(cp)) return false;
    if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a lone low surrogate
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      unsigned low = 0;
      if (!Take('\\') || !Take('u') || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
    }
    AppendUTF8(out, cp);
    return true;
  }

  static void AppendUTF8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  const char* p_;
  const char* end_;
  bool saw_high_bytes_ = false;
};

}  // namespace

bool ScanFlatObjectInto(std::string_view text, JsonObject& out) {
  return FlatScanner(text).Run(text, out);
}

std::optional<JsonObject> ScanFlatObject(std::string_view text) {
  JsonObject object;
  if (!ScanFlatObjectInto(text, object)) return std::nullopt;
  return object;
}

}  // namespace dozurazi::client
