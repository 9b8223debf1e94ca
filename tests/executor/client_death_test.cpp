// The client killed while a command runs: the supervisor ends the command
// and everything it started within a second and removes its private
// temporary folder; a later client removes folders a kill left behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

pid_t StartClient(const std::string& script) {
  std::vector<char*> argv = {const_cast<char*>(CONTAINED_CLIENT), const_cast<char*>(script.c_str()),
                             nullptr};
  pid_t pid = 0;
  if (::posix_spawn(&pid, CONTAINED_CLIENT, nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

std::vector<fs::path> FoldersOf(pid_t client) {
  std::vector<fs::path> found;
  std::string prefix = "dozurazi-run-" + std::to_string(client) + "-";
  for (const auto& entry : fs::directory_iterator(fs::temp_directory_path())) {
    if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
  }
  return found;
}

bool Gone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  auto close = text.rfind(')');
  return close != std::string::npos && text.size() > close + 2 && text[close + 2] == 'Z';
}

template <typename Done>
bool Within(std::chrono::milliseconds limit, Done done) {
  for (auto end = std::chrono::steady_clock::now() + limit;
       std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

TEST(ClientDeathTest, KillingTheClientEndsTheCommandAndRemovesItsFolder) {
  // The command, two descendants (one in a session of its own), and a file
  // in the folder; the pids are written last.
  pid_t client = StartClient(
      "sleep 30 & setsid sleep 30 & mkdir \"$TMPDIR/sub\"; echo x > \"$TMPDIR/sub/f\"; "
      "echo $$ $(jobs -p) > \"$TMPDIR/pids.tmp\"; mv \"$TMPDIR/pids.tmp\" \"$TMPDIR/pids\"; wait");
  ASSERT_GT(client, 0);
  fs::path folder;
  ASSERT_TRUE(Within(5s, [&] {
    auto folders = FoldersOf(client);
    if (folders.size() == 1 && fs::exists(folders[0] / "pids")) folder = folders[0];
    return !folder.empty();
  })) << "the command never started";
  std::vector<pid_t> pids;
  std::istringstream words([&] {
    std::ifstream in(folder / "pids");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }());
  for (pid_t pid; words >> pid;) pids.push_back(pid);
  ASSERT_EQ(pids.size(), 3u);

  ASSERT_EQ(::kill(client, SIGKILL), 0);
  ::waitpid(client, nullptr, 0);
  EXPECT_TRUE(Within(1s, [&] {
    for (pid_t pid : pids) {
      if (!Gone(pid)) return false;
    }
    return true;
  })) << "the command outlived its client";
  EXPECT_TRUE(Within(1s, [&] { return !fs::exists(folder); })) << folder << " is left";
}

TEST(ClientDeathTest, AClientRemovesTheFoldersOfDeadClients) {
  pid_t dead = ::fork();
  if (dead == 0) ::_exit(0);
  ::waitpid(dead, nullptr, 0);
  auto stale = fs::temp_directory_path() / ("dozurazi-run-" + std::to_string(dead) + "-AbC123");
  fs::create_directories(stale / "left");
  std::ofstream(stale / "left/f") << "x";
  // Ours, but of a client still alive: kept.
  auto live =
      fs::temp_directory_path() / ("dozurazi-run-" + std::to_string(::getpid()) + "-XyZ789");
  fs::create_directories(live);

  pid_t client = StartClient("true");
  ASSERT_GT(client, 0);
  int status = 0;
  ::waitpid(client, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live));
  fs::remove_all(stale);
  fs::remove_all(live);
}

}  // namespace
