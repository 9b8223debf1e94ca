#include "policy/reader/shell_words.h"

namespace dozurazi::policy {
namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

core::Result<std::vector<std::string>> SplitShellWords(std::string_view text) {
  enum class State { kBetween, kWord, kSingle, kDouble };
  std::vector<std::string> words;
  std::string word;
  State state = State::kBetween;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (state) {
      case State::kBetween:
      case State::kWord:
        if (IsSeparator(c)) {
          if (state == State::kWord) words.push_back(std::move(word));
          word.clear();
          state = State::kBetween;
        } else if (c == '#' && state == State::kBetween) {
          while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
        } else if (c == '\\') {
          if (i + 1 >= text.size()) return core::Fail("EOF found after escape character");
          word += text[++i];
          state = State::kWord;
        } else if (c == '\'') {
          state = State::kSingle;
        } else if (c == '"') {
          state = State::kDouble;
        } else {
          word += c;
          state = State::kWord;
        }
        break;
      case State::kSingle:
        if (c == '\'') {
          state = State::kWord;
        } else {
          word += c;
        }
        break;
      case State::kDouble:
        if (c == '"') {
          state = State::kWord;
        } else if (c == '\\' && i + 1 < text.size()) {
          word += text[++i];
        } else if (c != '\\') {
          word += c;
        }
        break;
    }
  }
  if (state == State::kSingle || state == State::kDouble) {
    return core::Fail("EOF found when expecting closing quote");
  }
  if (state == State::kWord) words.push_back(std::move(word));
  return words;
}

}  // namespace dozurazi::policy
