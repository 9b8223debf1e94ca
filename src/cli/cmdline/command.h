#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/cmdline/invocation.h"
#include "core/error.h"

namespace dozurazi::cli {

// One declared option. Every option of this tree takes one text value except
// the switches (help, version), which take none.
struct Flag {
  std::string name;
  char shorthand = 0;
  std::string help;
  std::string Options::*target = nullptr;  // null for a switch
  bool Options::*switch_target = nullptr;  // null for the help switch

  bool TakesValue() const { return target != nullptr; }
};

using Handler = std::function<core::Status(const Invocation&)>;

// A node of the command tree. Children are owned; each knows its parent so
// help can show the full command path and the inherited options.
class Command {
 public:
  Command(std::string use, std::string short_text, std::string long_text = "");

  Command& Add(std::unique_ptr<Command> child);
  void AddFlag(Flag flag) { flags_.push_back(std::move(flag)); }
  void AddPersistentFlag(Flag flag) { persistent_flags_.push_back(std::move(flag)); }
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  // Built-ins that never read settings (help, completion) skip the start-up hook.
  void SetSkipsStartUpHook() { skips_start_up_hook_ = true; }

  std::string_view Name() const;
  std::string Path() const;
  const std::string& Use() const { return use_; }
  const std::string& ShortText() const { return short_text_; }
  const std::string& LongText() const { return long_text_; }
  const Command* Parent() const { return parent_; }
  const Command& Root() const;
  const std::vector<std::unique_ptr<Command>>& Children() const { return children_; }
  const Command* FindChild(std::string_view name) const;
  bool Runnable() const { return static_cast<bool>(handler_); }
  const Handler& GetHandler() const { return handler_; }
  bool SkipsStartUpHook() const { return skips_start_up_hook_; }

  // Own options: local, persistent and the help switch, sorted by name.
  std::vector<Flag> LocalFlags() const;
  // Persistent options of the ancestors, sorted by name.
  std::vector<Flag> InheritedFlags() const;
  // Every option the command accepts on its command line.
  std::vector<Flag> AllFlags() const;

 private:
  std::string use_;
  std::string short_text_;
  std::string long_text_;
  std::vector<Flag> flags_;
  std::vector<Flag> persistent_flags_;
  Handler handler_;
  bool skips_start_up_hook_ = false;
  Command* parent_ = nullptr;
  std::vector<std::unique_ptr<Command>> children_;
};

// Looks a declared option up by its long name or its one-letter shorthand.
const Flag* FindFlag(const std::vector<Flag>& flags, std::string_view name);
const Flag* FindShorthand(const std::vector<Flag>& flags, char shorthand);

}  // namespace dozurazi::cli
