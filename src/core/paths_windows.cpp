#include <windows.h>

#include <aclapi.h>
#include <winioctl.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <optional>
#include <vector>

#include "core/environment.h"
#include "core/file_names_windows.h"
#include "core/owner_only_acl_windows.h"
#include "core/paths.h"
#include "core/unique_handle_windows.h"
#include "core/wide_text.h"

namespace dozurazi::core {

Result<std::string> HomeDir() {
  if (auto home = LookupEnv(kHomeVariable); home && !home->empty()) return *home;
  return Fail("%userprofile% is not defined");
}

std::string JoinPath(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  std::string out(a);
  if (kPathSeparators.find(out.back()) == std::string_view::npos) out += '\\';
  out += b;
  return out;
}

bool IsAbsolutePath(std::string_view path) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (path.size() >= 3 && letter(path[0]) && path[1] == ':' && separator(path[2])) return true;
  return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

namespace {

constexpr int kMaxLinkHops = 40;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::string LastError() {
  return SystemErrorText(GetLastError());
}

std::wstring ParentOf(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return L".";
  // "C:\" and "\" are their own parents' names; "C:" alone would mean the
  // drive's current folder.
  if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

// The symbolic-link form of the data FSCTL_GET_REPARSE_POINT returns
// (REPARSE_DATA_BUFFER comes only with the driver kit's headers).
struct SymlinkReparseData {
  ULONG tag;
  USHORT data_length;
  USHORT reserved;
  USHORT substitute_offset;
  USHORT substitute_length;
  USHORT print_offset;
  USHORT print_length;
  ULONG flags;
  // The names follow, as UTF-16 at the offsets above.
};

// Where the symbolic link open as `link` points, as the link holds it:
// relative to the link's folder or absolute.
Result<std::wstring> ReadLink(HANDLE link, bool& relative) {
  std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
  DWORD got = 0;
  if (!DeviceIoControl(link, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                       static_cast<DWORD>(buffer.size()), &got, nullptr)) {
    return Fail(LastError());
  }
  SymlinkReparseData data{};
  if (got < sizeof data) return Fail("link data too short");
  std::memcpy(&data, buffer.data(), sizeof data);
  // Prefer the substitute name, which the system follows; the print name is
  // for showing.
  size_t offset = data.substitute_offset;
  size_t length = data.substitute_length;
  if (length == 0) {
    offset = data.print_offset;
    length = data.print_length;
  }
  if (sizeof data + offset + length > got || length % 2 != 0) return Fail("link data too short");
  std::wstring target(length / 2, L'\0');
  std::memcpy(target.data(), buffer.data() + sizeof data + offset, length);
  relative = (data.flags & SYMLINK_FLAG_RELATIVE) != 0;
  if (!relative) {
    // The substitute name is a system path: "\??\C:\dir" or "\??\UNC\server\share".
    if (target.starts_with(L"\\??\\UNC\\")) {
      target = L"\\\\" + target.substr(8);
    } else if (target.starts_with(L"\\??\\")) {
      target = target.substr(4);
    }
  }
  return target;
}

// The file a write to `path` replaces, once every symbolic link on its last
// component is followed. It need not exist yet: a link may point at a file
// to create.
struct Target {
  std::wstring path;
  UniqueHandle existing;  // open for its security when the file exists
};

Result<Target> ResolveTarget(const std::string& path) {
  auto refused = [&] { return Fail("open " + path + ": not a regular file"); };
  std::wstring current = Widen(path);
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    // No rename turns a device into a file; MoveFileExW would be refused,
    // but the name is the clearer reason.
    if (DeviceName(current)) return refused();
    auto full = FullPathName(current);
    if (!full) return Fail(Wrap("open " + path, full.error()));
    // The link itself, not what it points at, so that each hop is seen.
    UniqueHandle file(CreateFileW(
        full->c_str(), FILE_READ_ATTRIBUTES | READ_CONTROL, kShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
      if (IsMissingFileError(GetLastError())) return Target{std::move(*full), UniqueHandle()};
      return Fail("open " + path + ": " + LastError());
    }
    if (GetFileType(file.get()) != FILE_TYPE_DISK) return refused();
    FILE_ATTRIBUTE_TAG_INFO info{};
    if (!GetFileInformationByHandleEx(file.get(), FileAttributeTagInfo, &info, sizeof info)) {
      return Fail("stat " + path + ": " + LastError());
    }
    if ((info.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      if ((info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return refused();
      return Target{std::move(*full), std::move(file)};
    }
    // Junctions, mount points and the like redirect elsewhere in ways a
    // settings file has no business with.
    if (info.ReparseTag != IO_REPARSE_TAG_SYMLINK) return refused();
    bool relative = false;
    auto next = ReadLink(file.get(), relative);
    if (!next) return Fail(Wrap("readlink " + path, next.error()));
    current = relative ? ParentOf(*full) + L"\\" + *next : *next;
  }
  return Fail("open " + path + ": Too many levels of symbolic links");
}

// The security descriptor of a new file that takes an existing one's place
// and keeps its permissions: the existing DACL's own (explicit) entries and
// whether it is protected. Entries it inherited are inherited afresh, from
// the same folder, when the new file is made; with nothing of its own the
// new file needs no descriptor at all.
class KeptSecurity {
 public:
  static Result<std::optional<KeptSecurity>> Of(HANDLE existing) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = GetSecurityInfo(existing, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &dacl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) return Fail(SystemErrorText(error));
    std::optional<KeptSecurity> kept;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    // No DACL at all: a file system without permissions (FAT).
    if (dacl != nullptr && GetSecurityDescriptorControl(descriptor, &control, &revision)) {
      KeptSecurity security;
      security.protected_ = (control & SE_DACL_PROTECTED) != 0;
      std::vector<const ACE_HEADER*> entries;
      size_t size = sizeof(ACL);
      for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* ace = nullptr;
        if (!GetAce(dacl, i, &ace)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (!security.protected_ && (header->AceFlags & INHERITED_ACE) != 0) continue;
        entries.push_back(header);
        size += header->AceSize;
      }
      if (security.protected_ || !entries.empty()) {
        security.acl_.resize(size);
        auto* acl = reinterpret_cast<ACL*>(security.acl_.data());
        bool ok = InitializeAcl(acl, static_cast<DWORD>(size), dacl->AclRevision);
        for (const ACE_HEADER* header : entries) {
          ok = ok && AddAce(acl, dacl->AclRevision, MAXDWORD, const_cast<ACE_HEADER*>(header),
                            header->AceSize);
        }
        if (ok) kept = std::move(security);
      }
    }
    LocalFree(descriptor);
    return kept;
  }

  SECURITY_ATTRIBUTES* Attributes() {
    InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&descriptor_, TRUE, reinterpret_cast<ACL*>(acl_.data()), FALSE);
    if (protected_)
      SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    attributes_ = {sizeof(SECURITY_ATTRIBUTES), &descriptor_, FALSE};
    return &attributes_;
  }

 private:
  KeptSecurity() = default;

  bool protected_ = false;
  std::vector<unsigned char> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
};

// FILE_RENAME_INFO as FileRenameInfoEx takes it, with flags where the
// headers for this Windows version still have the older boolean.
struct RenameRequest {
  DWORD flags;
  HANDLE root_directory;
  DWORD name_bytes;
  WCHAR name[1];
};
static_assert(offsetof(RenameRequest, root_directory) == offsetof(FILE_RENAME_INFO, RootDirectory));
static_assert(offsetof(RenameRequest, name) == offsetof(FILE_RENAME_INFO, FileName));

constexpr auto kFileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
constexpr DWORD kRenameReplaceIfExists = 0x1;
constexpr DWORD kRenamePosixSemantics = 0x2;

// Renames the open file over `target` the way Linux does: a reader that has
// the old file open (the thread history, an editor) keeps it and does not
// stop the rename. Windows 10 1809 and later on NTFS; false elsewhere.
bool RenameOpenFileOver(HANDLE file, const std::wstring& target) {
  std::vector<unsigned char> buffer(offsetof(RenameRequest, name) +
                                    (target.size() + 1) * sizeof(WCHAR));
  auto* request = reinterpret_cast<RenameRequest*>(buffer.data());
  request->flags = kRenameReplaceIfExists | kRenamePosixSemantics;
  request->root_directory = nullptr;
  request->name_bytes = static_cast<DWORD>(target.size() * sizeof(WCHAR));
  std::memcpy(request->name, target.c_str(), (target.size() + 1) * sizeof(WCHAR));
  return SetFileInformationByHandle(file, kFileRenameInfoEx, buffer.data(),
                                    static_cast<DWORD>(buffer.size()));
}

std::wstring TemporaryName(const std::wstring& target) {
  static std::atomic<unsigned> counter{0};
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  unsigned long long mix = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                           static_cast<unsigned long long>(now.QuadPart) ^
                           (static_cast<unsigned long long>(counter++) * 0x9E3779B97F4A7C15ull);
  wchar_t suffix[16];
  for (int i = 0; i < 6; ++i) {
    suffix[i] = L"0123456789abcdefghijklmnopqrstuvwxyz"[mix % 36];
    mix /= 36;
  }
  suffix[6] = L'\0';
  return target + L".tmp-" + suffix;
}

bool WriteAll(HANDLE file, std::string_view data) {
  while (!data.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, data.data(), chunk, &written, nullptr) || written == 0) return false;
    data.remove_prefix(written);
  }
  return true;
}

}  // namespace

Status WriteFileAtomic(const std::string& path, std::string_view data, unsigned new_mode,
                       unsigned max_mode) {
  Result<Target> resolved = ResolveTarget(path);
  if (!resolved) return Fail(resolved.error());
  const std::wstring& target = resolved->path;
  const bool exists = static_cast<bool>(resolved->existing);
  // The mode that applies (the existing one capped, or the new one) either
  // shuts out group and others or keeps what the folder gives.
  const bool owner_only = ((exists ? max_mode : new_mode) & 077) == 0;
  std::optional<OwnerOnlySecurity> private_security;
  std::optional<KeptSecurity> kept_security;
  SECURITY_ATTRIBUTES* security = nullptr;
  if (owner_only) {
    auto made = OwnerOnlySecurity::Make(OwnerOnlySecurity::Kind::kFile);
    if (!made) return Fail(Wrap("open " + path, made.error()));
    private_security.emplace(std::move(*made));
    security = private_security->Attributes();
  } else if (exists) {
    auto kept = KeptSecurity::Of(resolved->existing.get());
    if (!kept) return Fail(Wrap("open " + path, kept.error()));
    if (*kept) {
      kept_security.emplace(std::move(**kept));
      security = kept_security->Attributes();
    }
  }
  resolved->existing.reset();

  std::wstring temporary;
  UniqueHandle file;
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    temporary = TemporaryName(target);
    // CREATE_NEW fails on any name already there, a link included; the
    // descriptor is the file's from its creation, before any byte lands.
    file.reset(CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, security,
                           CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file && GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) {
      return Fail("open " + path + ": " + LastError());
    }
  }
  if (!file) return Fail("open " + path + ": no free temporary name");
  auto fail = [&](const char* what) {
    std::string why = LastError();
    file.reset();
    DeleteFileW(temporary.c_str());
    return Fail(std::string(what) + " " + path + ": " + why);
  };
  if (!WriteAll(file.get(), data)) return fail("write");
  if (!FlushFileBuffers(file.get())) return fail("sync");
  if (RenameOpenFileOver(file.get(), target)) return {};
  // Older systems, other file systems and Wine: the classic rename, which
  // fails while anyone has the target open.
  file.reset();
  if (!MoveFileExW(temporary.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    std::string why = LastError();
    DeleteFileW(temporary.c_str());
    return Fail("rename " + path + ": " + why);
  }
  return {};
}

}  // namespace dozurazi::core
