#include "policy/programs/option_table.h"

#include <algorithm>

namespace dozurazi::policy {
namespace {

// A value word such as "-5" is a number, never an option of the programs
// read here; every other word starting with '-' is treated as an option.
bool LooksLikeOption(std::string_view w) {
  if (w.size() < 2 || w[0] != '-') return false;
  return w.substr(1).find_first_not_of("0123456789") != std::string_view::npos;
}

class OptionReader {
 public:
  OptionReader(const std::vector<ReadWord>& words, const OptionGrammar& grammar)
      : words_(words), g_(grammar) {}

  std::expected<ReadOptions, std::string> Read(size_t start) {
    bool ended = false;
    for (i_ = start; i_ < words_.size(); ++i_) {
      std::string_view w = words_[i_].text;
      if (ended || w.size() < 2 || w[0] != '-') {
        out_.operands.push_back(i_);
        // Go's flag package stops at the first operand: what follows is operands.
        if (g_.syntax == OptionSyntax::kGoFlag) ended = true;
        continue;
      }
      if (w == "--") {
        ended = true;
        continue;
      }
      bool is_long = w.starts_with("--") || g_.syntax == OptionSyntax::kGoFlag;
      bool ok = is_long ? Long(w.substr(w.starts_with("--") ? 2 : 1)) : Letters(w.substr(1));
      if (!ok) return std::unexpected(std::move(error_));
    }
    return std::move(out_);
  }

 private:
  bool Loose() const { return g_.unknown == UnknownOptions::kSwitches; }

  // The spec a long name stands for: the exact name, or under getopt_long's
  // rules the one spec it is a prefix of. Two or more is ambiguous, which
  // the program itself refuses to run.
  const OptionSpec* ByName(std::string_view name, bool& ambiguous) const {
    ambiguous = false;
    const OptionSpec* prefix_of = nullptr;
    for (auto table : g_.tables) {
      for (const auto& known : table) {
        if (known.name.empty()) continue;
        if (known.name == name) return &known;
        if (g_.syntax == OptionSyntax::kGnu && !name.empty() && known.name.starts_with(name)) {
          if (prefix_of != nullptr && prefix_of->name != known.name) ambiguous = true;
          prefix_of = &known;
        }
      }
    }
    return ambiguous ? nullptr : prefix_of;
  }

  const OptionSpec* ByLetter(char letter) const {
    for (auto table : g_.tables) {
      for (const auto& known : table) {
        if (known.letter == letter) return &known;
      }
    }
    return nullptr;
  }

  bool Long(std::string_view body) {
    size_t eq = body.find('=');
    std::string_view name = body.substr(0, eq);
    bool ambiguous = false;
    const OptionSpec* known = ByName(name, ambiguous);
    std::string_view written =
        std::string_view(words_[i_].text).substr(0, words_[i_].text.find('='));
    if (ambiguous) return Fail(written, "is ambiguous");
    if (known == nullptr && !Loose()) return Fail(written, "is not allowed");
    FoundOption found{known, std::string(known != nullptr ? known->name : name), "", false, i_};
    if (eq != std::string_view::npos) {
      found.has_value = true;
      found.value = std::string(body.substr(eq + 1));
    } else if (known != nullptr && TakesNextWord(known->value)) {
      if (!TakeNext(found)) return false;
    }
    out_.options.push_back(std::move(found));
    return true;
  }

  // "-abc" is -a -b -c; a letter that takes a value takes the rest of the
  // word ("-nprod", "-n=prod") or, when nothing is left, the next word.
  bool Letters(std::string_view letters) {
    for (size_t j = 0; j < letters.size(); ++j) {
      const OptionSpec* known = ByLetter(letters[j]);
      if (known == nullptr && !Loose())
        return Fail("-" + std::string(1, letters[j]), "is not allowed");
      std::string name = known != nullptr && !known->name.empty() ? std::string(known->name)
                                                                  : std::string(1, letters[j]);
      FoundOption found{known, std::move(name), "", false, i_};
      OptionValue value = known != nullptr ? known->value : OptionValue::kNone;
      std::string_view rest = letters.substr(j + 1);
      bool takes_rest = value != OptionValue::kNone || (known != nullptr && rest.starts_with('='));
      if (takes_rest && !rest.empty()) {
        found.has_value = true;
        found.value = std::string(rest.starts_with('=') ? rest.substr(1) : rest);
        out_.options.push_back(std::move(found));
        return true;
      }
      if (TakesNextWord(value) && !TakeNext(found)) return false;
      out_.options.push_back(std::move(found));
    }
    return true;
  }

  bool TakesNextWord(OptionValue value) const {
    return value == OptionValue::kRequired ||
           (value == OptionValue::kFollowing && i_ + 1 < words_.size() &&
            !LooksLikeOption(words_[i_ + 1].text));
  }

  bool TakeNext(FoundOption& found) {
    if (i_ + 1 >= words_.size()) {
      error_ = "the option '" + words_[i_].text + "' lacks its value";
      return false;
    }
    // A value that looks like an option is refused, not taken: where the
    // program reads the option as taking no separate value (or only an
    // attached one), that word would be an option this reading never judged.
    std::string_view next = words_[i_ + 1].text;
    if (LooksLikeOption(next)) {
      error_ = "the value '" + std::string(next) + "' of '" + words_[i_].text +
               "' looks like an option (attach it with '=')";
      return false;
    }
    found.has_value = true;
    found.value = words_[++i_].text;
    return true;
  }

  bool Fail(std::string_view option, std::string_view why) {
    error_ = "the option '" + std::string(option) + "' " + std::string(why);
    return false;
  }

  const std::vector<ReadWord>& words_;
  const OptionGrammar& g_;
  std::string error_;
  size_t i_ = 0;
  ReadOptions out_;
};

}  // namespace

std::expected<ReadOptions, std::string> ReadOptionWords(const std::vector<ReadWord>& words,
                                                        size_t start,
                                                        const OptionGrammar& grammar) {
  return OptionReader(words, grammar).Read(start);
}

std::expected<ReadOptions, std::string> ReadExactOptions(const std::vector<ReadWord>& words,
                                                         size_t start, const OptionTables& tables,
                                                         OptionSyntax syntax) {
  return ReadOptionWords(words, start, OptionGrammar{tables, syntax, UnknownOptions::kRefused});
}

bool Has(const ReadOptions& found, std::string_view name) {
  return Find(found, name) != nullptr;
}

bool HasLetter(const ReadOptions& found, char letter) {
  return std::any_of(found.options.begin(), found.options.end(), [&](const FoundOption& o) {
    return (o.known != nullptr && o.known->letter == letter) ||
           (o.known == nullptr && o.name.size() == 1 && o.name[0] == letter &&
            !std::string_view(o.name).empty());
  });
}

const FoundOption* Find(const ReadOptions& found, std::string_view name) {
  auto it = std::find_if(found.options.begin(), found.options.end(),
                         [&](const FoundOption& o) { return o.name == name; });
  return it == found.options.end() ? nullptr : &*it;
}

}  // namespace dozurazi::policy
