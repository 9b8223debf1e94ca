#include "cli/cmdline/help.h"

#include <algorithm>

namespace dozurazi::cli {
namespace {

// Commands shorter than this still get their short text at the same column.
constexpr size_t kMinNamePadding = 11;

struct FlagUsage {
  std::string value_name;
  std::string help;
};

// A back-quoted phrase in the help text names the option's value; the
// back-quotes themselves are not shown.
FlagUsage UnquoteUsage(const Flag& flag) {
  FlagUsage usage{flag.TakesValue() ? "string" : "", flag.help};
  size_t open = flag.help.find('`');
  if (open == std::string::npos) return usage;
  size_t close = flag.help.find('`', open + 1);
  if (close == std::string::npos) return usage;
  usage.value_name = flag.help.substr(open + 1, close - open - 1);
  usage.help = flag.help.substr(0, open) + usage.value_name + flag.help.substr(close + 1);
  return usage;
}

std::string UseLine(const Command& command) {
  std::string line;
  if (command.Parent() != nullptr) line = command.Parent()->Path() + " ";
  line += command.Use();
  // Every command has at least the help switch.
  if (line.find("[flags]") == std::string::npos) line += " [flags]";
  return line;
}

// Sub-commands as shown in "Available Commands:", help included, sorted.
std::vector<const Command*> ListedChildren(const Command& command) {
  std::vector<const Command*> children;
  for (const auto& child : command.Children()) {
    if (child->Runnable() || !child->Children().empty() || child->Name() == "help") {
      children.push_back(child.get());
    }
  }
  std::ranges::sort(children, {}, [](const Command* c) { return c->Name(); });
  return children;
}

std::string RenderCommandLines(const std::vector<const Command*>& children) {
  size_t padding = kMinNamePadding;
  for (const Command* child : children) padding = std::max(padding, child->Name().size());
  std::string out;
  for (const Command* child : children) {
    std::string name(child->Name());
    name.resize(padding, ' ');
    out += "  " + name + " " + child->ShortText() + "\n";
  }
  return out;
}

std::string TrimTrailingSpace(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\n' || text.back() == '\t')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

std::string RenderFlagLines(const std::vector<Flag>& flags) {
  std::vector<std::pair<std::string, std::string>> rows;
  size_t width = 0;
  for (const Flag& flag : flags) {
    std::string left = flag.shorthand != 0
                           ? "  -" + std::string(1, flag.shorthand) + ", --" + flag.name
                           : "      --" + flag.name;
    FlagUsage usage = UnquoteUsage(flag);
    if (!usage.value_name.empty()) left += " " + usage.value_name;
    width = std::max(width, left.size());
    rows.emplace_back(std::move(left), std::move(usage.help));
  }
  std::string out;
  for (auto& [left, help] : rows) {
    left.resize(width, ' ');
    left += "   ";
    left += help;
    out += TrimTrailingSpace(std::move(left));
    out += '\n';
  }
  return out;
}

std::string RenderUsage(const Command& command) {
  bool has_children = !command.Children().empty();
  std::string out = "Usage:";
  if (command.Runnable()) out += "\n  " + UseLine(command);
  if (has_children) out += "\n  " + command.Path() + " [command]";
  if (has_children) {
    out += "\n\nAvailable Commands:\n" + RenderCommandLines(ListedChildren(command));
    out.pop_back();
  }
  out += "\n\nFlags:\n" + RenderFlagLines(command.LocalFlags());
  out.pop_back();
  std::vector<Flag> inherited = command.InheritedFlags();
  if (!inherited.empty()) {
    out += "\n\nGlobal Flags:\n" + RenderFlagLines(inherited);
    out.pop_back();
  }
  if (has_children) {
    out +=
        "\n\nUse \"" + command.Path() + " [command] --help\" for more information about a command.";
  }
  return out + "\n";
}

std::string RenderHelp(const Command& command) {
  const std::string& text = command.LongText().empty() ? command.ShortText() : command.LongText();
  return TrimTrailingSpace(text) + "\n\n" + RenderUsage(command);
}

}  // namespace dozurazi::cli
