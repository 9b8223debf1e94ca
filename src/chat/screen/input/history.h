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

  const std::vector<std::string>& Entries() const { return history; }

 private:
  int64_t size() const { return static_cast<int64_t>(history.size()); }

  std::vector<std::string> history;
  int64_t index = -1;  // not 0: nothing was added yet
  int64_t maxSize = 50;
  std::string current;
};

}  // namespace dozurazi::chat
