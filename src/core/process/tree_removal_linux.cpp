#include "core/process/tree_removal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "core/process/process_fd.h"

namespace dozurazi::core::process_detail {
namespace {

namespace raw = raw_io;

constexpr int kDirectoryFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool IsDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool IsFolder(int dir, const dirent64& entry) {
  if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
  struct stat st {};
  return ::syscall(SYS_newfstatat, dir, entry.d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISDIR(st.st_mode);
}

// Unlinks every non-folder entry of `dir` and copies the name of its first
// folder into `folder` (empty when it has none). Counts what went.
void ClearFiles(int dir, std::array<char, 256>& folder, int& removed) {
  folder[0] = '\0';
  alignas(8) std::array<char, 8192> buf;
  for (long n; (n = raw::GetDents(dir, buf.data(), buf.size())) > 0;) {
    for (long at = 0; at < n;) {
      auto* entry = reinterpret_cast<const dirent64*>(buf.data() + at);
      at += entry->d_reclen;
      if (IsDot(entry->d_name)) continue;
      if (IsFolder(dir, *entry)) {
        if (folder[0] == '\0') {
          size_t length = ::strnlen(entry->d_name, folder.size() - 1);
          std::memcpy(folder.data(), entry->d_name, length);
          folder[length] = '\0';
        }
        continue;
      }
      if (::syscall(SYS_unlinkat, dir, entry->d_name, 0) == 0) ++removed;
    }
  }
}

}  // namespace

void RemoveTreeWithoutAllocating(const char* path) {
  // Each round walks down to a folder without folders, empties it and
  // removes it; a round that removes nothing ends the work.
  for (;;) {
    if (::syscall(SYS_unlinkat, AT_FDCWD, path, AT_REMOVEDIR) == 0 || errno == ENOENT) return;
    ::syscall(SYS_fchmodat, AT_FDCWD, path, 0700);
    Fd dir(static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, kDirectoryFlags)));
    if (!dir) return;
    Fd parent;
    std::array<char, 256> name{};
    std::array<char, 256> folder{};
    int removed = 0;
    for (;;) {
      ::syscall(SYS_fchmod, dir.get(), 0700);
      ClearFiles(dir.get(), folder, removed);
      if (folder[0] == '\0') {
        if (parent && ::syscall(SYS_unlinkat, parent.get(), name.data(), AT_REMOVEDIR) == 0) {
          ++removed;
        }
        break;
      }
      Fd child(static_cast<int>(::syscall(SYS_openat, dir.get(), folder.data(), kDirectoryFlags)));
      if (!child) break;
      parent = std::move(dir);
      dir = std::move(child);
      name = folder;
    }
    if (removed == 0 && parent) return;
    if (removed == 0 && !parent && ::syscall(SYS_unlinkat, AT_FDCWD, path, AT_REMOVEDIR) != 0) {
      return;
    }
  }
}

}  // namespace dozurazi::core::process_detail
