// Random argument vectors through WindowsCommandLine, split again by
// CommandLineToArgvW and by a real program's C runtime (echo_args.exe, built
// beside this test, started through RunProcess): every split must give back
// the vector. The seed is fixed; DOZURAZI_DIFFERENTIAL_SECONDS sets how long
// each test runs (default 5).

#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/process/process.h"
#include "core/wide_text.h"
#include "core/windows_command_line.h"

namespace dozurazi::core {
namespace {

std::chrono::seconds Budget() {
  const char* value = std::getenv("DOZURAZI_DIFFERENTIAL_SECONDS");
  int seconds = value ? std::atoi(value) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 5);
}

// Pieces that exercise every rule of the split: backslash runs before and
// away from quotes, quotes, the separators, other white space, and text
// outside ASCII (two, three and four bytes of UTF-8).
const std::vector<std::string> kPieces = {"\\",
                                          "\\",
                                          "\\\\",
                                          "\"",
                                          "\"",
                                          " ",
                                          "\t",
                                          "a",
                                          "b",
                                          "\n",
                                          "\v",
                                          "\xc3\xa9",
                                          "\xe4\xb8\xad",
                                          "\xf0\x9f\x98\x80",
                                          "'",
                                          "^",
                                          "&",
                                          "%",
                                          "*",
                                          "=",
                                          "-"};

std::vector<std::string> RandomArguments(std::mt19937& random) {
  std::uniform_int_distribution<int> count(0, 6), length(0, 8);
  std::uniform_int_distribution<size_t> piece(0, kPieces.size() - 1);
  std::vector<std::string> args(static_cast<size_t>(count(random)));
  for (auto& arg : args) {
    for (int n = length(random); n > 0; --n) arg += kPieces[piece(random)];
  }
  return args;
}

std::string Show(const std::vector<std::string>& args) {
  std::string text;
  for (const auto& arg : args) text += "[" + arg + "]";
  return text;
}

TEST(CommandLineDifferentialTest, CommandLineToArgvWGivesTheVectorBack) {
  // Program paths quoted and not, with a trailing backslash before the quote.
  const std::vector<std::string> programs = {"C:\\tools\\tool.exe", "C:\\Program Files\\t.exe",
                                             "C:\\odd folder\\", "tool"};
  std::mt19937 random(20240611);
  auto until = std::chrono::steady_clock::now() + Budget();
  int runs = 0;
  for (; std::chrono::steady_clock::now() < until; ++runs) {
    auto args = RandomArguments(random);
    std::vector<std::string> argv = {programs[static_cast<size_t>(runs) % programs.size()]};
    argv.insert(argv.end(), args.begin(), args.end());
    auto line = WindowsCommandLine(argv);
    ASSERT_TRUE(line) << line.error().message();
    int count = 0;
    wchar_t** split = CommandLineToArgvW(Widen(*line).c_str(), &count);
    ASSERT_NE(split, nullptr);
    std::vector<std::string> back;
    for (int i = 0; i < count; ++i) back.push_back(Narrow(split[i]));
    LocalFree(split);
    ASSERT_EQ(back, argv) << "run " << runs << ": " << Show(argv) << " as " << *line;
  }
  std::printf("%d vectors\n", runs);
}

std::vector<std::string> ParseEcho(const std::string& out) {
  std::vector<std::string> args;
  size_t at = 0;
  while (at < out.size()) {
    size_t colon = out.find(':', at);
    if (colon == std::string::npos) break;
    size_t n = std::stoul(out.substr(at, colon - at));
    args.push_back(out.substr(colon + 1, n));
    at = colon + 1 + n;
  }
  return args;
}

TEST(CommandLineDifferentialTest, ChildsCRuntimeGetsTheVector) {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  auto echo = std::filesystem::path(std::wstring(self, n)).parent_path() / L"echo_args.exe";
  std::mt19937 random(20240612);
  auto until = std::chrono::steady_clock::now() + Budget();
  int runs = 0;
  for (; std::chrono::steady_clock::now() < until; ++runs) {
    ProcessOptions options;
    options.argv = RandomArguments(random);
    options.argv.insert(options.argv.begin(), Narrow(echo.wstring()));
    auto r = RunProcess(Context::Background(), options);
    ASSERT_TRUE(r) << r.error().message();
    ASSERT_EQ(r->exit_code, 0);
    std::vector<std::string> sent(options.argv.begin() + 1, options.argv.end());
    ASSERT_EQ(ParseEcho(r->out.data), sent)
        << "run " << runs << ": " << Show(sent) << " as " << *WindowsCommandLine(options.argv);
  }
  std::printf("%d runs\n", runs);
}

// A batch file that forwards %* to echo_args, as gcloud.cmd forwards its
// arguments: what cmd.exe lets through must arrive as sent, and whatever the
// batch rule accepts must come back unchanged.
TEST(CommandLineDifferentialTest, BatchFileForwardsWhatTheRuleAccepts) {
  wchar_t self[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  const auto folder = std::filesystem::path(std::wstring(self, n)).parent_path();
  const auto batch = folder / L"forward_args.cmd";
  {
    std::FILE* file = _wfopen(batch.c_str(), L"wb");
    ASSERT_NE(file, nullptr);
    const std::string text = "@\"" + Narrow((folder / L"echo_args.exe").wstring()) + "\" %*\r\n";
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
  const std::vector<std::vector<std::string>> everyday = {
      {"compute", "instances", "list", "--filter=status!=TERMINATED", "--format=value(name)"},
      {"container", "clusters", "list", "--filter=name:(prod OR stage)",
       "--format=table(name,location)"},
      {"(x)", "a,b;c", "two words", "", "x=y"},
  };
  const std::vector<std::string> pieces = {"a", " ", "!", "(",  ")",        "&", "|", "<", ">",
                                           "=", ",", ";", "\\", "\xc3\xa9", "-", "%", "^", "\""};
  std::mt19937 random(20270104);
  std::uniform_int_distribution<int> count(0, 5), length(0, 6);
  std::uniform_int_distribution<size_t> piece(0, pieces.size() - 1);
  auto until = std::chrono::steady_clock::now() + Budget();
  int runs = 0, accepted = 0;
  for (; runs < static_cast<int>(everyday.size()) || std::chrono::steady_clock::now() < until;
       ++runs) {
    std::vector<std::string> args;
    if (runs < static_cast<int>(everyday.size())) {
      args = everyday[static_cast<size_t>(runs)];
    } else {
      args.resize(static_cast<size_t>(count(random)));
      for (auto& arg : args) {
        for (int k = length(random); k > 0; --k) arg += pieces[piece(random)];
      }
    }
    ProcessOptions options;
    options.argv = args;
    options.argv.insert(options.argv.begin(), Narrow(batch.wstring()));
    if (!CheckBatchArguments(options.argv)) {
      ASSERT_GE(runs, static_cast<int>(everyday.size())) << "refused: " << Show(args);
      continue;
    }
    ++accepted;
    auto r = RunProcess(Context::Background(), options);
    ASSERT_TRUE(r) << r.error().message();
    ASSERT_EQ(ParseEcho(r->out.data), args) << "run " << runs << ": " << Show(args);
  }
  std::printf("%d vectors, %d accepted\n", runs, accepted);
}

}  // namespace
}  // namespace dozurazi::core
