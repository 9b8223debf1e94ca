#include "policy/reader/read_words.h"

#include <cctype>

namespace dozurazi::policy {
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
bool IsGlobChar(char c) {
  return c == '*' || c == '?' || c == '[';
}
// Characters that end a word or start another command to bash.
bool IsOperatorChar(char c) {
  return c == '|' || c == '&' || c == ';' || c == '<' || c == '>' || c == '(' || c == ')' ||
         c == '`';
}

std::unexpected<ReadError> Refuse(std::string what) {
  return std::unexpected(ReadError{ReadFailure::kRefused, "Command blocked: " + std::move(what)});
}

std::unexpected<ReadError> Unclosed() {
  return std::unexpected(ReadError{ReadFailure::kUnclosedQuote,
                                   "Command blocked: the command has an unclosed quote."});
}

constexpr const char* kDollar =
    "'$' is only allowed as $HOME or ${HOME}, at the end of a word or inside single quotes; "
    "other expansions are not allowed.";

class Reader {
 public:
  Reader(std::string_view text, std::string_view home) : s_(text), home_(home) {}

  std::expected<std::vector<ShellWord>, ReadError> Read() {
    // One line only: bash reads a final backslash differently once the text
    // has a line break anywhere, even inside quotes. It also keeps its own
    // quoting marks in bytes 0x01 and 0x7f and reads them back
    // inconsistently; no other control character but the tab is taken.
    for (char c : s_) {
      auto b = static_cast<unsigned char>(c);
      if (c == '\n' || c == '\r') return Refuse("multi-line commands are not allowed.");
      if ((b < 0x20 && c != '\t') || b == 0x7f) {
        return Refuse("control characters are not allowed.");
      }
    }
    while (i_ < s_.size()) {
      if (IsBlank(s_[i_])) {
        ++i_;
        continue;
      }
      if (s_[i_] == '#') return Refuse("comments ('#') are not allowed.");
      ShellWord w;
      if (auto st = ReadWordInto(w); !st) return std::unexpected(st.error());
      words_.push_back(std::move(w));
    }
    return std::move(words_);
  }

 private:
  using Step = std::expected<void, ReadError>;

  void Add(ShellWord& w, char c, bool literal) {
    w.text += c;
    w.literal.push_back(literal);
  }
  void AddLiteral(ShellWord& w, std::string_view s) {
    for (char c : s) Add(w, c, true);
  }

  // Bash expands `~` after `=` or `:` in an argument that looks like an
  // assignment (NAME=..., NAME+=..., and an array element NAME[SUBSCRIPT]=...
  // or +=, whatever the subscript holds); such a tilde is refused rather
  // than guessed.
  static bool InAssignmentValue(const ShellWord& w) {
    if (w.text.empty() || w.literal[0] || !IsNameStart(w.text[0])) return false;
    size_t k = 1;
    while (k < w.text.size() && !w.literal[k] && IsNameChar(w.text[k])) ++k;
    if (k < w.text.size() && !w.literal[k] && w.text[k] == '[') {
      // The subscript runs to its matching bracket; nested ones count.
      int depth = 0;
      for (; k < w.text.size(); ++k) {
        if (w.text[k] == '[') ++depth;
        if (w.text[k] == ']' && --depth == 0) break;
      }
      if (k >= w.text.size()) return false;
      ++k;
    }
    if (k < w.text.size() && !w.literal[k] && w.text[k] == '+') ++k;
    if (k >= w.text.size() || w.literal[k] || w.text[k] != '=') return false;
    char last = w.text.back();
    return !w.literal.back() && (last == '=' || last == ':');
  }

  Step ReadWordInto(ShellWord& w) {
    const size_t start = i_;
    while (i_ < s_.size() && !IsBlank(s_[i_])) {
      char c = s_[i_];
      if (IsOperatorChar(c)) {
        if (c == '(' || c == ')') return Refuse("unquoted braces and parentheses are not allowed.");
        return Refuse("shell operators are not allowed.");
      }
      if (c == '{' || c == '}') return Refuse("unquoted braces and parentheses are not allowed.");
      if (c == '\\') {
        w.plain = false;
        if (i_ + 1 >= s_.size()) {
          Add(w, '\\', true);  // bash keeps a final backslash as it is
          ++i_;
        } else {
          Add(w, s_[i_ + 1], true);
          i_ += 2;
        }
      } else if (c == '\'') {
        w.plain = false;
        size_t close = s_.find('\'', i_ + 1);
        if (close == std::string_view::npos) return Unclosed();
        AddLiteral(w, s_.substr(i_ + 1, close - i_ - 1));
        i_ = close + 1;
      } else if (c == '"') {
        w.plain = false;
        if (auto st = ReadDouble(w); !st) return st;
      } else if (c == '$') {
        if (auto st = ReadDollar(w); !st) return st;
      } else if (c == '~' && i_ == start) {
        char n = i_ + 1 < s_.size() ? s_[i_ + 1] : ' ';
        if (!IsBlank(n) && n != '/') {
          return Refuse("'~' is only allowed as the home folder ('~' or '~/...').");
        }
        if (home_.empty()) return Refuse("'~' needs a home folder, and HOME is not set.");
        w.tilde = true;
        w.plain = false;
        Add(w, '~', false);
        ++i_;
      } else if (c == '~' && InAssignmentValue(w)) {
        return Refuse("'~' inside an assignment-like word is not allowed.");
      } else {
        if (IsGlobChar(c)) w.glob = true;
        Add(w, c, false);
        ++i_;
      }
    }
    return {};
  }

  Step ReadDouble(ShellWord& w) {
    ++i_;  // the opening quote
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '"') {
        ++i_;
        return {};
      }
      if (c == '`') return Refuse("shell operators are not allowed.");
      if (c == '\\' && i_ + 1 < s_.size()) {
        char n = s_[i_ + 1];
        // Inside double quotes a backslash escapes only these; before any
        // other character both stay.
        if (n == '$' || n == '`' || n == '"' || n == '\\') {
          Add(w, n, true);
          i_ += 2;
          continue;
        }
        Add(w, '\\', true);
        ++i_;
        continue;
      }
      if (c == '$') {
        char n = i_ + 1 < s_.size() ? s_[i_ + 1] : '\0';
        if (n == '"' || IsBlank(n)) {
          Add(w, '$', true);
          ++i_;
          continue;
        }
        if (auto st = ReadHome(w, true); !st) return st;
        continue;
      }
      Add(w, c, true);
      ++i_;
    }
    return Unclosed();
  }

  // `$` outside quotes: a literal dollar at a word's end, $'...', or $HOME.
  Step ReadDollar(ShellWord& w) {
    char n = i_ + 1 < s_.size() ? s_[i_ + 1] : ' ';
    if (IsBlank(n)) {
      Add(w, '$', false);
      ++i_;
      return {};
    }
    w.plain = false;
    if (n == '\'') {
      i_ += 2;
      return ReadAnsiC(w);
    }
    return ReadHome(w, false);
  }

  // $HOME or ${HOME} at i_; every other expansion is refused. Unquoted, bash
  // would split and glob the value, so only a value without blanks and
  // wildcards is taken.
  Step ReadHome(ShellWord& w, bool quoted) {
    size_t end = 0;
    if (s_.substr(i_).starts_with("${HOME}")) {
      end = i_ + 7;
    } else if (s_.substr(i_).starts_with("$HOME") &&
               (i_ + 5 >= s_.size() || !IsNameChar(s_[i_ + 5]))) {
      end = i_ + 5;
    } else {
      return Refuse(kDollar);
    }
    if (home_.empty()) return Refuse("$HOME is not set.");
    if (!quoted && home_.find_first_of(" \t\n*?[\\") != std::string_view::npos) {
      return Refuse("$HOME holds blanks or wildcards; quote it.");
    }
    w.plain = false;
    AddLiteral(w, home_);
    i_ = end;
    return {};
  }

  // The body of $'...' after the opening quote.
  Step ReadAnsiC(ShellWord& w) {
    auto bad = [] { return Refuse("$'...' escapes may only produce printable characters."); };
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '\'') {
        ++i_;
        return {};
      }
      if (c != '\\') {
        Add(w, c, true);
        ++i_;
        continue;
      }
      if (i_ + 1 >= s_.size()) return Unclosed();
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
        Add(w, '\\', true);
        Add(w, e, true);
        continue;
      }
      if (value < 0x20 || value > 0x7e) return bad();
      Add(w, static_cast<char>(value), true);
    }
    return Unclosed();
  }

  std::string_view s_;
  std::string_view home_;
  size_t i_ = 0;
  std::vector<ShellWord> words_;
};

}  // namespace

std::expected<std::vector<ShellWord>, ReadError> ReadShellWords(std::string_view text,
                                                                std::string_view home) {
  return Reader(text, home).Read();
}

}  // namespace dozurazi::policy
