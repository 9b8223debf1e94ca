#pragma once

// The thread history file's system calls, one file per platform
// (history_file_posix.cpp, history_file_windows.cpp): opening it under the
// lock every process that shares it takes, appending a record, reading, and
// replacing what it holds. thread_history.cpp keeps the rules.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/error.h"

namespace dozurazi::chat::history_file {

enum class Use {
  kAppend,   // created owner-only when missing; a shared lock (exclusive on Windows)
  kRead,     // a shared lock
  kRewrite,  // an exclusive lock, for Replace
};

class LockedFile {
 public:
  // Opens the file at `path` for `use`, refuses what is not a regular file
  // and takes the lock, opening again when a trim replaced the file while
  // this process waited for the lock. Errors name the path.
  static core::Result<LockedFile> Open(const std::string& path, Use use);

  LockedFile(LockedFile&&) noexcept;
  LockedFile& operator=(LockedFile&&) noexcept;
  ~LockedFile();

  // `bytes` in one write at the end: records that concurrent processes
  // append never interleave.
  core::Status Append(std::string_view bytes);
  core::Result<std::uint64_t> Size() const;
  // Up to `size` bytes from `offset`, fewer at the end of the file.
  core::Result<std::string> ReadAt(std::uint64_t offset, size_t size) const;
  // Lets the other processes in while this one is still open.
  void Unlock();
  // What the file holds, replaced whole (kRewrite): nobody sees a part of it.
  core::Status Replace(std::string_view contents);

 private:
  struct System;
  explicit LockedFile(std::unique_ptr<System> system);

  std::unique_ptr<System> system_;
};

// The last `bytes` of the file, from the first whole line among them: what
// a trim keeps or a listing reads.
core::Result<std::string> ReadTail(const LockedFile& file, size_t bytes);

}  // namespace dozurazi::chat::history_file
