#include "cli/cmdline/parser.h"

#include <set>
#include <string_view>

namespace dozurazi::cli {
namespace {

struct FoundCommand {
  const Command* command;
  std::set<size_t> name_positions;  // tokens that named the sub-commands
};

// Whether the option token at `arg` swallows the next token as its value.
// Unknown options are assumed to take one, so a value never passes for a
// sub-command name; the second pass reports them anyway.
bool ConsumesNextToken(const Command& command, std::string_view arg) {
  std::vector<Flag> flags = command.AllFlags();
  if (arg.starts_with("--")) {
    if (arg.find('=') != std::string_view::npos) return false;
    const Flag* flag = FindFlag(flags, arg.substr(2));
    return flag == nullptr || flag->TakesValue();
  }
  if (arg.size() != 2) return false;  // "-pvalue" carries its value
  const Flag* flag = FindShorthand(flags, arg[1]);
  return flag == nullptr || flag->TakesValue();
}

FoundCommand FindCommand(const Command& root, const std::vector<std::string>& args) {
  FoundCommand found{&root, {}};
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (arg == "--") break;
    if (arg.size() > 1 && arg[0] == '-') {
      if (ConsumesNextToken(*found.command, arg)) ++i;
      continue;
    }
    const Command* child = found.command->FindChild(arg);
    if (child == nullptr) break;
    found.command = child;
    found.name_positions.insert(i);
  }
  return found;
}

std::optional<core::Error> SetBool(bool& target, std::string_view value, const Flag& flag) {
  if (value == "true" || value == "1" || value == "t" || value == "T" || value == "TRUE" ||
      value == "True") {
    target = true;
  } else if (value == "false" || value == "0" || value == "f" || value == "F" || value == "FALSE" ||
             value == "False") {
    target = false;
  } else {
    return core::Error("invalid argument \"" + std::string(value) + "\" for \"-" +
                       std::string(1, flag.shorthand) + ", --" + flag.name + "\" flag");
  }
  return std::nullopt;
}

// Where a switch records that it was given: its own option, else the help request.
bool& SwitchTarget(const Flag& flag, ParsedCommandLine& out) {
  return flag.switch_target != nullptr ? out.options.*(flag.switch_target) : out.help;
}

class TokenParser {
 public:
  TokenParser(const Command& command, const std::vector<std::string>& args,
              const std::set<size_t>& skip)
      : flags_(command.AllFlags()), args_(args), skip_(skip) {}

  void Run(ParsedCommandLine& out) {
    for (i_ = 0; i_ < args_.size() && !out.error; ++i_) {
      if (skip_.contains(i_)) continue;
      std::string_view arg = args_[i_];
      if (arg == "--") {
        for (++i_; i_ < args_.size(); ++i_) {
          if (!skip_.contains(i_)) out.words.push_back(args_[i_]);
        }
        break;
      }
      if (arg.starts_with("--")) {
        out.error = ParseLong(arg.substr(2), out);
      } else if (arg.size() > 1 && arg[0] == '-') {
        out.error = ParseShorthands(arg.substr(1), out);
      } else {
        out.words.push_back(std::string(arg));
      }
    }
  }

 private:
  // The token after the current one, when there is one, as an option value.
  std::optional<std::string> NextValue() {
    size_t next = i_ + 1;
    if (next >= args_.size()) return std::nullopt;
    i_ = next;
    return args_[next];
  }

  std::optional<core::Error> ParseLong(std::string_view body, ParsedCommandLine& out) {
    size_t eq = body.find('=');
    std::string_view name = body.substr(0, eq);
    const Flag* flag = FindFlag(flags_, name);
    if (flag == nullptr) return core::Error("unknown flag: --" + std::string(name));
    if (!flag->TakesValue()) {
      if (eq == std::string_view::npos) {
        SwitchTarget(*flag, out) = true;
        return std::nullopt;
      }
      return SetBool(SwitchTarget(*flag, out), body.substr(eq + 1), *flag);
    }
    if (eq != std::string_view::npos) {
      out.options.*(flag->target) = std::string(body.substr(eq + 1));
      return std::nullopt;
    }
    std::optional<std::string> value = NextValue();
    if (!value) return core::Error("flag needs an argument: --" + flag->name);
    out.options.*(flag->target) = std::move(*value);
    return std::nullopt;
  }

  // "-h", "-pvalue", "-p=value", "-p value", and clusters such as "-hp value".
  std::optional<core::Error> ParseShorthands(std::string_view cluster, ParsedCommandLine& out) {
    for (size_t k = 0; k < cluster.size(); ++k) {
      char c = cluster[k];
      const Flag* flag = FindShorthand(flags_, c);
      if (flag == nullptr) {
        return core::Error("unknown shorthand flag: '" + std::string(1, c) + "' in -" +
                           std::string(cluster));
      }
      std::string_view rest = cluster.substr(k + 1);
      if (!flag->TakesValue()) {
        if (rest.starts_with('=')) return SetBool(SwitchTarget(*flag, out), rest.substr(1), *flag);
        SwitchTarget(*flag, out) = true;
        continue;
      }
      if (rest.starts_with('=')) rest.remove_prefix(1);
      if (!rest.empty()) {
        out.options.*(flag->target) = std::string(rest);
        return std::nullopt;
      }
      std::optional<std::string> value = NextValue();
      if (!value) {
        return core::Error("flag needs an argument: '" + std::string(1, c) + "' in -" +
                           std::string(cluster));
      }
      out.options.*(flag->target) = std::move(*value);
      return std::nullopt;
    }
    return std::nullopt;
  }

  std::vector<Flag> flags_;
  const std::vector<std::string>& args_;
  const std::set<size_t>& skip_;
  size_t i_ = 0;
};

}  // namespace

ParsedCommandLine ParseCommandLine(const Command& root, const std::vector<std::string>& args) {
  FoundCommand found = FindCommand(root, args);
  ParsedCommandLine out;
  out.command = found.command;
  TokenParser(*found.command, args, found.name_positions).Run(out);
  return out;
}

}  // namespace dozurazi::cli
