#include "cli/cmdline/command.h"

#include <algorithm>

namespace dozurazi::cli {
namespace {

void SortByName(std::vector<Flag>& flags) {
  std::ranges::sort(flags, {}, &Flag::name);
}

}  // namespace

Command::Command(std::string use, std::string short_text, std::string long_text)
    : use_(std::move(use)), short_text_(std::move(short_text)), long_text_(std::move(long_text)) {}

Command& Command::Add(std::unique_ptr<Command> child) {
  child->parent_ = this;
  children_.push_back(std::move(child));
  return *children_.back();
}

std::string_view Command::Name() const {
  std::string_view use = use_;
  return use.substr(0, use.find(' '));
}

std::string Command::Path() const {
  if (parent_ == nullptr) return std::string(Name());
  return parent_->Path() + " " + std::string(Name());
}

const Command& Command::Root() const {
  const Command* command = this;
  while (command->parent_ != nullptr) command = command->parent_;
  return *command;
}

const Command* Command::FindChild(std::string_view name) const {
  for (const auto& child : children_) {
    if (child->Name() == name) return child.get();
  }
  return nullptr;
}

std::vector<Flag> Command::LocalFlags() const {
  std::vector<Flag> flags = flags_;
  flags.insert(flags.end(), persistent_flags_.begin(), persistent_flags_.end());
  flags.push_back(Flag{"help", 'h', "help for " + std::string(Name()), nullptr});
  SortByName(flags);
  return flags;
}

std::vector<Flag> Command::InheritedFlags() const {
  std::vector<Flag> flags;
  for (const Command* up = parent_; up != nullptr; up = up->parent_) {
    flags.insert(flags.end(), up->persistent_flags_.begin(), up->persistent_flags_.end());
  }
  SortByName(flags);
  return flags;
}

std::vector<Flag> Command::AllFlags() const {
  std::vector<Flag> flags = LocalFlags();
  std::vector<Flag> inherited = InheritedFlags();
  flags.insert(flags.end(), inherited.begin(), inherited.end());
  return flags;
}

const Flag* FindFlag(const std::vector<Flag>& flags, std::string_view name) {
  auto it = std::ranges::find(flags, name, &Flag::name);
  return it == flags.end() ? nullptr : &*it;
}

const Flag* FindShorthand(const std::vector<Flag>& flags, char shorthand) {
  if (shorthand == 0) return nullptr;
  auto it = std::ranges::find(flags, shorthand, &Flag::shorthand);
  return it == flags.end() ? nullptr : &*it;
}

}  // namespace dozurazi::cli
