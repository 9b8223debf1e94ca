#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "core/files/file_probe.h"
#include "tool_context/git_head.h"

namespace dozurazi::tool_context {
namespace {

constexpr size_t kMaxHeadBytes = 4096;
constexpr size_t kMaxPackedRefsBytes = 4 << 20;

std::string Parent(const std::string& dir) {
  auto slash = dir.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return dir.substr(0, slash);
}

std::string Join(const std::string& dir, std::string_view name) {
  return dir == "/" ? "/" + std::string(name) : dir + "/" + std::string(name);
}

bool IsHex(std::string_view text) {
  if (text.size() != 40 && text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string_view TrimLineEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// The folder of the repository's files for a `.git` entry in `top`.
std::optional<std::string> GitFolder(const std::string& top, const struct stat& entry) {
  const std::string dot_git = Join(top, ".git");
  if (S_ISDIR(entry.st_mode)) return dot_git;
  if (!S_ISREG(entry.st_mode)) return std::nullopt;
  auto text = core::ReadOwnFile(dot_git, kMaxHeadBytes);
  if (!text) return std::nullopt;
  std::string_view line = TrimLineEnd(*text);
  constexpr std::string_view kPrefix = "gitdir: ";
  if (!line.starts_with(kPrefix)) return std::nullopt;
  std::string dir(line.substr(kPrefix.size()));
  if (dir.empty()) return std::nullopt;
  return dir.front() == '/' ? dir : Join(top, dir);
}

// GIT_ variables that cannot change which repository is found or what its
// HEAD says (how git talks to remotes, who commits, which editor and pager).
bool Harmless(std::string_view entry) {
  std::string_view name = entry.substr(0, entry.find('='));
  constexpr std::string_view kNames[] = {"GIT_PAGER",
                                         "GIT_EDITOR",
                                         "GIT_SEQUENCE_EDITOR",
                                         "GIT_ASKPASS",
                                         "GIT_SSH",
                                         "GIT_SSH_COMMAND",
                                         "GIT_SSH_VARIANT",
                                         "GIT_SSL_CAINFO",
                                         "GIT_SSL_CAPATH",
                                         "GIT_SSL_NO_VERIFY",
                                         "GIT_TERMINAL_PROMPT",
                                         "GIT_MERGE_AUTOEDIT",
                                         "GIT_AUTHOR_NAME",
                                         "GIT_AUTHOR_EMAIL",
                                         "GIT_AUTHOR_DATE",
                                         "GIT_COMMITTER_NAME",
                                         "GIT_COMMITTER_EMAIL",
                                         "GIT_COMMITTER_DATE",
                                         "GIT_PROXY_COMMAND",
                                         "GIT_HTTP_USER_AGENT"};
  for (std::string_view known : kNames) {
    if (name == known) return true;
  }
  return false;
}

bool BranchExists(const std::string& git_dir, const std::string& ref) {
  struct stat st {};
  if (lstat(Join(git_dir, ref).c_str(), &st) == 0) return S_ISREG(st.st_mode);
  auto packed = core::ReadOwnFile(Join(git_dir, "packed-refs"), kMaxPackedRefsBytes);
  return packed && packed->find(" " + ref + "\n") != std::string::npos;
}

}  // namespace

std::optional<std::string> ReadGitHead(const std::string& cwd,
                                       const std::vector<std::string>& env) {
  for (const auto& entry : env) {
    if (entry.starts_with("GIT_") && !Harmless(entry)) return std::nullopt;
  }
  if (cwd.empty() || cwd.front() != '/') return std::nullopt;
  struct stat start {};
  if (stat(cwd.c_str(), &start) != 0) return std::nullopt;
  std::string dir = cwd;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  while (true) {
    struct stat here {};
    if (stat(dir.c_str(), &here) != 0) return std::nullopt;
    // Git stops at another file system unless told otherwise.
    if (here.st_dev != start.st_dev) return std::nullopt;
    // A folder that is itself a repository (a bare one): git reads it.
    struct stat head {};
    if (lstat(Join(dir, "HEAD").c_str(), &head) == 0) return std::nullopt;
    struct stat dot_git {};
    if (lstat(Join(dir, ".git").c_str(), &dot_git) == 0) {
      if (here.st_uid != geteuid()) return std::nullopt;
      auto git_dir = GitFolder(dir, dot_git);
      if (!git_dir) return std::nullopt;
      // A linked worktree keeps its branches in the common folder.
      std::string refs_dir = *git_dir;
      if (auto common = core::ReadOwnFile(Join(*git_dir, "commondir"), kMaxHeadBytes)) {
        std::string named(TrimLineEnd(*common));
        if (named.empty()) return std::nullopt;
        refs_dir = named.front() == '/' ? named : Join(*git_dir, named);
      } else if (struct stat st{}; lstat(Join(*git_dir, "commondir").c_str(), &st) == 0) {
        return std::nullopt;  // there, but not ours to read
      }
      auto text = core::ReadOwnFile(Join(*git_dir, "HEAD"), kMaxHeadBytes);
      if (!text) return std::nullopt;
      std::string_view line = TrimLineEnd(*text);
      if (IsHex(line)) return std::string("HEAD");
      constexpr std::string_view kBranch = "ref: refs/heads/";
      if (!line.starts_with(kBranch) || line.size() == kBranch.size()) return std::nullopt;
      std::string ref(line.substr(5));
      if (!BranchExists(refs_dir, ref)) return std::nullopt;
      return std::string(line.substr(kBranch.size()));
    } else if (errno != ENOENT) {
      return std::nullopt;
    }
    if (dir == "/") return std::string();
    dir = Parent(dir);
  }
}

}  // namespace dozurazi::tool_context
