#include "core/process/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace dozurazi::core {
namespace {

using namespace std::chrono_literals;

ProcessOptions Program(std::vector<std::string> argv) {
  ProcessOptions options;
  options.argv = std::move(argv);
  return options;
}
ProcessOptions Sh(std::string script) {
  return Program({"/bin/sh", "-c", std::move(script)});
}

TEST(RunProcessTest, CapturesStreamsSeparatelyAndPassesExitStatus) {
  auto r = RunProcess(Context::Background(), Sh("printf out; printf err >&2; exit 3"));
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->end, ProcessEnd::kExited);
  EXPECT_EQ(r->exit_code, 3);
  EXPECT_EQ(r->out.data, "out");
  EXPECT_EQ(r->err.data, "err");
}

TEST(RunProcessTest, MergedOutputKeepsWriteOrder) {
  auto opts = Sh("printf a; printf b >&2; printf c");
  opts.merge_output = true;
  auto r = RunProcess(Context::Background(), opts);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out.data, "abc");
  EXPECT_TRUE(r->err.data.empty());
}

TEST(RunProcessTest, ChildHasNullStdinNoTerminalAndOwnSession) {
  // cat ends at once on /dev/null; /dev/tty cannot be opened without a
  // controlling terminal; the child leads its own session.
  auto r =
      RunProcess(Context::Background(), Sh("cat; if : </dev/tty; then echo tty; fi 2>/dev/null; "
                                           "ps -o sid= -p $$ | tr -d ' '; echo $$"));
  ASSERT_TRUE(r);
  std::istringstream lines(r->out.data);
  std::string sid, pid;
  std::getline(lines, sid);
  std::getline(lines, pid);
  EXPECT_EQ(sid, pid) << r->out.data;
}

TEST(RunProcessTest, SignalledChildHasNoExitStatus) {
  auto r = RunProcess(Context::Background(), Sh("kill -TERM $$"));
  ASSERT_TRUE(r);
  EXPECT_EQ(r->end, ProcessEnd::kSignaled);
  EXPECT_EQ(r->signal, SIGTERM);
}

TEST(RunProcessTest, EnvironmentOverrideReplacesTheChildsEnvironment) {
  auto opts = Sh("printf '%s|%s' \"$ONLY\" \"$HOME\"");
  opts.env = std::vector<std::string>{"ONLY=1"};
  auto r = RunProcess(Context::Background(), opts);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out.data, "1|");
}

TEST(RunProcessTest, KeepsFirstBytesAndCountsTheRest) {
  auto opts = Sh("head -c 5000 /dev/zero | tr '\\0' x; head -c 10 /dev/zero >&2");
  opts.keep_bytes = 100;
  auto r = RunProcess(Context::Background(), opts);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out.data, std::string(100, 'x'));
  EXPECT_EQ(r->out.total, 5000u);
  EXPECT_TRUE(r->out.Truncated());
  EXPECT_EQ(r->err.total, 10u);
  EXPECT_FALSE(r->err.Truncated());
}

size_t PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6));
  }
  return 0;
}

TEST(RunProcessTest, FloodOfOutputCostsNoMemory) {
  size_t before = PeakResidentKiB();
  auto opts = Program({"/usr/bin/head", "-c", "500000000", "/dev/zero"});
  opts.keep_bytes = 1 << 20;
  auto r = RunProcess(Context::Background(), opts);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->out.total, 500000000u);
  EXPECT_EQ(r->out.data.size(), size_t{1} << 20);
  EXPECT_LT(PeakResidentKiB(), before + 64 * 1024) << "peak resident grew past 64 MiB";
}

bool ProcessGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return true;
  auto close = text.rfind(')');
  return close != std::string::npos && text.size() > close + 2 && text[close + 2] == 'Z';
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Either stream alone reaching the limit stops the run, and with it every
// process of the group: a flood must not go on in a child left behind.
TEST(RunProcessTest, FloodLimitKillsTheGroup) {
  auto dir = std::filesystem::temp_directory_path() / ("proc_flood_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const char* stream : {"", " >&2"}) {
    auto pidfile = (dir / "sleeper").string();
    auto opts = Sh("sleep 30 & echo $! > " + pidfile + "; cat /dev/zero" + stream);
    opts.keep_bytes = 16;
    opts.kill_after_bytes = 1 << 20;
    // A limit that missed the stream would run into this deadline instead.
    auto [ctx, cancel] = WithTimeout(Context::Background(), 10s);
    auto r = RunProcess(ctx, opts);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->end, ProcessEnd::kFlood) << "flood on stdout" << stream;
    EXPECT_EQ((*stream ? r->err : r->out).data.size(), 16u);
    pid_t sleeper = std::stoi(ReadAll(pidfile));
    EXPECT_TRUE(ProcessGone(sleeper)) << "the group outlived the flood" << stream;
  }
  std::filesystem::remove_all(dir);
}

// Even when the client's own standard input is a live pipe, the command
// reads the null device: `cat` ends at once instead of waiting on the pipe.
TEST(RunProcessTest, StandardInputIsTheNullDeviceWhateverTheClientHas) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  int saved = ::dup(0);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(::dup2(pipe_fds[0], 0), 0);
  auto [ctx, cancel] = WithTimeout(Context::Background(), 5s);
  auto r = RunProcess(ctx, Sh("cat; echo end; readlink /proc/self/fd/0"));
  ::dup2(saved, 0);
  ::close(saved);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->end, ProcessEnd::kExited) << "the command waited on the client's pipe";
  EXPECT_EQ(r->out.data, "end\n/dev/null\n");
}

// While the command runs its supervisor holds nothing of the client's: not
// its files or sockets, and not its standard streams (the null device
// instead), so a reader of the client's output or a peer of its socket sees
// the client's end when the client ends.
TEST(RunProcessTest, TheSupervisorHoldsNoneOfTheClientsDescriptors) {
  auto marker =
      std::filesystem::temp_directory_path() / ("supervisor_marker_" + std::to_string(getpid()));
  std::ofstream(marker) << "x";
  int file = ::open(marker.c_str(), O_RDONLY | O_CLOEXEC);
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  int out_pipe[2];
  ASSERT_EQ(::pipe2(out_pipe, O_CLOEXEC), 0);
  int saved_out = ::dup(1);
  ::dup2(out_pipe[1], 1);
  auto r = RunProcess(Context::Background(),
                      Sh("for f in /proc/$PPID/fd/*; do echo \"${f##*/} $(readlink $f)\"; done"));
  ::dup2(saved_out, 1);
  for (int fd : {saved_out, file, pair[0], pair[1], out_pipe[0], out_pipe[1]}) ::close(fd);
  std::filesystem::remove(marker);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->end, ProcessEnd::kExited) << r->err.data;
  std::istringstream lines(r->out.data);
  int seen = 0;
  for (std::string line; std::getline(lines, line); ++seen) {
    std::string fd = line.substr(0, line.find(' '));
    std::string target = line.substr(line.find(' ') + 1);
    if (fd == "0" || fd == "1" || fd == "2") {
      EXPECT_EQ(target, "/dev/null") << line;
      continue;
    }
    // Its own: the run's pipes, its wake-up event and its process handles.
    bool own = target.starts_with("pipe:") || target.starts_with("anon_inode:");
    EXPECT_TRUE(own) << "the supervisor holds " << line;
  }
  EXPECT_GE(seen, 4) << r->out.data;
}

TEST(RunProcessTest, DeadlineKillsChildAndGrandchildHoldingThePipes) {
  auto dir = std::filesystem::temp_directory_path() / ("proc_test_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto pidfile = (dir / "grandchild").string();
  // The grandchild keeps stdout open and outlives its parent's shell.
  auto [ctx, cancel] = WithTimeout(Context::Background(), 200ms);
  auto start = Clock::now();
  auto r = RunProcess(ctx, Sh("sleep 30 & echo $! > " + pidfile + "; sleep 30"));
  auto took = Clock::now() - start;
  ASSERT_TRUE(r);
  EXPECT_EQ(r->end, ProcessEnd::kDeadline);
  EXPECT_LT(took, 2s);
  std::ifstream in(pidfile);
  pid_t grandchild = 0;
  in >> grandchild;
  ASSERT_GT(grandchild, 0);
  for (int i = 0; i < 100 && !ProcessGone(grandchild); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(ProcessGone(grandchild));
  std::filesystem::remove_all(dir);
}

// Grandchildren that leave the command's group or session, or are orphaned
// at once, are gone when the call returns, and the call does not wait for
// them to close the pipes they hold.
TEST(RunProcessTest, EscapedDescendantsAreGoneWhenTheCallReturns) {
  auto dir = std::filesystem::temp_directory_path() / ("proc_escape_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  auto pidfile = (dir / "pid").string();
  struct Case {
    std::string name, script;
  };
  const std::vector<Case> cases = {
      {"setsid", "setsid sleep 30 & echo $! > " + pidfile + "; echo started"},
      {"double fork", "( sleep 30 & echo $! > " + pidfile + " ) ; echo started"},
      {"setsid, double fork",
       "setsid sh -c 'sleep 30 & echo $! > " + pidfile + "' & wait; echo started"},
      {"own group", "set -m; sleep 30 & echo $! > " + pidfile + "; echo started"},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(pidfile);
    auto [ctx, cancel] = WithTimeout(Context::Background(), 20s);
    auto start = Clock::now();
    auto r =
        RunProcess(ctx, Sh(c.script + "; while [ ! -s " + pidfile + " ]; do sleep 0.01; done"));
    auto took = Clock::now() - start;
    ASSERT_TRUE(r) << c.name;
    EXPECT_EQ(r->end, ProcessEnd::kExited) << c.name;
    EXPECT_EQ(r->out.data, "started\n") << c.name;
    EXPECT_LT(took, 5s) << c.name << ": the call waited for the grandchild";
    std::ifstream in(pidfile);
    pid_t grandchild = 0;
    in >> grandchild;
    ASSERT_GT(grandchild, 0) << c.name;
    EXPECT_TRUE(ProcessGone(grandchild)) << c.name << ": " << grandchild << " survived";
  }
  std::filesystem::remove_all(dir);
}

TEST(RunProcessTest, ChildSeesOnlyItsThreeStandardDescriptors) {
  // Descriptors of ours without close-on-exec, as a library might leave them.
  int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto r = RunProcess(Context::Background(), Program({"/bin/ls", "/proc/self/fd"}));
  ::close(leaked);
  ::close(fds[0]);
  ::close(fds[1]);
  ASSERT_TRUE(r);
  // ls itself opens /proc/self/fd as 3 to list it.
  EXPECT_EQ(r->out.data, "0\n1\n2\n3\n");
}

TEST(RunProcessTest, ChildStartsUnderTheGivenLimits) {
  auto opts = Program({"/bin/cat", "/proc/self/limits"});
  opts.limits = {{RLIMIT_DATA, 1u << 30, 1u << 30},
                 {RLIMIT_FSIZE, 128u << 20, 128u << 20},
                 {RLIMIT_CPU, 60, 65},
                 {RLIMIT_CORE, 0, 0}};
  auto r = RunProcess(Context::Background(), opts);
  ASSERT_TRUE(r);
  auto line = [&](const std::string& name) {
    auto at = r->out.data.find(name);
    if (at == std::string::npos) return std::string();
    auto end = r->out.data.find('\n', at);
    std::istringstream fields(r->out.data.substr(at + name.size(), end - at - name.size()));
    std::string soft, hard;
    fields >> soft >> hard;
    return soft + " " + hard;
  };
  EXPECT_EQ(line("Max data size"), "1073741824 1073741824") << r->out.data;
  EXPECT_EQ(line("Max file size"), "134217728 134217728");
  EXPECT_EQ(line("Max cpu time"), "60 65");
  EXPECT_EQ(line("Max core file size"), "0 0");

  // A limit the kernel refuses (soft above hard) is a failure to start.
  opts.limits = {{RLIMIT_CPU, 10, 5}};
  auto refused = RunProcess(Context::Background(), opts);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "starting /bin/cat: Invalid argument");
}

TEST(RunProcessTest, CancellationKillsPromptly) {
  auto [ctx, cancel] = WithCancel(Context::Background());
  std::thread canceller([&] {
    std::this_thread::sleep_for(50ms);
    cancel();
  });
  auto start = Clock::now();
  auto r = RunProcess(ctx, Sh("sleep 30"));
  canceller.join();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->end, ProcessEnd::kCanceled);
  EXPECT_LT(Clock::now() - start, 2s);
}

TEST(RunProcessTest, FailsToStartOrAfterTheContextEnded) {
  auto missing = RunProcess(Context::Background(), Program({"/nonexistent/prog"}));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "starting /nonexistent/prog: No such file or directory");

  auto [ctx, cancel] = WithCancel(Context::Background());
  cancel();
  auto late = RunProcess(ctx, Sh("true"));
  ASSERT_FALSE(late);
  EXPECT_TRUE(late.error().IsCanceled());
}

TEST(LookPathTest, SearchesAbsoluteEntriesForExecutables) {
  auto dir = std::filesystem::temp_directory_path() / ("lookpath_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "b");
  std::ofstream(dir / "a" / "tool") << "#!/bin/sh\n";  // not executable
  std::ofstream(dir / "b" / "tool") << "#!/bin/sh\n";
  chmod((dir / "b" / "tool").c_str(), 0755);
  std::string path = (dir / "a").string() + "::relative:" + (dir / "b").string();
  EXPECT_EQ(LookPath("tool", path), (dir / "b" / "tool").string());
  EXPECT_EQ(LookPath("absent", path), std::nullopt);
  EXPECT_EQ(LookPath("", path), std::nullopt);
  // The working directory is never searched, even through an empty entry.
  auto old = std::filesystem::current_path();
  std::filesystem::current_path(dir / "b");
  EXPECT_EQ(LookPath("tool", ":relative"), std::nullopt);
  std::filesystem::current_path(old);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace dozurazi::core
