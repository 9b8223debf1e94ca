#include "executor/script_rules.h"

#include <cctype>
#include <string>

namespace dozurazi::executor {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

class SedScript {
 public:
  explicit SedScript(std::string_view s) : s_(s) {}

  bool ReadOnly() {
    for (;;) {
      SkipSpaceAnd(";\n");
      if (i_ >= s_.size()) return depth_ == 0;
      if (!Address()) return false;
      SkipSpace();
      if (Peek() == ',') {
        ++i_;
        SkipSpace();
        if (!Address(true)) return false;
      }
      SkipSpace();
      while (Peek() == '!') {
        ++i_;
        SkipSpace();
      }
      if (Peek() == '{') {
        ++i_;
        ++depth_;
        continue;
      }
      if (!Command()) return false;
      SkipSpace();
      char c = Peek();
      if (c != '\0' && c != ';' && c != '\n' && c != '}') return false;
    }
  }

 private:
  char Peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  void SkipSpace() {
    while (Peek() == ' ' || Peek() == '\t') ++i_;
  }
  void SkipSpaceAnd(std::string_view extra) {
    while (Peek() == ' ' || Peek() == '\t' ||
           (Peek() != '\0' && extra.find(Peek()) != std::string_view::npos))
      ++i_;
  }
  void Digits() {
    while (IsDigit(Peek())) ++i_;
  }
  // Text up to the unescaped `delim`; false when it never comes.
  bool Delimited(char delim) {
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c == '\\') {
        if (i_ >= s_.size()) return false;
        ++i_;
      } else if (c == delim) {
        return true;
      } else if (c == '\n') {
        return false;
      }
    }
    return false;
  }
  bool Address(bool second = false) {
    char c = Peek();
    if (IsDigit(c)) {
      Digits();
      if (Peek() == '~') {
        ++i_;
        Digits();
      }
    } else if (c == '$') {
      ++i_;
    } else if (second && (c == '+' || c == '~')) {
      ++i_;
      if (!IsDigit(Peek())) return false;
      Digits();
    } else if (c == '/' || c == '\\') {
      ++i_;
      char delim = '/';
      if (c == '\\') {
        if (i_ >= s_.size() || s_[i_] == '\n' || s_[i_] == '\\') return false;
        delim = s_[i_++];
      }
      if (!Delimited(delim)) return false;
      while (Peek() == 'I' || Peek() == 'M') ++i_;
    } else if (second) {
      return false;
    }
    return true;
  }
  bool Command() {
    char c = Peek();
    if (c == '\0') return false;
    ++i_;
    switch (c) {
      case '}':
        return depth_-- > 0;
      case 'p':
      case 'P':
      case 'd':
      case 'D':
      case 'n':
      case 'N':
      case '=':
        return true;
      case 'q':
      case 'Q':
      case 'l':
        SkipSpace();
        Digits();
        return true;
      case 's':
        return Substitute();
      default:
        return false;
    }
  }
  bool Substitute() {
    if (i_ >= s_.size()) return false;
    char delim = s_[i_++];
    if (delim == '\n' || delim == '\\') return false;
    if (!Delimited(delim) || !Delimited(delim)) return false;
    while (i_ < s_.size()) {
      char f = s_[i_];
      if (f == ';' || f == '\n' || f == '}' || f == ' ' || f == '\t') break;
      if (std::string_view("gpiImM").find(f) == std::string_view::npos && !IsDigit(f)) return false;
      ++i_;
    }
    return true;
  }

  std::string_view s_;
  size_t i_ = 0;
  int depth_ = 0;
};

class AwkProgram {
 public:
  explicit AwkProgram(std::string_view s) : s_(s) {}

  bool ReadOnly() {
    char prev = '\0';  // last significant character of code
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == '"') {
        if (!SkipDelimited('"')) return false;
        prev = '"';
        continue;
      }
      if (c == '/' && RegexMayStart(prev)) {
        ++i_;
        if (!SkipDelimited('/')) return false;
        prev = '/';
        continue;
      }
      if (c == '#') {  // comment to the end of the line
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
        continue;
      }
      if (IsIdentChar(c)) {
        size_t start = i_;
        while (i_ < s_.size() && IsIdentChar(s_[i_])) ++i_;
        std::string_view word = s_.substr(start, i_ - start);
        if (word == "system" || word == "getline") return false;
        if (word == "print" || word == "printf") {
          in_print_ = true;
          print_depth_ = depth_;
        }
        prev = 'a';
        continue;
      }
      ++i_;
      if (c == ' ' || c == '\t') continue;
      if (c == '@') return false;
      if (c == '|') {
        if (i_ < s_.size() && s_[i_] == '|') {
          ++i_;
          prev = '|';
          continue;
        }
        return false;
      }
      if (c == '>' && in_print_ && depth_ <= print_depth_) return false;
      if (c == '(') ++depth_;
      if (c == ')') --depth_;
      if (c == ';' || c == '}' || c == '{' || c == '\n' || depth_ < print_depth_) in_print_ = false;
      prev = c;
    }
    return true;
  }

 private:
  static bool RegexMayStart(char prev) {
    return prev == '\0' || std::string_view("(,{};!~&|\n").find(prev) != std::string_view::npos;
  }
  // Past the closing `delim` (the opening one already consumed for regexes).
  bool SkipDelimited(char delim) {
    if (delim == '"') ++i_;
    while (i_ < s_.size()) {
      char c = s_[i_++];
      if (c == '\\') {
        ++i_;
      } else if (c == delim) {
        return true;
      } else if (c == '\n') {
        return false;
      }
    }
    return false;
  }

  std::string_view s_;
  size_t i_ = 0;
  int depth_ = 0;
  bool in_print_ = false;
  int print_depth_ = 0;
};

}  // namespace

bool IsReadOnlySedScript(std::string_view script) {
  return SedScript(script).ReadOnly();
}

bool IsReadOnlyAwkProgram(std::string_view program) {
  return AwkProgram(program).ReadOnly();
}

}  // namespace dozurazi::executor
