#include "executor/read_words.h"

#include <cctype>

#include "executor/shell_words.h"

namespace dozurazi::executor {
namespace {

bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9');
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsGlob(char c) {
  return c == '*' || c == '?' || c == '[';
}

std::unexpected<std::string> Refuse(std::string what) {
  return std::unexpected("Command blocked: " + std::move(what));
}

class BashReader {
 public:
  explicit BashReader(std::string_view text) : s_(text) {}

  std::expected<BashReading, std::string> Read() {
    while (i_ < s_.size()) {
      if (IsBlank(s_[i_])) {
        ++i_;
        continue;
      }
      if (s_[i_] == '#') return Refuse("comments ('#') are not allowed.");
      if (auto st = ReadWordAt(); !st) return std::unexpected(st.error());
      if (out_.unterminated) break;
    }
    return std::move(out_);
  }

 private:
  using Step = std::expected<void, std::string>;

  Step ReadWordAt() {
    ReadWord w;
    bool starts_opaque = false;
    bool glob_first = false;
    while (i_ < s_.size() && !IsBlank(s_[i_])) {
      char c = s_[i_];
      if (c == '\\') {
        w.plain = false;
        // A trailing backslash is a literal backslash to bash.
        w.text += i_ + 1 < s_.size() ? s_[i_ + 1] : '\\';
        i_ += 2;
      } else if (c == '\'') {
        w.plain = false;
        size_t close = s_.find('\'', i_ + 1);
        if (close == std::string_view::npos) return Unterminated();
        w.text.append(s_.substr(i_ + 1, close - i_ - 1));
        i_ = close + 1;
      } else if (c == '"') {
        w.plain = false;
        if (auto st = ReadDouble(w); !st || out_.unterminated) return st;
      } else if (c == '$') {
        if (w.text.empty() && !w.opaque) starts_opaque = true;
        if (auto st = ReadDollar(w, false); !st || out_.unterminated) return st;
      } else if (c == '{' || c == '}' || c == '(' || c == ')') {
        return Refuse("unquoted braces and parentheses are not allowed.");
      } else {
        if (IsGlob(c)) {
          if (w.text.empty() && !w.opaque) glob_first = true;
          w.glob = true;
        }
        w.text += c;
        ++i_;
      }
    }
    w.glob_risky = w.glob && (glob_first || starts_opaque || w.text.starts_with("-"));
    out_.words.push_back(std::move(w));
    return {};
  }

  Step Unterminated() {
    out_.unterminated = true;
    i_ = s_.size();
    return {};
  }

  Step ReadDouble(ReadWord& w) {
    ++i_;  // opening quote
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '"') {
        ++i_;
        return {};
      }
      if (c == '\\' && i_ + 1 < s_.size()) {
        char n = s_[i_ + 1];
        if (n == '$' || n == '`' || n == '"' || n == '\\') {
          w.text += n;
          i_ += 2;
          continue;
        }
        w.text += '\\';
        ++i_;
        continue;
      }
      if (c == '$') {
        if (auto st = ReadDollar(w, true); !st) return st;
        continue;
      }
      w.text += c;
      ++i_;
    }
    return Unterminated();
  }

  // `$` at i_: $NAME, ${NAME}, $'...', or a literal dollar at a word's end or
  // before a closing double quote.
  Step ReadDollar(ReadWord& w, bool in_double) {
    char n = i_ + 1 < s_.size() ? s_[i_ + 1] : '\0';
    if (n == '\0' || IsBlank(n) || (in_double && n == '"')) {
      w.text += '$';
      ++i_;
      return {};
    }
    if (!in_double && n == '\'') {
      w.plain = false;
      i_ += 2;
      return ReadAnsiC(w);
    }
    if (IsNameStart(n)) {
      size_t j = i_ + 1;
      while (j < s_.size() && IsNameChar(s_[j])) ++j;
      return Expansion(w, j);
    }
    if (n == '{') {
      size_t j = i_ + 2;
      if (j < s_.size() && IsNameStart(s_[j])) {
        while (j < s_.size() && IsNameChar(s_[j])) ++j;
        if (j < s_.size() && s_[j] == '}') return Expansion(w, j + 1);
      }
    }
    return std::unexpected(
        "Command blocked: '$' is only allowed in a plain variable reference like $NAME or "
        "${NAME}.");
  }

  Step Expansion(ReadWord& w, size_t end) {
    w.plain = false;
    w.opaque = true;
    w.text.append(s_.substr(i_, end - i_));
    i_ = end;
    return {};
  }

  // The body of $'...' after the opening quote.
  Step ReadAnsiC(ReadWord& w) {
    auto bad = [] {
      return std::unexpected(
          std::string("Command blocked: $'...' escapes may only produce printable characters."));
    };
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '\'') {
        ++i_;
        return {};
      }
      if (c != '\\') {
        w.text += c;
        ++i_;
        continue;
      }
      if (i_ + 1 >= s_.size()) return Unterminated();
      char e = s_[i_ + 1];
      i_ += 2;
      int value = -1;
      if (e == '\\' || e == '\'' || e == '"' || e == '?') {
        value = static_cast<unsigned char>(e);
      } else if (e == 'x') {
        value = 0;
        int digits = 0;
        while (digits < 2 && i_ < s_.size() && std::isxdigit(static_cast<unsigned char>(s_[i_]))) {
          char h = s_[i_++];
          value = value * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
          ++digits;
        }
        if (digits == 0) return bad();
      } else if (e >= '0' && e <= '7') {
        value = e - '0';
        for (int k = 0; k < 2 && i_ < s_.size() && s_[i_] >= '0' && s_[i_] <= '7'; ++k) {
          value = value * 8 + (s_[i_++] - '0');
        }
      } else if (std::string_view("abeEfnrtvuUc").find(e) != std::string_view::npos) {
        return bad();
      } else {
        w.text += '\\';
        w.text += e;
        continue;
      }
      if (value < 0x20 || value > 0x7e) return bad();
      w.text += static_cast<char>(value);
    }
    return Unterminated();
  }

  std::string_view s_;
  size_t i_ = 0;
  BashReading out_;
};

}  // namespace

std::expected<BashReading, std::string> ReadAsBash(std::string_view text) {
  return BashReader(text).Read();
}

std::expected<std::vector<ReadWord>, std::string> ReadAsSplitter(std::string_view text) {
  auto split = SplitShellWords(text);
  if (!split) return std::unexpected(split.error().message());
  std::vector<ReadWord> words;
  for (auto& w : *split) words.push_back(ReadWord{std::move(w), true, false, false, false});
  return words;
}

}  // namespace dozurazi::executor
