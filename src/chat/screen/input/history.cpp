#include "chat/screen/input/history.h"

namespace dozurazi::chat {

void CommandHistory::Add(std::string_view entry) {
  if (entry.empty()) return;
  if (history_.empty() || history_.back() != entry) {
    history_.emplace_back(entry);
    if (size() > max_size_) {
      history_.erase(history_.begin(), history_.begin() + (size() - max_size_));
    }
  }
  // A repeat of the newest entry is not stored again but still ends a walk.
  Reset();
}

void CommandHistory::Reset() {
  index_ = size();
  current_.clear();
}

void CommandHistory::SetCurrent(std::string_view text) {
  if (index_ == size()) current_ = text;
}

std::pair<std::string, bool> CommandHistory::Previous() {
  if (history_.empty() || index_ < 0) return {"", false};
  if (index_ > 0) --index_;
  return {history_[static_cast<size_t>(index_)], true};
}

std::pair<std::string, bool> CommandHistory::Next() {
  if (history_.empty()) return {current_, true};
  if (index_ < size() - 1) {
    // index may stand at -1 only with an empty list, handled above.
    ++index_;
    return {history_[static_cast<size_t>(index_)], true};
  }
  if (index_ == size() - 1) index_ = size();
  return {current_, true};
}

bool CommandHistory::IsNavigating() const {
  return index_ < size();
}

}  // namespace dozurazi::chat
