#include "config/file_io.h"

#include <utility>

#include "config/file_io_system.h"

namespace dozurazi::config {
namespace {

using file_io_detail::FileFacts;

std::string TooLarge(const std::string& path) {
  return path + ": larger than " + std::to_string(kMaxReadFileBytes) + " bytes";
}

// What is wrong with reading a file of this kind and size, or nothing.
std::optional<std::string> Unreadable(const std::string& path, const FileFacts& facts) {
  switch (facts.kind) {
    case FileFacts::Kind::kRegular:
      if (facts.size > kMaxReadFileBytes) return TooLarge(path);
      return std::nullopt;
    case FileFacts::Kind::kNullDevice:
      return std::nullopt;
    case FileFacts::Kind::kOther:
      break;
  }
  return path + ": not a regular file";
}

}  // namespace

namespace file_io_detail {

InputFile::InputFile(InputFile&& other) noexcept
    : path_(std::move(other.path_)),
      handle_(std::exchange(other.handle_, -1)),
      known_(other.known_) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    Close();
    path_ = std::move(other.path_);
    handle_ = std::exchange(other.handle_, -1);
    known_ = other.known_;
  }
  return *this;
}

}  // namespace file_io_detail

core::Result<std::string> ReadWholeFile(const std::string& path) {
  auto file = file_io_detail::InputFile::Open(path);
  if (!file) return core::Fail(file.error());
  auto facts = file->Facts();
  if (!facts) return core::Fail(facts.error());
  // A FIFO or a device is refused before any read.
  if (auto problem = Unreadable(path, *facts)) return core::Fail(*problem);
  std::string data;
  char buf[8192];
  for (;;) {
    auto n = file->Read(buf, sizeof buf);
    if (!n) return core::Fail(n.error());
    if (*n == 0) break;
    // The size was checked, but a file can grow while it is read.
    if (data.size() + *n > kMaxReadFileBytes) return core::Fail(TooLarge(path));
    data.append(buf, *n);
  }
  return data;
}

core::Status CheckReadableFile(const std::string& path) {
  std::optional<FileFacts> facts = file_io_detail::FactsOfPath(path);
  if (!facts) return {};
  if (auto problem = Unreadable(path, *facts)) return core::Fail(*problem);
  return {};
}

}  // namespace dozurazi::config
