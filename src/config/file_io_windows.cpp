// Windows-only: the system calls under file_io.h.

#include <windows.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "config/file_io.h"
#include "config/file_io_system.h"
#include "core/file_names_windows.h"
#include "core/owner_only_acl_windows.h"
#include "core/wide_text.h"

namespace dozurazi::config {
namespace {

using file_io_detail::FileFacts;

// Others may read, write, rename or delete the file while it is open here,
// as on Linux: an atomic write's rename over it must not fail because this
// process is reading it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

core::Error SystemError(std::string_view op, const std::string& path, DWORD error) {
  return core::Error(
      std::string(op) + " " + path + ": " + core::SystemErrorText(error),
      core::IsMissingFileError(error) ? core::ErrorKind::kNotFound : core::ErrorKind::kOther);
}

// Folders too (backup semantics), so that one is refused as "not a regular
// file" like on Linux rather than failing to open.
HANDLE OpenExisting(const std::wstring& path, DWORD access) {
  return CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::optional<FileFacts> DeviceFacts(const std::wstring& path) {
  std::optional<std::wstring> device = core::DeviceName(path);
  if (!device) return std::nullopt;
  // `--config NUL` says "no settings", as /dev/null does on Linux.
  if (core::IsNullDeviceName(*device)) return FileFacts{.kind = FileFacts::Kind::kNullDevice};
  return FileFacts{.kind = FileFacts::Kind::kOther};
}

std::optional<FileFacts> FactsOfHandle(HANDLE file) {
  // Pipes and character devices opened by a name that is not a device's.
  if (GetFileType(file) != FILE_TYPE_DISK) return FileFacts{.kind = FileFacts::Kind::kOther};
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return FileFacts{.kind = FileFacts::Kind::kOther};
  }
  return FileFacts{
      .kind = FileFacts::Kind::kRegular,
      .size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow};
}

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

bool IsDirectory(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// How much of `path` names a root that cannot be made: "C:\", "\",
// "\\server\share\", "\\?\C:\"; nothing for a relative path.
size_t RootLength(const std::string& path) {
  size_t start = 0;
  if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\")) {
    start = 4;
    if (path.compare(4, 4, "UNC\\") == 0) {
      start = 8;
    } else if (path.size() >= 6 && path[5] == ':') {
      return path.size() >= 7 && IsSeparator(path[6]) ? 7 : 6;
    } else {
      return start;
    }
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    start = 2;
  } else if (path.size() >= 2 && path[1] == ':') {
    return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  } else {
    return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
  }
  // A server and its share.
  size_t server_end = path.find_first_of("\\/", start);
  if (server_end == std::string::npos) return path.size();
  size_t share_end = path.find_first_of("\\/", server_end + 1);
  return share_end == std::string::npos ? path.size() : share_end + 1;
}

}  // namespace

namespace file_io_detail {

core::Result<InputFile> InputFile::Open(const std::string& path) {
  std::wstring wide = core::Widen(path);
  // A device is never opened: opening one can wait on hardware or connect
  // to a pipe's server.
  if (std::optional<FileFacts> device = DeviceFacts(wide)) return InputFile(path, -1, device);
  HANDLE file = OpenExisting(wide, GENERIC_READ);
  if (file == INVALID_HANDLE_VALUE) return core::Fail(SystemError("open", path, GetLastError()));
  return InputFile(path, reinterpret_cast<std::intptr_t>(file), std::nullopt);
}

void InputFile::Close() noexcept {
  if (handle_ != -1) CloseHandle(AsHandle(std::exchange(handle_, -1)));
}

core::Result<FileFacts> InputFile::Facts() const {
  if (known_) return *known_;
  std::optional<FileFacts> facts = FactsOfHandle(AsHandle(handle_));
  if (!facts) return core::Fail(SystemError("stat", path_, GetLastError()));
  return *facts;
}

core::Result<size_t> InputFile::Read(char* buffer, size_t size) {
  if (handle_ == -1) return size_t{0};  // the null device
  DWORD got = 0;
  DWORD want = static_cast<DWORD>(std::min<size_t>(size, 1u << 30));
  if (!ReadFile(AsHandle(handle_), buffer, want, &got, nullptr)) {
    DWORD error = GetLastError();
    if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) return size_t{0};
    return core::Fail(SystemError("read", path_, error));
  }
  return static_cast<size_t>(got);
}

std::optional<FileFacts> FactsOfPath(const std::string& path) {
  std::wstring wide = core::Widen(path);
  if (std::optional<FileFacts> device = DeviceFacts(wide)) return device;
  HANDLE file = OpenExisting(wide, FILE_READ_ATTRIBUTES);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<FileFacts> facts = FactsOfHandle(file);
  CloseHandle(file);
  return facts;
}

}  // namespace file_io_detail

bool PathExists(const std::string& path) {
  std::wstring wide = core::Widen(path);
  if (core::DeviceName(wide)) return true;
  HANDLE file = OpenExisting(wide, FILE_READ_ATTRIBUTES);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return true;
  }
  if (core::IsMissingFileError(GetLastError())) return false;
  // There but not to be opened (another process holds it without sharing):
  // stat would still see it.
  return GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool PathPresent(const std::string& path) {
  // Of a symbolic link, the attributes of the link itself.
  return GetFileAttributesW(core::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Windows links in the configuration folder are rare and need rights most
// users lack: a link there is removed itself.
std::optional<std::string> LinkTarget(const std::string&) {
  return std::nullopt;
}

core::Status RemoveFile(const std::string& path) {
  std::wstring wide = core::Widen(path);
  if (DeleteFileW(wide.c_str())) return {};
  DWORD error = GetLastError();
  // remove(3) takes an empty folder too.
  if (IsDirectory(wide) && RemoveDirectoryW(wide.c_str())) return {};
  return core::Fail("remove " + path + ": " + core::SystemErrorText(error));
}

core::Status MakeDirs(const std::string& path, unsigned mode) {
  if (IsDirectory(core::Widen(path))) return {};
  std::optional<core::OwnerOnlySecurity> owner_only;
  SECURITY_ATTRIBUTES* security = nullptr;
  if ((mode & 077) == 0) {
    auto made = core::OwnerOnlySecurity::Make(core::OwnerOnlySecurity::Kind::kFolder);
    if (!made) return core::Fail(core::Wrap("mkdir " + path, made.error()));
    owner_only.emplace(std::move(*made));
    security = owner_only->Attributes();
  }
  // Create each missing component from the top down, each with `mode`.
  const size_t root = RootLength(path);
  for (size_t pos = root + 1; pos <= path.size(); ++pos) {
    if (pos != path.size() && !IsSeparator(path[pos])) continue;
    if (IsSeparator(path[pos - 1])) continue;  // "a\\b": one folder, not two
    std::string prefix = path.substr(0, pos);
    std::wstring wide = core::Widen(prefix);
    if (CreateDirectoryW(wide.c_str(), security)) continue;
    DWORD error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS && IsDirectory(wide)) continue;
    if (error == ERROR_ALREADY_EXISTS) return core::Fail("mkdir " + prefix + ": not a folder");
    return core::Fail(SystemError("mkdir", prefix, error));
  }
  return {};
}

}  // namespace dozurazi::config
