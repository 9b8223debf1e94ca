#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/paths.h"
#include "core/unique_fd.h"

namespace dozurazi::core {

Result<std::string> HomeDir() {
  if (const char* home = std::getenv("HOME"); home && *home) return std::string(home);
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir) {
    return std::string(found->pw_dir);
  }
  return Fail("$HOME is not defined");
}

std::string JoinPath(std::string_view a, std::string_view b) {
  if (a.empty()) return std::string(b);
  std::string out(a);
  if (out.back() != '/') out += '/';
  out += b;
  return out;
}

bool IsAbsolutePath(std::string_view path) {
  return path.starts_with('/');
}

namespace {

constexpr int kMaxLinkHops = 40;

std::string ParentOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The file that `path` names once every symbolic link on its last component
// is followed; it need not exist yet (a link may point at a file to create).
Result<std::string> FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    if (lstat(current.c_str(), &st) != 0) {
      if (errno == ENOENT) return current;
      return Fail("stat " + current + ": " + std::strerror(errno));
    }
    if (!S_ISLNK(st.st_mode)) return current;
    std::vector<char> target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    ssize_t n = readlink(current.c_str(), target.data(), target.size());
    if (n < 0) return Fail("readlink " + current + ": " + std::strerror(errno));
    if (static_cast<size_t>(n) >= target.size()) {
      return Fail("readlink " + current + ": link changed while it was read");
    }
    std::string next(target.data(), static_cast<size_t>(n));
    current = next.starts_with('/') ? next : JoinPath(ParentOf(current), next);
  }
  return Fail("open " + path + ": " + std::strerror(ELOOP));
}

// Removes the temporary files beside `target` ("NAME.tmp-PID-XXXXXX") of
// writers no longer alive: a writer killed between making its file and the
// rename leaves one behind.
void RemoveTemporariesOfDeadWriters(const std::string& target) {
  std::string folder = ParentOf(target);
  std::string prefix = target.substr(target.rfind('/') + 1) + ".tmp-";
  DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    std::string_view rest = name.substr(prefix.size());
    pid_t writer = 0;
    auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), writer);
    if (ec != std::errc{} || end == rest.data() + rest.size() || *end != '-' || writer <= 0) {
      continue;
    }
    if (kill(writer, 0) == 0 || errno != ESRCH) continue;
    unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

}  // namespace

Status WriteFileAtomic(const std::string& path, std::string_view data, unsigned new_mode,
                       unsigned max_mode) {
  // Through a symbolic link (dotfile managers link settings files) the link
  // stays and its target gets the new content.
  Result<std::string> resolved = FollowLinks(path);
  if (!resolved) return Fail(resolved.error());
  const std::string& target = *resolved;
  unsigned mode = new_mode;
  if (struct stat st{}; stat(target.c_str(), &st) == 0) {
    // Renaming over a device or a FIFO would replace it, not write it.
    if (!S_ISREG(st.st_mode)) return Fail("open " + path + ": not a regular file");
    mode = static_cast<unsigned>(st.st_mode) & 07777 & max_mode;
  }
  RemoveTemporariesOfDeadWriters(target);
  std::string tmpl = target + ".tmp-" + std::to_string(getpid()) + "-XXXXXX";
  UniqueFd file(mkstemp(tmpl.data()));
  if (!file) return Fail("open " + path + ": " + std::strerror(errno));
  const int fd = file.get();
  auto fail = [&](const char* what) {
    int saved = errno;
    file.reset();
    unlink(tmpl.c_str());
    return Fail(std::string(what) + " " + path + ": " + std::strerror(saved));
  };
  // mkstemp creates the file 0600; set the final mode before any byte lands.
  if (fchmod(fd, static_cast<mode_t>(mode)) != 0) return fail("chmod");
  size_t written = 0;
  while (written < data.size()) {
    ssize_t n = write(fd, data.data() + written, data.size() - written);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail("write");
    }
    written += static_cast<size_t>(n);
  }
  if (fsync(fd) != 0) return fail("sync");
  if (!file.Close()) {
    int saved = errno;
    unlink(tmpl.c_str());
    return Fail("close " + path + ": " + std::strerror(saved));
  }
  if (rename(tmpl.c_str(), target.c_str()) != 0) {
    int saved = errno;
    unlink(tmpl.c_str());
    return Fail("rename " + path + ": " + std::strerror(saved));
  }
  return {};
}

}  // namespace dozurazi::core
