#include "core/files/file_probe.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "core/files/file_stamp.h"
#include "core/wide_text.h"

// Every look at the disk goes through here, and nothing here touches a path
// that is not on a local drive: a network path makes Windows connect to the
// server and sign in with the user's credentials, and a device path opens
// the device. A symbolic link or junction on the way is read, not followed,
// until its target is known to be local too.
namespace dozurazi::core {
namespace {

constexpr int kMaxLinks = 8;

struct HandleCloser {
  void operator()(HANDLE h) const {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

UniqueHandle Own(HANDLE h) {
  return UniqueHandle(h == INVALID_HANDLE_VALUE ? nullptr : h);
}

// Errors that mean nothing is there (or can be, under that name).
bool IsAbsence(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_FILENAME_EXCED_RANGE:
      return true;
    default:
      return false;
  }
}

// The system's full path of `path`: drive-relative and relative paths
// resolved, separators made `\`, `.` and `..` folded.
std::wstring FullPath(const std::string& path) {
  std::wstring wide = core::Widen(path.empty() ? "." : path);
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  DWORD got = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (got == 0 || got >= size) return {};
  full.resize(got);
  while (full.size() > 3 && full.back() == L'\\') full.pop_back();
  return full;
}

bool IsDriveLetter(wchar_t c) {
  return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// `X:\...`, the only form this file opens.
bool IsDrivePath(std::wstring_view full) {
  return full.size() >= 3 && IsDriveLetter(full[0]) && full[1] == L':' && full[2] == L'\\';
}

enum class Reach { kLocal, kMissing, kForbidden };

// Whether the drive of a drive path is one of this machine's. A mapped
// network drive is a network path under a letter.
Reach DriveReach(std::wstring_view full) {
  const wchar_t root[] = {full[0], L':', L'\\', L'\0'};
  switch (GetDriveTypeW(root)) {
    case DRIVE_NO_ROOT_DIR:
      return Reach::kMissing;
    case DRIVE_REMOTE:
    case DRIVE_UNKNOWN:
      return Reach::kForbidden;
    default:
      return Reach::kLocal;
  }
}

// What CreateFileW is given: paths longer than the classic limit get the
// prefix that lifts it (the full path is already in its final form).
std::wstring OpenForm(const std::wstring& full) {
  if (full.size() < MAX_PATH - 12) return full;
  return L"\\\\?\\" + full;
}

// Opened to look at, never to read: a folder opens too, and a file kept in
// remote storage (a cloud placeholder) is not fetched for it.
constexpr DWORD kLookFlags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_NO_RECALL;

UniqueHandle OpenNoFollow(const std::wstring& full) {
  return Own(CreateFileW(OpenForm(full).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, kLookFlags | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// The reparse data of a link as the file system keeps it.
struct LinkData {
  ULONG tag;
  USHORT length;
  USHORT reserved;
  USHORT substitute_offset;
  USHORT substitute_length;
  USHORT print_offset;
  USHORT print_length;
};

enum class LinkKind { kNotALink, kLocalTarget, kForeign };

struct Link {
  LinkKind kind = LinkKind::kNotALink;
  std::wstring target;  // for kLocalTarget: the full path it leads to
};

// What the reparse point at `full` leads to: another local path (a symbolic
// link or a junction to a drive path), nothing to follow (a mounted volume,
// a cloud placeholder, data deduplication), or something that may not be
// followed at all (a network or device path, a link type not known here).
Link ReadLink(const std::wstring& full) {
  UniqueHandle h = OpenNoFollow(full);
  if (!h) return {LinkKind::kForeign, {}};
  std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!DeviceIoControl(h.get(), FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                       static_cast<DWORD>(buffer.size()), &got, nullptr)) {
    // Wine marks a linked folder as a reparse point but keeps no reparse data:
    // it follows the link itself, inside this machine's file system.
    return {GetLastError() == ERROR_NOT_A_REPARSE_POINT ? LinkKind::kNotALink : LinkKind::kForeign,
            {}};
  }
  if (got < sizeof(LinkData)) return {LinkKind::kForeign, {}};
  LinkData head{};
  std::memcpy(&head, buffer.data(), sizeof head);
  if (head.tag != IO_REPARSE_TAG_SYMLINK && head.tag != IO_REPARSE_TAG_MOUNT_POINT) {
    return {IsReparseTagNameSurrogate(head.tag) ? LinkKind::kForeign : LinkKind::kNotALink, {}};
  }
  // A symbolic link's path buffer follows a flags field; a junction's does not.
  const size_t paths = sizeof(LinkData) + (head.tag == IO_REPARSE_TAG_SYMLINK ? sizeof(ULONG) : 0);
  ULONG flags = 0;
  if (head.tag == IO_REPARSE_TAG_SYMLINK) {
    std::memcpy(&flags, buffer.data() + sizeof(LinkData), sizeof flags);
  }
  if (paths + head.substitute_offset + head.substitute_length > got) {
    return {LinkKind::kForeign, {}};
  }
  std::wstring name(head.substitute_length / sizeof(wchar_t), L'\0');
  std::memcpy(name.data(), buffer.data() + paths + head.substitute_offset, head.substitute_length);
  if (head.tag == IO_REPARSE_TAG_SYMLINK && (flags & SYMLINK_FLAG_RELATIVE) != 0) {
    // Relative to the folder that holds the link, with `..` folded by name.
    std::wstring parent = full.substr(0, full.find_last_of(L'\\') + 1);
    std::wstring target = FullPath(core::Narrow(parent + name));
    if (!IsDrivePath(target)) return {LinkKind::kForeign, {}};
    return {LinkKind::kLocalTarget, target};
  }
  constexpr std::wstring_view kObjectPrefix = L"\\??\\";
  if (!std::wstring_view(name).starts_with(kObjectPrefix)) return {LinkKind::kForeign, {}};
  std::wstring rest = name.substr(kObjectPrefix.size());
  if (IsDrivePath(rest) || (rest.size() == 2 && IsDriveLetter(rest[0]) && rest[1] == L':')) {
    if (rest.size() == 2) rest += L'\\';
    return {LinkKind::kLocalTarget, rest};
  }
  // A folder where another local volume is mounted.
  if (head.tag == IO_REPARSE_TAG_MOUNT_POINT && rest.starts_with(L"Volume{")) {
    return {LinkKind::kNotALink, {}};
  }
  return {LinkKind::kForeign, {}};
}

// Whether the components of the drive path `full` can be looked at without
// the system following a link off this machine's drives; `with_last` counts
// the last component too (when it will be followed).
Reach CheckComponents(const std::wstring& full, bool with_last, int links) {
  if (links > kMaxLinks) return Reach::kForbidden;
  if (Reach drive = DriveReach(full); drive != Reach::kLocal) return drive;
  size_t end = 3;
  while (end < full.size()) {
    size_t next = full.find(L'\\', end);
    if (next == std::wstring::npos) next = full.size();
    const bool last = next == full.size();
    if (last && !with_last) break;
    const std::wstring prefix = full.substr(0, next);
    DWORD attributes = GetFileAttributesW(OpenForm(prefix).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      // The open decides about the last component (Wine gives no attributes
      // for a FIFO); a missing folder on the way means nothing is there.
      if (last) return Reach::kLocal;
      return IsAbsence(GetLastError()) ? Reach::kMissing : Reach::kForbidden;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      Link link = ReadLink(prefix);
      if (link.kind == LinkKind::kForeign) return Reach::kForbidden;
      if (link.kind == LinkKind::kLocalTarget) {
        Reach target = CheckComponents(link.target, true, links + 1);
        if (target != Reach::kLocal) return target;
      }
    }
    end = next + 1;
  }
  return Reach::kLocal;
}

// The full path of `path` when it may be looked at, with whether it may.
Reach Reachable(const std::string& path, bool with_last, std::wstring& full) {
  full = FullPath(path);
  if (full.empty()) return Reach::kMissing;
  if (!IsDrivePath(full)) return Reach::kForbidden;
  return CheckComponents(full, with_last, 0);
}

UniqueHandle OpenFollowing(const std::wstring& full) {
  return Own(CreateFileW(OpenForm(full).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, kLookFlags, nullptr));
}

std::string Slashed(std::wstring_view path) {
  std::string out = core::Narrow(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

// The final path of an open file, `/`-separated: `C:/...`, or `//server/...`
// when the file lies on a network drive.
std::optional<std::string> FinalPath(HANDLE h) {
  DWORD size = GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (size == 0) return std::nullopt;
  std::wstring path(size, L'\0');
  DWORD got =
      GetFinalPathNameByHandleW(h, path.data(), size, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (got == 0 || got >= size) return std::nullopt;
  path.resize(got);
  std::wstring_view view = path;
  if (view.starts_with(L"\\\\?\\UNC\\")) return "//" + Slashed(view.substr(8));
  if (view.starts_with(L"\\\\?\\")) view.remove_prefix(4);
  return Slashed(view);
}

// The current user's security identifier, as the token holds it.
std::vector<unsigned char> UserSid() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return {};
  UniqueHandle owned(token);
  DWORD size = 0;
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return {};
  const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.data());
  DWORD length = GetLengthSid(user->User.Sid);
  std::vector<unsigned char> sid(length);
  if (!CopySid(length, sid.data(), user->User.Sid)) return {};
  return sid;
}

bool OwnedByUser(HANDLE h) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  std::vector<unsigned char> user = UserSid();
  bool mine = owner != nullptr && !user.empty() && EqualSid(owner, user.data());
  LocalFree(descriptor);
  return mine;
}

bool CreatePrivateFolder(const std::wstring& dir) {
  // Full control for the user alone, protected from inherited entries: the
  // folder is as private as a 0700 one.
  std::vector<unsigned char> sid = UserSid();
  wchar_t* sid_text = nullptr;
  if (sid.empty() || !ConvertSidToStringSidW(sid.data(), &sid_text)) return false;
  std::wstring sddl = L"D:P(A;OICI;FA;;;" + std::wstring(sid_text) + L")";
  LocalFree(sid_text);
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    return false;
  }
  SECURITY_ATTRIBUTES attributes{sizeof attributes, descriptor, FALSE};
  bool made = CreateDirectoryW(OpenForm(dir).c_str(), &attributes) != 0;
  DWORD error = GetLastError();
  LocalFree(descriptor);
  if (made) return true;
  SetLastError(error);
  return false;
}

std::string FileTimeText(const LARGE_INTEGER& t) {
  return std::to_string(t.QuadPart);
}

}  // namespace

FileKind ProbeFile(const std::string& path, bool follow) {
  std::wstring full;
  switch (Reachable(path, follow, full)) {
    case Reach::kMissing:
      return FileKind::kMissing;
    case Reach::kForbidden:
      return FileKind::kOther;
    case Reach::kLocal:
      break;
  }
  UniqueHandle h = follow ? OpenFollowing(full) : OpenNoFollow(full);
  if (!h) return IsAbsence(GetLastError()) ? FileKind::kMissing : FileKind::kOther;
  switch (GetFileType(h.get())) {
    case FILE_TYPE_CHAR:
      return FileKind::kDevice;
    case FILE_TYPE_PIPE:
      return FileKind::kPipe;
    case FILE_TYPE_DISK:
      break;
    default:
      return FileKind::kOther;
  }
  FILE_ATTRIBUTE_TAG_INFO info{};
  if (!GetFileInformationByHandleEx(h.get(), FileAttributeTagInfo, &info, sizeof info)) {
    BY_HANDLE_FILE_INFORMATION basic{};
    if (!GetFileInformationByHandle(h.get(), &basic)) return FileKind::kOther;
    info.FileAttributes = basic.dwFileAttributes;
    info.ReparseTag = 0;
  }
  if (!follow && (info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    if (info.ReparseTag == IO_REPARSE_TAG_AF_UNIX) return FileKind::kSocket;
    if (IsReparseTagNameSurrogate(info.ReparseTag)) return FileKind::kLink;
  }
  if (follow && info.ReparseTag == IO_REPARSE_TAG_AF_UNIX) return FileKind::kSocket;
  return (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? FileKind::kDirectory
                                                               : FileKind::kRegular;
}

std::optional<std::string> CanonicalPath(const std::string& path) {
  std::wstring full;
  if (Reachable(path, true, full) != Reach::kLocal) return std::nullopt;
  UniqueHandle h = OpenFollowing(full);
  if (!h) return std::nullopt;
  return FinalPath(h.get());
}

bool ListFolder(const std::string& dir, const std::function<bool(const std::string&)>& visit) {
  std::wstring full;
  if (Reachable(dir, true, full) != Reach::kLocal) return false;
  std::wstring pattern = OpenForm(full);
  pattern += pattern.ends_with(L'\\') ? L"*" : L"\\*";
  WIN32_FIND_DATAW entry{};
  // The basic information leaves out 8.3 names: a listing shows each entry
  // once, under its own name.
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch,
                                 nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return false;
  do {
    if (!visit(core::Narrow(entry.cFileName))) break;
  } while (FindNextFileW(find, &entry));
  FindClose(find);
  return true;
}

std::string WorkingFolder() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return "";
  std::wstring dir(size, L'\0');
  DWORD got = GetCurrentDirectoryW(size, dir.data());
  if (got == 0 || got >= size) return "";
  dir.resize(got);
  return core::Narrow(dir);
}

std::optional<std::string> ReadOwnFile(const std::string& path, size_t max_bytes) {
  std::wstring full = FullPath(path);
  if (!IsDrivePath(full)) return std::nullopt;
  UniqueHandle h =
      Own(CreateFileW(OpenForm(full).c_str(), GENERIC_READ | READ_CONTROL, FILE_SHARE_READ, nullptr,
                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h || GetFileType(h.get()) != FILE_TYPE_DISK) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(h.get(), &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
    return std::nullopt;
  }
  const unsigned long long size =
      (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (size > max_bytes || !OwnedByUser(h.get())) return std::nullopt;
  std::string data(static_cast<size_t>(size), '\0');
  size_t got = 0;
  while (got < data.size()) {
    DWORD n = 0;
    if (!ReadFile(h.get(), data.data() + got, static_cast<DWORD>(data.size() - got), &n, nullptr) ||
        n == 0) {
      break;
    }
    got += n;
  }
  data.resize(got);
  return data;
}

bool EnsurePrivateFolder(const std::string& dir) {
  std::wstring full = FullPath(dir);
  if (!IsDrivePath(full)) return false;
  if (CreatePrivateFolder(full) || GetLastError() == ERROR_ALREADY_EXISTS) return true;
  if (GetLastError() != ERROR_PATH_NOT_FOUND) return false;
  size_t slash = full.find_last_of(L'\\');
  if (slash == std::wstring::npos || slash <= 2) return false;
  if (!EnsurePrivateFolder(core::Narrow(full.substr(0, slash)))) return false;
  return CreatePrivateFolder(full) || GetLastError() == ERROR_ALREADY_EXISTS;
}

std::string FileStamp(const std::string& path) {
  // The files stamped are the user's own configuration and programs, which
  // the tools read wherever they are; a network path is stamped too.
  std::wstring wide = core::Widen(path);
  UniqueHandle h = Own(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, kLookFlags, nullptr));
  if (!h) return "missing";
  BY_HANDLE_FILE_INFORMATION info{};
  FILE_BASIC_INFO times{};
  if (!GetFileInformationByHandle(h.get(), &info) ||
      !GetFileInformationByHandleEx(h.get(), FileBasicInfo, &times, sizeof times)) {
    return "missing";
  }
  const unsigned long long size =
      (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  const unsigned long long index =
      (static_cast<unsigned long long>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  // The change time moves with every write, rename and change of attributes,
  // like a status-change time on Linux, even where the write time is set back.
  return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(index) + ":" +
         std::to_string(size) + ":" + FileTimeText(times.LastWriteTime) + ":" +
         FileTimeText(times.ChangeTime);
}

}  // namespace dozurazi::core
