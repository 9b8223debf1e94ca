#include "cli/cmdline/output.h"

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cli/cmdline/output_console.h"
#include "core/control_text.h"
#include "core/terminal.h"

namespace dozurazi::cli {
namespace {

// A handful of streams at most: the standard ones, and those tests pass in.
struct FailureTable {
  std::mutex mu;
  std::vector<std::pair<std::FILE*, int>> entries;
};

FailureTable& Failures() {
  static FailureTable table;
  return table;
}

void RecordFailure(std::FILE* stream, int error) {
  FailureTable& table = Failures();
  std::lock_guard lock(table.mu);
  for (const auto& entry : table.entries) {
    if (entry.first == stream) return;  // the first failure tells the cause
  }
  table.entries.emplace_back(stream, error != 0 ? error : EIO);
}

struct FilterSlot {
  std::mutex mu;
  std::shared_ptr<const OutputFilter> filter;
};

FilterSlot& Filter() {
  static FilterSlot slot;
  return slot;
}

std::shared_ptr<const OutputFilter> CurrentFilter() {
  FilterSlot& slot = Filter();
  std::lock_guard lock(slot.mu);
  return slot.filter;
}

bool IsTerminalStream(std::FILE* stream) {
  int fd = fileno(stream);
  return fd >= 0 && core::IsTerminal(fd);
}

}  // namespace

void SetOutputFilter(OutputFilter filter) {
  FilterSlot& slot = Filter();
  std::lock_guard lock(slot.mu);
  slot.filter = filter ? std::make_shared<const OutputFilter>(std::move(filter)) : nullptr;
}

bool WriteStyled(std::FILE* stream, std::string_view text) {
  if (text.empty()) return true;
  std::string filtered;
  if (auto filter = CurrentFilter()) {
    filtered = (*filter)(text);
    text = filtered;
  }
  if (std::optional<bool> written = WriteIfConsole(stream, text)) {
    if (!*written) RecordFailure(stream, EIO);
    return *written;
  }
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stream) == text.size()) return true;
  RecordFailure(stream, errno);
  return false;
}

bool Write(std::FILE* stream, std::string_view text) {
  if (text.empty()) return true;
  if (IsTerminalStream(stream)) {
    return WriteStyled(stream, core::NeutralizeControls(text, core::ControlChars::kReplace));
  }
  return WriteStyled(stream, text);
}

bool Flush(std::FILE* stream) {
  FlushConsole(stream);
  errno = 0;
  if (std::fflush(stream) == 0) return true;
  RecordFailure(stream, errno);
  return false;
}

int WriteFailure(std::FILE* stream) {
  FailureTable& table = Failures();
  std::lock_guard lock(table.mu);
  for (const auto& entry : table.entries) {
    if (entry.first == stream) return entry.second;
  }
  return 0;
}

void ForgetWriteFailure(std::FILE* stream) {
  FailureTable& table = Failures();
  std::lock_guard lock(table.mu);
  std::erase_if(table.entries, [stream](const auto& entry) { return entry.first == stream; });
}

}  // namespace dozurazi::cli
