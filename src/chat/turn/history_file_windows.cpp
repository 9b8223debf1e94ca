// Windows-only: the thread history file under LockFileEx.
//
// Windows locks are mandatory and cover byte ranges: a shared lock over the
// records would stop every process, the holder included, from appending. The
// lock therefore covers one byte far past any record, which no read or write
// touches, and serves only as the meeting point flock is on Linux.
//
// A file that another process has open cannot be renamed over (unless every
// process opened it to allow that and the system supports it), so a trim
// rewrites the file in place instead, under the exclusive lock that keeps
// every reader and appender out meanwhile. Were the process to die half way,
// the merge reads what is left: whole records, at worst one cut, and each
// thread once.
//
// A new file is made owner-only, in the owner-only folder MakeDirs makes; an
// existing file's permissions are left as they are (Linux takes group and
// other bits away: a DACL has no such simple subset to take).

#include <windows.h>

#include <algorithm>
#include <optional>

#include "chat/turn/history_file.h"
#include "core/file_names_windows.h"
#include "core/owner_only_acl_windows.h"
#include "core/unique_handle_windows.h"
#include "core/wide_text.h"

namespace dozurazi::chat::history_file {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// 2^62: beyond any file this history could be.
constexpr DWORD kLockOffsetHigh = 0x40000000;

core::Error SystemError(const std::string& what, const std::string& path) {
  return core::Error(what + " " + path + ": " + core::SystemErrorText(GetLastError()));
}

OVERLAPPED LockPlace() {
  OVERLAPPED place{};
  place.Offset = 0;
  place.OffsetHigh = kLockOffsetHigh;
  return place;
}

// The file's identity: a trim by another version of this program (or
// anything else) may still have put a new file in the old one's place.
bool SameFile(HANDLE open, const std::wstring& path) {
  core::UniqueHandle now(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION a{};
  BY_HANDLE_FILE_INFORMATION b{};
  if (!now || !GetFileInformationByHandle(open, &a) || !GetFileInformationByHandle(now.get(), &b)) {
    return false;
  }
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

core::Status CheckRegular(HANDLE file, const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    return core::Fail("refusing " + path + ": not a regular file");
  }
  if (!GetFileInformationByHandle(file, &info)) return core::Fail(SystemError("checking", path));
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return core::Fail("refusing " + path + ": not a regular file");
  }
  return {};
}

}  // namespace

struct LockedFile::System {
  std::string path;
  core::UniqueHandle file;
  bool locked = false;
};

LockedFile::LockedFile(std::unique_ptr<System> system) : system_(std::move(system)) {}
LockedFile::LockedFile(LockedFile&&) noexcept = default;
LockedFile& LockedFile::operator=(LockedFile&&) noexcept = default;
LockedFile::~LockedFile() {
  if (system_ && system_->locked) Unlock();
}

core::Result<LockedFile> LockedFile::Open(const std::string& path, Use use) {
  const std::wstring wide = core::Widen(path);
  if (core::DeviceName(wide)) return core::Fail("refusing " + path + ": not a regular file");
  // Append-only access: each write lands at the end as one piece, as
  // O_APPEND does (a handle with FILE_WRITE_DATA could write anywhere).
  DWORD access = GENERIC_READ;
  if (use == Use::kAppend) access = FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
  if (use == Use::kRewrite) access = GENERIC_READ | GENERIC_WRITE;
  std::optional<core::OwnerOnlySecurity> owner_only;
  SECURITY_ATTRIBUTES* security = nullptr;
  if (use == Use::kAppend) {
    // Used only when the file is made: it tells what the user asked about.
    auto made = core::OwnerOnlySecurity::Make(core::OwnerOnlySecurity::Kind::kFile);
    if (!made) return core::Fail(core::Wrap("opening " + path, made.error()));
    owner_only.emplace(std::move(*made));
    security = owner_only->Attributes();
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    core::UniqueHandle file(CreateFileW(wide.c_str(), access, kShareAll, security,
                                        use == Use::kAppend ? OPEN_ALWAYS : OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return core::Fail(SystemError("opening", path));
    if (auto regular = CheckRegular(file.get(), path); !regular) return core::Fail(regular.error());
    OVERLAPPED place = LockPlace();
    // Appenders take the lock exclusively too: an append-only handle writes
    // at the end in one piece on NTFS, but not on every file system (network
    // shares, Wine's), and a turn's one record waits for nobody long.
    const DWORD flags = use == Use::kRead ? 0 : LOCKFILE_EXCLUSIVE_LOCK;
    if (!LockFileEx(file.get(), flags, 0, 1, 0, &place)) {
      return core::Fail(SystemError("locking", path));
    }
    if (SameFile(file.get(), wide)) {
      return LockedFile(std::make_unique<System>(System{path, std::move(file), true}));
    }
    OVERLAPPED unlock = LockPlace();
    UnlockFileEx(file.get(), 0, 1, 0, &unlock);
  }
  return core::Fail("opening " + path + ": it keeps being replaced");
}

core::Status LockedFile::Append(std::string_view bytes) {
  DWORD written = 0;
  if (!WriteFile(system_->file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                 nullptr) ||
      written != bytes.size()) {
    return core::Fail(SystemError("writing", system_->path));
  }
  return {};
}

core::Result<std::uint64_t> LockedFile::Size() const {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(system_->file.get(), &size)) {
    return core::Fail(SystemError("reading", system_->path));
  }
  return static_cast<std::uint64_t>(size.QuadPart);
}

core::Result<std::string> LockedFile::ReadAt(std::uint64_t offset, size_t size) const {
  std::string text(size, '\0');
  size_t got = 0;
  while (got < text.size()) {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>((offset + got) & 0xFFFFFFFFu);
    at.OffsetHigh = static_cast<DWORD>((offset + got) >> 32);
    DWORD n = 0;
    DWORD want = static_cast<DWORD>(std::min<size_t>(text.size() - got, 1u << 30));
    if (!ReadFile(system_->file.get(), text.data() + got, want, &n, &at)) {
      if (GetLastError() == ERROR_HANDLE_EOF) break;
      return core::Fail(SystemError("reading", system_->path));
    }
    if (n == 0) break;
    got += n;
  }
  text.resize(got);
  return text;
}

void LockedFile::Unlock() {
  OVERLAPPED place = LockPlace();
  UnlockFileEx(system_->file.get(), 0, 1, 0, &place);
  system_->locked = false;
}

core::Status LockedFile::Replace(std::string_view contents) {
  HANDLE file = system_->file.get();
  // Written over the old records first and cut after, so that a write cut
  // short leaves old records behind rather than none.
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN)) {
    return core::Fail(SystemError("rewriting", system_->path));
  }
  while (!contents.empty()) {
    DWORD written = 0;
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(contents.size(), 1u << 30));
    if (!WriteFile(file, contents.data(), chunk, &written, nullptr) || written == 0) {
      return core::Fail(SystemError("rewriting", system_->path));
    }
    contents.remove_prefix(written);
  }
  if (!SetEndOfFile(file) || !FlushFileBuffers(file)) {
    return core::Fail(SystemError("rewriting", system_->path));
  }
  return {};
}

}  // namespace dozurazi::chat::history_file
