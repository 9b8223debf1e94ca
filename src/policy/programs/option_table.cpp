#include "policy/programs/option_table.h"

#include <algorithm>

namespace dozurazi::policy {
namespace {

const OptionSpec* ByName(const OptionTables& tables, std::string_view name) {
  for (auto table : tables) {
    for (const auto& known : table) {
      if (!known.name.empty() && known.name == name) return &known;
    }
  }
  return nullptr;
}

const OptionSpec* ByLetter(const OptionTables& tables, char letter) {
  for (auto table : tables) {
    for (const auto& known : table) {
      if (known.letter == letter) return &known;
    }
  }
  return nullptr;
}

class OptionReader {
 public:
  OptionReader(const std::vector<ReadWord>& words, const OptionTables& tables, OptionSyntax syntax)
      : words_(words), tables_(tables), syntax_(syntax) {}

  std::expected<ReadOptions, std::string> Read(size_t start) {
    bool ended = false;
    for (i_ = start; i_ < words_.size(); ++i_) {
      std::string_view w = words_[i_].text;
      if (ended || w.size() < 2 || w[0] != '-') {
        out_.operands.push_back(i_);
        // Go's flag package stops at the first operand: what follows is operands.
        if (syntax_ == OptionSyntax::kGoFlag) ended = true;
        continue;
      }
      if (w == "--") {
        ended = true;
        continue;
      }
      bool is_long = w.starts_with("--") || syntax_ == OptionSyntax::kGoFlag;
      bool ok = is_long ? Long(w.substr(w.starts_with("--") ? 2 : 1)) : Letters(w.substr(1));
      if (!ok) return std::unexpected(std::move(error_));
    }
    return std::move(out_);
  }

 private:
  bool Long(std::string_view body) {
    size_t eq = body.find('=');
    const OptionSpec* known = ByName(tables_, body.substr(0, eq));
    if (known == nullptr) return Fail(words_[i_].text.substr(0, words_[i_].text.find('=')));
    FoundOption found{known, "", false, i_};
    if (eq != std::string_view::npos) {
      found.has_value = true;
      found.value = std::string(body.substr(eq + 1));
    } else if (known->value == OptionValue::kRequired) {
      if (!TakeNext(found)) return false;
    }
    out_.options.push_back(std::move(found));
    return true;
  }

  // "-abc" is -a -b -c; a letter that takes a value takes the rest of the
  // word ("-nprod", "-n=prod") or, when nothing is left, the next word.
  bool Letters(std::string_view letters) {
    for (size_t j = 0; j < letters.size(); ++j) {
      const OptionSpec* known = ByLetter(tables_, letters[j]);
      if (known == nullptr) return Fail("-" + std::string(1, letters[j]));
      FoundOption found{known, "", false, i_};
      std::string_view rest = letters.substr(j + 1);
      bool takes_rest = known->value != OptionValue::kNone || rest.starts_with('=');
      if (takes_rest && !rest.empty()) {
        found.has_value = true;
        found.value = std::string(rest.starts_with('=') ? rest.substr(1) : rest);
        out_.options.push_back(std::move(found));
        return true;
      }
      if (known->value == OptionValue::kRequired && !TakeNext(found)) return false;
      out_.options.push_back(std::move(found));
    }
    return true;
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
    if (next.size() > 1 && next[0] == '-') {
      error_ = "the value '" + std::string(next) + "' of '" + words_[i_].text +
               "' looks like an option (attach it with '=')";
      return false;
    }
    found.has_value = true;
    found.value = words_[++i_].text;
    return true;
  }

  bool Fail(std::string_view option) {
    error_ = "the option '" + std::string(option) + "' is not allowed";
    return false;
  }

  const std::vector<ReadWord>& words_;
  const OptionTables& tables_;
  std::string error_;
  OptionSyntax syntax_;
  size_t i_ = 0;
  ReadOptions out_;
};

}  // namespace

std::expected<ReadOptions, std::string> ReadExactOptions(const std::vector<ReadWord>& words,
                                                         size_t start, const OptionTables& tables,
                                                         OptionSyntax syntax) {
  return OptionReader(words, tables, syntax).Read(start);
}

bool Has(const ReadOptions& found, std::string_view name) {
  return Find(found, name) != nullptr;
}

const FoundOption* Find(const ReadOptions& found, std::string_view name) {
  auto it = std::find_if(found.options.begin(), found.options.end(),
                         [&](const FoundOption& o) { return o.known->name == name; });
  return it == found.options.end() ? nullptr : &*it;
}

}  // namespace dozurazi::policy
