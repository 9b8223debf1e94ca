#pragma once

// The system calls under file_io.h, one file per platform
// (file_io_posix.cpp, file_io_windows.cpp); the limits and the texts the user
// reads are the same everywhere and live in file_io.cpp.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/error.h"

namespace dozurazi::config::file_io_detail {

struct FileFacts {
  enum class Kind { kRegular, kNullDevice, kOther };
  Kind kind = Kind::kOther;
  unsigned long long size = 0;  // of a regular file
};

// A file open for reading. Opening never waits: a FIFO is opened without
// waiting for a writer, and a Windows device other than NUL is not opened at
// all (its kind is known from its name).
class InputFile {
 public:
  // Errors read "open PATH: why"; a missing file is of kind kNotFound.
  static core::Result<InputFile> Open(const std::string& path);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile() { Close(); }

  // What the open file is; errors read "stat PATH: why".
  core::Result<FileFacts> Facts() const;
  // Up to `size` bytes, 0 at the end; errors read "read PATH: why".
  core::Result<size_t> Read(char* buffer, size_t size);

 private:
  InputFile(std::string path, std::intptr_t handle, std::optional<FileFacts> known)
      : path_(std::move(path)), handle_(handle), known_(known) {}
  // Closes the handle, if there is one, and leaves none: the platform's part
  // of the moves and the destructor, which file_io.cpp keeps once.
  void Close() noexcept;

  std::string path_;
  // The descriptor on Linux, the HANDLE on Windows; -1 for none.
  std::intptr_t handle_ = -1;
  // Facts known without a handle.
  std::optional<FileFacts> known_;
};

// What is at `path`, following symbolic links, or nothing when that cannot be
// told (as when stat fails).
std::optional<FileFacts> FactsOfPath(const std::string& path);

}  // namespace dozurazi::config::file_io_detail
