#include "policy/programs/script_rules.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace dozurazi::policy {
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

// Reads an awk program token by token, as awk's own lexer does, to find
// what runs commands or writes files outside string and regex literals. A
// "/" starts a regex where awk expects an operand (after an operator, an
// opening bracket, a comma, a statement end or a keyword such as print or
// return) and divides after an operand (a name, a number, a closing bracket).
// Anything it cannot read with certainty makes the program refused.
class AwkProgram {
 public:
  explicit AwkProgram(std::string_view s) : s_(s) {}

  bool ReadOnly() {
    while (i_ < s_.size()) {
      char c = s_[i_];
      if (c == ' ' || c == '\t') {
        ++i_;
      } else if (c == '\\' && Next() == '\n') {
        i_ += 2;  // a continued line
      } else if (c == '#') {
        while (i_ < s_.size() && s_[i_] != '\n') ++i_;
      } else if (c == '"') {
        if (!String()) return false;
        Operand();
      } else if (c == '/' && after_ == After::kOperator) {
        if (!Regex()) return false;
        Operand();
      } else if (IsIdentChar(c)) {
        if (!Word()) return false;
      } else if ((c == '/' && after_ == After::kUnsure) || !Punctuation(c)) {
        return false;
      }
    }
    return true;
  }

 private:
  // What the last token leaves awk expecting: an operand (so "/" opens a
  // regex), an operator (so "/" divides), or something this reader will not
  // guess at ("x++ / y" against "++ /re/").
  enum class After { kOperator, kOperand, kUnsure };

  char Next() const { return i_ + 1 < s_.size() ? s_[i_ + 1] : '\0'; }
  void Operand() { after_ = After::kOperand; }

  bool String() {
    for (++i_; i_ < s_.size(); ++i_) {
      char c = s_[i_];
      if (c == '\\') {
        ++i_;
      } else if (c == '"') {
        ++i_;
        return true;
      } else if (c == '\n') {
        return false;
      }
    }
    return false;
  }

  // A regex literal; a "/" inside a bracket expression is read differently
  // by different awks, so it is refused.
  bool Regex() {
    bool bracket = false;
    for (++i_; i_ < s_.size(); ++i_) {
      char c = s_[i_];
      if (c == '\\') {
        ++i_;
      } else if (c == '\n') {
        return false;
      } else if (bracket) {
        if (c == ']') bracket = false;
        if (c == '/') return false;
      } else if (c == '[') {
        bracket = true;
        if (Next() == ']' || Next() == '^') ++i_;  // "[]...]" and "[^]...]"
      } else if (c == '/') {
        ++i_;
        return true;
      }
    }
    return false;
  }

  bool Word() {
    size_t start = i_;
    while (i_ < s_.size() && IsIdentChar(s_[i_])) ++i_;
    std::string_view word = s_.substr(start, i_ - start);
    if (word == "system" || word == "getline" || word == "close" || word == "fflush") {
      return false;
    }
    // Names the program builds at run time: ARGV and ARGC choose the files
    // it reads, ENVIRON, PROCINFO, SYMTAB and FUNCTAB read variables and
    // the process by a computed name.
    if (word == "ARGV" || word == "ARGC" || word == "ENVIRON" || word == "PROCINFO" ||
        word == "SYMTAB" || word == "FUNCTAB") {
      return false;
    }
    if (word == "print" || word == "printf") {
      in_print_ = true;
      print_depth_ = depth_;
    }
    static constexpr std::string_view kOperandBefore[] = {"print", "printf", "return", "in",
                                                          "case",  "do",     "else",   "if",
                                                          "while", "for",    "exit",   "delete"};
    bool keyword = std::find(std::begin(kOperandBefore), std::end(kOperandBefore), word) !=
                   std::end(kOperandBefore);
    after_ = keyword ? After::kOperator : After::kOperand;
    return true;
  }

  bool Punctuation(char c) {
    char n = Next();
    ++i_;
    switch (c) {
      case '@':  // @include, @load, @namespace and indirect calls
        return false;
      case '|':
        if (n != '|') return false;  // a pipe to or from a command
        ++i_;
        break;
      case '>':
        if (in_print_ && depth_ <= print_depth_) return false;  // output redirection
        if (n == '=') ++i_;
        break;
      case '(':
      case '[':
        ++depth_;
        break;
      case ')':
      case ']':
        --depth_;
        if (in_print_ && depth_ < print_depth_) in_print_ = false;
        after_ = After::kOperand;
        return true;
      case ';':
      case '{':
      case '}':
      case '\n':
        in_print_ = false;
        break;
      case '+':
      case '-':
        if (n == c) {  // ++ and -- may end an operand or start one
          ++i_;
          after_ = After::kUnsure;
          return true;
        }
        break;
      case '$':
        after_ = After::kUnsure;
        return true;
      default:
        if (c == '.' || (c >= '0' && c <= '9')) {
          while (i_ < s_.size() && (IsIdentChar(s_[i_]) || s_[i_] == '.')) ++i_;
          after_ = After::kOperand;
          return true;
        }
        if (std::string_view("=!~&,?:<*/%^").find(c) == std::string_view::npos) return false;
        break;
    }
    after_ = After::kOperator;
    return true;
  }

  std::string_view s_;
  size_t i_ = 0;
  int depth_ = 0;
  bool in_print_ = false;
  int print_depth_ = 0;
  After after_ = After::kOperator;
};

}  // namespace

bool IsReadOnlySedScript(std::string_view script) {
  return SedScript(script).ReadOnly();
}

bool IsReadOnlyAwkProgram(std::string_view program) {
  return AwkProgram(program).ReadOnly();
}

}  // namespace dozurazi::policy
