#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cli/ask/context_refresh.h"
#include "core/environment.h"
#include "core/files/file_probe.h"
#include "core/paths.h"
#include "tool_context/background_probes.h"
#include "tool_context/probe_cache.h"
#include "tool_context/tool_context.h"

extern char** environ;

namespace dozurazi::cli {
namespace {

constexpr const char* kRefreshVariable = "DOZURAZI_REFRESH_TOOL_CONTEXT";

}  // namespace

void StartContextRefresh() {
  std::vector<std::string> env_text;
  for (char** e = environ; *e != nullptr; ++e) env_text.emplace_back(*e);
  env_text.push_back(std::string(kRefreshVariable) + "=1");
  std::vector<char*> envp;
  envp.reserve(env_text.size() + 1);
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  char name[] = "dozurazi";
  char* argv[] = {name, nullptr};

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  for (int fd = 0; fd <= 2; ++fd) {
    posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
  }
  // Nothing else of ours, such as the other end of a pipe, stays open in it.
  posix_spawn_file_actions_addclosefrom_np(&files, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  (void)posix_spawn(&pid, "/proc/self/exe", &files, &attr, argv, envp.data());
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&files);
}

bool RunContextRefreshIfAsked() {
  auto asked = core::LookupEnv(kRefreshVariable);
  if (!asked || *asked != "1") return false;
  unsetenv(kRefreshVariable);
  std::string cache =
      tool_context::ProbeCacheFile([](const std::string& name) { return core::LookupEnv(name); });
  if (cache.empty()) return true;
  auto slash = cache.find_last_of('/');
  if (slash == std::string::npos || !core::EnsurePrivateFolder(cache.substr(0, slash))) return true;
  // One refresh at a time: a burst of quick asks starts one, not many.
  int lock = open((cache + ".lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) return true;
  tool_context::ToolContextOptions options;
  options.budget = tool_context::kBackgroundProbeLimit;
  (void)tool_context::GatherLocalToolContext(core::Context::Background(), options);
  tool_context::BackgroundProbes::Instance().Finish();
  close(lock);
  return true;
}

}  // namespace dozurazi::cli
