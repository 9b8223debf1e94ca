#include "policy/programs/args.h"

#include <algorithm>

namespace dozurazi::policy {
namespace {

bool LongTakesValue(std::string_view name, const OptionGrammar& g) {
  return std::any_of(g.long_with_value.begin(), g.long_with_value.end(), [&](auto v) {
    return v == name || (g.abbreviations && !name.empty() && v.starts_with(name));
  });
}

// A following word that looks like an option is read as one, never swallowed
// as a value: a misjudged grammar then shows the option instead of hiding it.
bool TakesNext(const std::vector<ReadWord>& words, size_t i) {
  return i + 1 < words.size() && !(words[i + 1].text.size() > 1 && words[i + 1].text[0] == '-');
}

}  // namespace

ParsedArgs ParseArgs(const std::vector<ReadWord>& words, size_t start, const OptionGrammar& g) {
  ParsedArgs out;
  bool options_ended = false;
  for (size_t i = start; i < words.size(); ++i) {
    std::string_view w = words[i].text;
    if (options_ended || w.size() < 2 || w[0] != '-') {
      out.operands.push_back(i);
      continue;
    }
    if (w == "--") {
      options_ended = true;
      continue;
    }
    bool is_long = w.starts_with("--") || g.go_flags;
    if (is_long) {
      std::string_view body = w.substr(w.starts_with("--") ? 2 : 1);
      ParsedOption opt{std::string(body.substr(0, body.find('='))), true, false, "", i};
      if (auto eq = body.find('='); eq != std::string_view::npos) {
        opt.has_value = true;
        opt.value = std::string(body.substr(eq + 1));
      } else if (LongTakesValue(opt.name, g) && TakesNext(words, i)) {
        opt.has_value = true;
        opt.value = words[++i].text;
      }
      out.options.push_back(std::move(opt));
      continue;
    }
    for (size_t j = 1; j < w.size(); ++j) {
      char c = w[j];
      ParsedOption opt{std::string(1, c), false, false, "", i};
      bool takes = g.short_with_value.find(c) != std::string_view::npos;
      bool attached = g.short_attached_value.find(c) != std::string_view::npos;
      if (takes || attached) {
        if (j + 1 < w.size()) {
          opt.has_value = true;
          opt.value = std::string(w.substr(j + 1));
        } else if (takes && TakesNext(words, i)) {
          opt.has_value = true;
          opt.value = words[++i].text;
        }
        out.options.push_back(std::move(opt));
        break;
      }
      out.options.push_back(std::move(opt));
    }
  }
  return out;
}

bool HasOption(const ParsedArgs& args, std::string_view long_name, char letter, bool abbreviations,
               const std::vector<std::string_view>& exact_ok) {
  for (const auto& o : args.options) {
    if (!o.is_long) {
      if (letter != '\0' && o.name.size() == 1 && o.name[0] == letter) return true;
      continue;
    }
    if (long_name.empty()) continue;
    if (o.name == long_name) return true;
    if (abbreviations && !o.name.empty() && long_name.starts_with(o.name) &&
        std::find(exact_ok.begin(), exact_ok.end(), o.name) == exact_ok.end()) {
      return true;
    }
  }
  return false;
}

}  // namespace dozurazi::policy
