#include "chat/turn/command_record_file.h"

#include <string_view>

#include "chat/turn/history_file.h"
#include "chat/turn/thread_history.h"
#include "config/file_io.h"
#include "config/history_setting.h"
#include "core/paths.h"

namespace dozurazi::chat {
namespace {

using history_file::LockedFile;
using history_file::Use;

std::string ParentDir(const std::string& path) {
  size_t slash = path.find_last_of(core::kPathSeparators);
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::vector<CommandRecord> DecodeLines(std::string_view text) {
  std::vector<CommandRecord> records;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (auto record = DecodeCommandRecord(line)) records.push_back(std::move(*record));
  }
  return records;
}

}  // namespace

core::Result<std::string> CommandRecordPath(const core::EnvMap& env) {
  auto threads = ThreadHistoryPath(env);
  if (!threads) return threads;
  return core::JoinPath(ParentDir(*threads), "commands.jsonl");
}

core::Status CommandRecordFile::Append(const CommandRecord& record) const {
  std::string line = EncodeCommandRecord(record);
  if (auto made = config::MakeDirs(ParentDir(path_), 0700); !made) return made;
  auto file = LockedFile::Open(path_, Use::kAppend);
  if (!file) return core::Fail(file.error());
  if (auto written = file->Append(line); !written) return written;
  auto size = file->Size();
  if (!size || *size <= kCommandRecordTrimBytes) return {};
  file->Unlock();
  return Trim();
}

core::Status CommandRecordFile::Trim() const {
  auto file = LockedFile::Open(path_, Use::kRewrite);
  if (!file) return core::Fail(file.error());
  auto size = file->Size();
  if (!size) return core::Fail(size.error());
  // Another process may have trimmed it while this one waited.
  if (*size <= kCommandRecordTrimBytes) return {};
  auto text = ReadTail(*file, kCommandRecordKeptBytes);
  if (!text) return core::Fail(text.error());
  std::string kept;
  kept.reserve(text->size());
  for (const CommandRecord& record : DecodeLines(*text)) kept += EncodeCommandRecord(record);
  return file->Replace(kept);
}

core::Result<std::vector<CommandRecord>> CommandRecordFile::Load() const {
  if (!config::PathExists(path_)) return std::vector<CommandRecord>{};
  auto file = LockedFile::Open(path_, Use::kRead);
  if (!file) return core::Fail(file.error());
  // Never more than a trim leaves plus what one more append may add.
  auto text = ReadTail(*file, kCommandRecordTrimBytes + kMaxCommandRecordBytes);
  if (!text) return core::Fail(text.error());
  return DecodeLines(*text);
}

CommandRecorder CommandRecorder::ForProcess() {
  if (!config::ThreadHistoryEnabled()) return {};
  auto path = CommandRecordPath(core::ProcessEnvironment());
  if (!path) return {};
  return CommandRecorder(CommandRecordFile(std::move(*path)));
}

core::Status CommandRecorder::Record(const CommandRecord& record) const {
  if (!history_) return {};
  return history_->Append(record);
}

}  // namespace dozurazi::chat
