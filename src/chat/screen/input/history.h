#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dozurazi::chat {

// Submitted inputs of this session, walked with Up and Down; the unsent
// input is kept aside while the walk is on and handed back when it ends.
class CommandHistory {
 public:
  CommandHistory() = default;

  void Add(std::string_view entry);
  void Reset();
  void SetCurrent(std::string_view text);
  std::pair<std::string, bool> Previous();
  std::pair<std::string, bool> Next();
  bool IsNavigating() const;

  const std::vector<std::string>& Entries() const { return history_; }

 private:
  int64_t size() const { return static_cast<int64_t>(history_.size()); }

  std::vector<std::string> history_;
  int64_t index_ = -1;  // not 0: nothing was added yet
  int64_t max_size_ = 50;
  std::string current_;
};

}  // namespace dozurazi::chat
