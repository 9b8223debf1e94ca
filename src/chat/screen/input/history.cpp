#include "chat/screen/input/history.h"

namespace dozurazi::chat {

void CommandHistory::Add(std::string_view entry) {
  if (entry.empty()) return;
  if (history.empty() || history.back() != entry) {
    history.emplace_back(entry);
    if (size() > maxSize) {
      history.erase(history.begin(), history.begin() + (size() - maxSize));
    }
  }
  // A repeat of the newest entry is not stored again but still ends a walk.
  Reset();
}

void CommandHistory::Reset() {
  index = size();
  current.clear();
}

void CommandHistory::SetCurrent(std::string_view text) {
  if (index == size()) current = text;
}

std::pair<std::string, bool> CommandHistory::Previous() {
  if (history.empty() || index < 0) return {"", false};
  if (index > 0) --index;
  return {history[static_cast<size_t>(index)], true};
}

std::pair<std::string, bool> CommandHistory::Next() {
  if (history.empty()) return {current, true};
  if (index < size() - 1) {
    // index may stand at -1 only with an empty list, handled above.
    ++index;
    return {history[static_cast<size_t>(index)], true};
  }
  if (index == size() - 1) index = size();
  return {current, true};
}

bool CommandHistory::IsNavigating() const {
  return index < size();
}

}  // namespace dozurazi::chat
