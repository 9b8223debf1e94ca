#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/paths.h"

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

Status WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode) {
  std::string tmpl = path + ".tmp-XXXXXX";
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return Fail("open " + path + ": " + std::strerror(errno));
  auto fail = [&](const char* what) {
    int saved = errno;
    close(fd);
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
  if (close(fd) != 0) {
    int saved = errno;
    unlink(tmpl.c_str());
    return Fail("close " + path + ": " + std::strerror(saved));
  }
  if (rename(tmpl.c_str(), path.c_str()) != 0) {
    int saved = errno;
    unlink(tmpl.c_str());
    return Fail("rename " + path + ": " + std::strerror(saved));
  }
  return {};
}

}  // namespace dozurazi::core
