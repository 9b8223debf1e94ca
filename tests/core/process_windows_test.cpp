// The Windows runner, against process_windows_child.exe (built beside this
// test) and cmd.exe.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "core/process/low_integrity_token_windows.h"
#include "core/process/process.h"
#include "core/wide_text.h"

namespace dozurazi::core {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

fs::path OwnFolder() {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  return fs::path(std::wstring(self, n)).parent_path();
}

std::string ChildPath() {
  return Narrow((OwnFolder() / L"process_windows_child.exe").wstring());
}

ProcessOptions Program(std::vector<std::string> argv) {
  ProcessOptions options;
  options.argv = std::move(argv);
  return options;
}

ProcessOptions Child(std::vector<std::string> args) {
  args.insert(args.begin(), ChildPath());
  return Program(std::move(args));
}

// A fresh folder under the temporary folder, removed at the end.
class TempFolder {
 public:
  TempFolder() {
    path_ = fs::temp_directory_path() /
            ("process_windows_test_" + std::to_string(GetCurrentProcessId()) + "_" +
             std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  std::string Utf8(const std::string& name = "") const {
    return Narrow((name.empty() ? path_ : path_ / name).wstring());
  }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(path_ / name, std::ios::binary) << text;
  }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

bool ProcessGone(DWORD pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!process) return true;
  bool gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return gone;
}

DWORD ReadPid(const fs::path& file) {
  std::ifstream in(file);
  DWORD pid = 0;
  in >> pid;
  return pid;
}

bool UnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

TEST(RunProcessWindowsTest, ExitCodesReadUnsigned) {
  struct Case {
    std::vector<std::string> args;
    int64_t code;
  };
  const std::vector<Case> cases = {
      {{"exit", "0"}, 0},
      {{"exit", "3"}, 3},
      {{"exit", "3221225477"}, 3221225477},
      // A crash ends the process at once with its exception code.
      {{"crash"}, 3221225477},
  };
  for (const auto& c : cases) {
    auto r = RunProcess(Context::Background(), Child(c.args));
    ASSERT_TRUE(r) << c.args[0] << ": " << r.error().message();
    EXPECT_EQ(r->end, ProcessEnd::kExited) << c.args[0];
    EXPECT_EQ(r->exit_code, c.code) << c.args[0];
  }
}

TEST(RunProcessWindowsTest, CapturesStreamsKeepsFirstBytesAndMerges) {
  auto opts = Child({"out", "200000", "10"});
  opts.keep_bytes = 100;
  auto r = RunProcess(Context::Background(), opts);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->out.data, std::string(100, 'x'));
  EXPECT_EQ(r->out.total, 200000u);
  EXPECT_TRUE(r->out.Truncated());
  EXPECT_EQ(r->err.data, std::string(10, 'y'));
  EXPECT_FALSE(r->err.Truncated());

  auto merged = Child({"interleave"});
  merged.merge_output = true;
  r = RunProcess(Context::Background(), merged);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->out.data, "abc");
  EXPECT_TRUE(r->err.data.empty());
}

TEST(RunProcessWindowsTest, ChildHasNullInputAndOnlyTheHandlesItIsGiven) {
  auto r = RunProcess(Context::Background(), Child({"stdin"}));
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->out.data, "0");

  // An inheritable handle of ours, as a library might leave one.
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  HANDLE event = CreateEventW(&sa, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  auto value = std::to_string(reinterpret_cast<uintptr_t>(event));
  r = RunProcess(Context::Background(), Child({"handle", value}));
  bool set = WaitForSingleObject(event, 0) == WAIT_OBJECT_0;
  CloseHandle(event);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->out.data, "not inherited");
  EXPECT_FALSE(set);
}

TEST(RunProcessWindowsTest, EnvironmentOverrideReplacesTheChildsEnvironment) {
  auto opts = Child({"env", "ONLY", "lower", "PATH"});
  // Out of order and mixed in case: the block is sorted before it is passed.
  opts.env = std::vector<std::string>{"ONLY=1", "lower=two words", "Abc=3", "=C:=C:\\"};
  auto r = RunProcess(Context::Background(), opts);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->out.data, "ONLY=1\nlower=two words\nPATH unset\n");
}

TEST(RunProcessWindowsTest, DeadlineKillsChildAndGrandchild) {
  TempFolder dir;
  auto pidfile = dir.path() / "grandchild";
  auto [ctx, cancel] = WithTimeout(Context::Background(), 500ms);
  auto start = Clock::now();
  auto r = RunProcess(ctx, Child({"spawn", Narrow(pidfile.wstring())}));
  auto took = Clock::now() - start;
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->end, ProcessEnd::kDeadline);
  EXPECT_EQ(r->out.data, "started\n");
  EXPECT_LT(took, 3s);
  DWORD grandchild = ReadPid(pidfile);
  ASSERT_GT(grandchild, 0u);
  EXPECT_TRUE(ProcessGone(grandchild));
}

// The program ends but leaves a grandchild holding the pipes: the call
// returns at once and the grandchild is gone.
TEST(RunProcessWindowsTest, LeftoverDescendantsAreGoneWhenTheCallReturns) {
  TempFolder dir;
  auto pidfile = dir.path() / "grandchild";
  auto [ctx, cancel] = WithTimeout(Context::Background(), 20s);
  auto start = Clock::now();
  auto r = RunProcess(ctx, Child({"spawn-exit", Narrow(pidfile.wstring())}));
  auto took = Clock::now() - start;
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->end, ProcessEnd::kExited);
  EXPECT_EQ(r->exit_code, 0);
  EXPECT_EQ(r->out.data, "started\n");
  EXPECT_LT(took, 5s);
  DWORD grandchild = ReadPid(pidfile);
  ASSERT_GT(grandchild, 0u);
  EXPECT_TRUE(ProcessGone(grandchild));
}

TEST(RunProcessWindowsTest, NoProcessBreaksAwayFromTheJob) {
  auto r = RunProcess(Context::Background(), Child({"breakaway"}));
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->out.data, "refused");
}

TEST(RunProcessWindowsTest, CancellationKillsPromptly) {
  auto [ctx, cancel] = WithCancel(Context::Background());
  Clock::time_point cancelled;
  std::thread canceller([&, &cancel = cancel] {
    std::this_thread::sleep_for(300ms);
    cancelled = Clock::now();
    cancel();
  });
  auto r = RunProcess(ctx, Child({"sleep"}));
  auto returned = Clock::now();
  canceller.join();
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->end, ProcessEnd::kCanceled);
  EXPECT_LT(returned - cancelled, 500ms);
  std::printf("returned %lld ms after the cancel\n",
              static_cast<long long>((returned - cancelled) / 1ms));
}

TEST(RunProcessWindowsTest, FloodLimitKillsTheJob) {
  auto opts = Child({"flood"});
  opts.keep_bytes = 16;
  opts.kill_after_bytes = 1 << 20;
  auto r = RunProcess(Context::Background(), opts);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->end, ProcessEnd::kFlood);
  EXPECT_EQ(r->out.data, std::string(16, 'z'));
}

TEST(RunProcessWindowsTest, JobCarriesTheLimits) {
  auto opts = Child({"limits"});
  opts.memory_limit_bytes = 1u << 30;
  opts.cpu_limit_seconds = 60;
  auto r = RunProcess(Context::Background(), opts);
  ASSERT_TRUE(r) << r.error().message();
  if (r->out.data == "flags=0 memory=0 time=0" && UnderWine()) {
    GTEST_SKIP() << "Wine reports no job limits to the processes in a job";
  }
  const DWORD flags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE |
                      JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
                      JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_PROCESS_TIME;
  EXPECT_EQ(r->out.data, "flags=" + std::to_string(flags) + " memory=1073741824 time=600000000");
  auto greedy = Child({"alloc", "1536"});
  greedy.memory_limit_bytes = opts.memory_limit_bytes;
  r = RunProcess(Context::Background(), greedy);
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->out.data, "refused");

  // POSIX resource limits have no meaning here: refused, not dropped.
  opts.limits = {{4, 0, 0}};
  EXPECT_FALSE(RunProcess(Context::Background(), opts));
}

// The privileges a token holds, and whether it holds the administrators
// group as anything but deny-only.
struct TokenTraits {
  DWORD privileges = 0;
  bool administrators_grant = false;
};

TokenTraits TraitsOf(HANDLE token) {
  TokenTraits traits;
  std::vector<unsigned char> buffer(64 * 1024);
  DWORD size = 0;
  if (GetTokenInformation(token, TokenPrivileges, buffer.data(), buffer.size(), &size)) {
    traits.privileges = reinterpret_cast<TOKEN_PRIVILEGES*>(buffer.data())->PrivilegeCount;
  }
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                           0, 0, &administrators);
  if (GetTokenInformation(token, TokenGroups, buffer.data(), buffer.size(), &size)) {
    auto* groups = reinterpret_cast<TOKEN_GROUPS*>(buffer.data());
    for (DWORD i = 0; i < groups->GroupCount; ++i) {
      if (EqualSid(groups->Groups[i].Sid, administrators) &&
          !(groups->Groups[i].Attributes & SE_GROUP_USE_FOR_DENY_ONLY)) {
        traits.administrators_grant = true;
      }
    }
  }
  FreeSid(administrators);
  return traits;
}

TEST(RunProcessWindowsTest, ConfinedChildStartsRestrictedAtLowIntegrity) {
  // The token itself: no privilege but walking folders, no administrators
  // group that grants.
  auto token = MakeLowIntegrityToken();
  ASSERT_TRUE(token) << token.error().message();
  TokenTraits traits = TraitsOf(token->get());
  EXPECT_LE(traits.privileges, 1u);
  EXPECT_FALSE(traits.administrators_grant);

  // The child's own view of the token it started with.
  auto confined = Child({"token"});
  confined.confinement = Confinement{};
  auto r = RunProcess(Context::Background(), confined);
  ASSERT_TRUE(r) << r.error().message();
  const auto& seen = r->out.data;
  ASSERT_TRUE(seen.starts_with("integrity=")) << seen;
  EXPECT_LE(std::stoul(seen.substr(seen.rfind('=') + 1)), 1u) << seen;
  auto plain = RunProcess(Context::Background(), Child({"token"}));
  ASSERT_TRUE(plain) << plain.error().message();
  EXPECT_NE(plain->out.data, seen);

  if (UnderWine() && IntegrityLevelOf(token->get()) != DWORD{SECURITY_MANDATORY_LOW_RID}) {
    GTEST_SKIP() << "Wine keeps no integrity level in a token; the privileges were checked";
  }
  EXPECT_EQ(IntegrityLevelOf(token->get()), DWORD{SECURITY_MANDATORY_LOW_RID});
  EXPECT_TRUE(seen.starts_with("integrity=" + std::to_string(SECURITY_MANDATORY_LOW_RID) + " "))
      << seen;
}

TEST(RunProcessWindowsTest, FailsToStartOrAfterTheContextEnded) {
  auto missing = RunProcess(Context::Background(), Program({"C:\\nonexistent\\prog.exe"}));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message().starts_with("starting C:\\nonexistent\\prog.exe: "))
      << missing.error().message();

  auto [ctx, cancel] = WithCancel(Context::Background());
  cancel();
  auto late = RunProcess(ctx, Child({"exit", "0"}));
  ASSERT_FALSE(late);
  EXPECT_TRUE(late.error().IsCanceled());
}

TEST(RunProcessWindowsTest, RunsABatchFileWithSafeArgumentsOnly) {
  TempFolder dir;
  // The quoted folder name has a space and parentheses, as Program Files (x86) does.
  fs::create_directories(dir.path() / "with space (x86)");
  dir.Write("with space (x86)/show.cmd", "@echo off\r\necho [%1] [%~2] [%3] [%4]\r\nexit /b 7\r\n");
  std::string batch = dir.Utf8("with space (x86)/show.cmd");
  auto r =
      RunProcess(Context::Background(), Program({batch, "plain", "two words", "a=b", "user@host"}));
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->end, ProcessEnd::kExited);
  EXPECT_EQ(r->exit_code, 7);
  EXPECT_EQ(r->out.data, "[plain] [two words] [\"a=b\"] [user@host]\r\n");

  // A relative name is taken in the working folder, as for any program, and
  // never looked for on PATH (where cmd.exe would look for a bare name).
  auto old = fs::current_path();
  fs::current_path(dir.path() / "with space (x86)");
  auto relative = RunProcess(Context::Background(), Program({"show.cmd"}));
  fs::current_path(old);
  ASSERT_TRUE(relative) << relative.error().message();
  EXPECT_EQ(relative->exit_code, 7);
  wchar_t saved_path[32767];
  DWORD saved = GetEnvironmentVariableW(L"PATH", saved_path, 32767);
  SetEnvironmentVariableW(L"PATH", (dir.path() / "with space (x86)").c_str());
  auto on_path = RunProcess(Context::Background(), Program({"show.cmd"}));
  SetEnvironmentVariableW(L"PATH", saved > 0 ? saved_path : nullptr);
  ASSERT_FALSE(on_path) << on_path->out.data;
  EXPECT_TRUE(on_path.error().message().starts_with("starting show.cmd: "));

  // A batch file that hands its arguments on, as tool shims do: the program
  // behind it gets them as they were given.
  dir.Write("forward.cmd", "@\"" + ChildPath() + "\" args %*\r\n");
  const std::vector<std::string> args = {"plain", "two words", R"(with space\)", R"(c:\dir\)",
                                         "a=b",   "",          "x,y;z",          "user@host"};
  std::vector<std::string> argv = {dir.Utf8("forward.cmd")};
  argv.insert(argv.end(), args.begin(), args.end());
  r = RunProcess(Context::Background(), Program(argv));
  ASSERT_TRUE(r) << r.error().message();
  std::string expected;
  for (const auto& arg : args) expected += std::to_string(arg.size()) + ":" + arg;
  EXPECT_EQ(r->out.data, expected);

  // Parentheses are quoted, so they arrive as text.
  auto grouped = RunProcess(Context::Background(), Program({batch, "(x)", "a)"}));
  ASSERT_TRUE(grouped) << grouped.error().message();
  EXPECT_EQ(grouped->out.data, "[\"(x)\"] [a)] [] []\r\n");
  for (std::string bad : {"a&echo injected", "%PATH%", "x|y", "a>b", "a\"b", "line\nbreak"}) {
    auto refused = RunProcess(Context::Background(), Program({batch, "ok", bad}));
    ASSERT_FALSE(refused) << bad;
    EXPECT_TRUE(refused.error().message().starts_with(
        "refusing to pass these arguments to a batch file (cmd.exe would read "))
        << refused.error().message();
  }
}

// Look-alikes that a program reading its command line in the system code
// page would get as '"', '\\' or a space, splitting one argument in two.
TEST(RunProcessWindowsTest, RefusesLookAlikesTheCodePageWouldSplitOn) {
  if (GetACP() == CP_UTF8) GTEST_SKIP() << "the system code page is UTF-8: nothing is mapped";
  for (std::string arg : {"a\xef\xbc\x82 --flag", "x\xef\xbc\xbc", "a\xe3\x80\x80--flag"}) {
    auto r = RunProcess(Context::Background(), Child({"args", arg}));
    ASSERT_FALSE(r) << arg << " reached the child as " << r->out.data;
    EXPECT_TRUE(r.error().message().starts_with("refusing to start ")) << r.error().message();
  }
  // Other text outside ASCII reaches it (here as the code page has it).
  auto r = RunProcess(Context::Background(), Child({"args", "caf\xc3\xa9"}));
  ASSERT_TRUE(r) << r.error().message();
  if (GetACP() == 1252) {
    EXPECT_EQ(r->out.data, "4:caf\xe9");
  }
}

// PATHEXT set for one test, and put back.
class ScopedPathext {
 public:
  explicit ScopedPathext(const wchar_t* value) {
    wchar_t buffer[1024];
    DWORD n = GetEnvironmentVariableW(L"PATHEXT", buffer, 1024);
    if (n > 0 && n < 1024) saved_ = std::wstring(buffer, n);
    SetEnvironmentVariableW(L"PATHEXT", value);
  }
  ~ScopedPathext() { SetEnvironmentVariableW(L"PATHEXT", saved_ ? saved_->c_str() : nullptr); }

 private:
  std::optional<std::wstring> saved_;
};

TEST(LookPathWindowsTest, SearchesAbsoluteEntriesWithPathext) {
  TempFolder dir;
  for (auto sub : {"a", "b", "c", "d"}) fs::create_directories(dir.path() / sub);
  dir.Write("a/tool.js", "");  // not a kind we can start
  dir.Write("b/tool.cmd", "");
  dir.Write("b/tool.exe", "");
  dir.Write("c/other.EXE", "");
  fs::create_directories(dir.path() / "d" / "tool.exe");  // a folder, not a program
  std::string a = dir.Utf8("a"), b = dir.Utf8("b"), c = dir.Utf8("c"), d = dir.Utf8("d");
  std::string path = d + ";;relative;" + a + ";\"" + b + "\";" + c;

  {
    ScopedPathext pathext(nullptr);  // unset: .COM;.EXE;.BAT;.CMD
    EXPECT_EQ(LookPath("tool", path), b + "\\tool.exe");
    EXPECT_EQ(LookPath("tool.cmd", path), b + "\\tool.cmd");
    EXPECT_EQ(LookPath("TOOL.EXE", path), b + "\\TOOL.EXE");
    EXPECT_EQ(LookPath("other", path), c + "\\other.exe");
    EXPECT_EQ(LookPath("tool.js", path), std::nullopt);
    EXPECT_EQ(LookPath("absent", path), std::nullopt);
    EXPECT_EQ(LookPath("", path), std::nullopt);
    // A name with a folder is not searched for, but gets the extensions.
    EXPECT_EQ(LookPath(b + "\\tool", path), b + "\\tool.exe");
    EXPECT_EQ(LookPath(a + "/tool", ""), std::nullopt);
  }
  {
    ScopedPathext pathext(L".JS;.CMD;.EXE");
    EXPECT_EQ(LookPath("tool", path), b + "\\tool.cmd");
  }
  // The working folder is never searched, even through an empty or relative entry.
  auto old = fs::current_path();
  fs::current_path(dir.path() / "b");
  EXPECT_EQ(LookPath("tool", ";relative;."), std::nullopt);
  fs::current_path(old);
}

}  // namespace
}  // namespace dozurazi::core
