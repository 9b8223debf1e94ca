#include "core/windows_command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dozurazi::core {
namespace {

TEST(WindowsCommandLineTest, QuotesWhatAnyCommandLineReaderWouldChange) {
  struct Case {
    std::vector<std::string> argv;
    std::string line;
  };
  const std::vector<Case> cases = {
      {{"prog"}, "prog"},
      {{""}, R"("")"},
      {{R"(C:\Program Files\a.exe)", "x"}, R"("C:\Program Files\a.exe" x)"},
      // The program's quotes take no escapes: its trailing backslash stays single.
      {{R"(C:\odd dir\)", "x"}, R"("C:\odd dir\" x)"},
      {{"p", ""}, R"(p "")"},
      {{"p", "a b", "c"}, R"(p "a b" c)"},
      {{"p", "tab\there", "new\nline", "v\vtab"}, "p \"tab\there\" \"new\nline\" \"v\vtab\""},
      // Backslashes are literal unless a quote mark follows them.
      {{"p", R"(a\b)", R"(a\)", R"(\\server\share)"}, R"(p a\b a\ \\server\share)"},
      {{"p", R"(a b\)"}, R"(p "a b\\")"},
      {{"p", R"(a b\\)"}, R"(p "a b\\\\")"},
      {{"p", R"(a"b)"}, R"(p "a\"b")"},
      {{"p", R"(a\"b)"}, R"(p "a\\\"b")"},
      {{"p", R"(\\")"}, R"(p "\\\\\"")"},
      {{"p", R"(")"}, R"(p "\"")"},
      {{"p", "\xc3\xa9\xe4\xb8\xad", "&|<>^%"}, "p \"\xc3\xa9\xe4\xb8\xad\" \"&|<>^%\""},
      // What the Cygwin and MSYS runtimes would expand in a bare word
      // (wildcards, braces, ~, single quotes, @file) is always quoted; plain
      // words, options and paths stay bare.
      {{"p", "*.log", "a?c", "[ab]", "{x,y}", "~/.aws", "it's", "@args"},
       R"(p "*.log" "a?c" "[ab]" "{x,y}" "~/.aws" "it's" "@args")"},
      {{"p", "get", "pods", "-n=prod", "--output=json", "C:\\x\\y.txt", "a,b+c%d"},
       R"(p get pods -n=prod --output=json C:\x\y.txt a,b+c%d)"},
  };
  for (const auto& c : cases) {
    auto line = WindowsCommandLine(c.argv);
    ASSERT_TRUE(line) << c.line << ": " << line.error().message();
    EXPECT_EQ(*line, c.line);
  }
}

TEST(WindowsCommandLineTest, RefusesWhatNoLineCanCarry) {
  EXPECT_FALSE(WindowsCommandLine({}));
  auto quoted = WindowsCommandLine({R"(C:\a"b.exe)"});
  ASSERT_FALSE(quoted);
  EXPECT_EQ(quoted.error().message(), R"(a program path cannot hold a quotation mark: C:\a"b.exe)");
  EXPECT_FALSE(WindowsCommandLine({"p", std::string("a\0b", 3)}));
}

TEST(WindowsCommandLineTest, RecognisesBatchFilesAsWindowsDoes) {
  struct Case {
    std::string path;
    bool batch;
  };
  const std::vector<Case> cases = {
      {"x.bat", true},     {R"(C:\t\X.BAT)", true},
      {"x.cmd", true},     {"x.Cmd", true},
      {"x.bat.", true},    {"x.bat ", true},
      {"x.cmd. . ", true}, {".bat", true},
      {"x.exe", false},    {"x.bat.exe", false},
      {"x.batx", false},   {R"(C:\d.bat\x.exe)", false},
      {"bat", false},      {"", false},
      {"...", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsBatchFile(c.path), c.batch) << "'" << c.path << "'";
}

constexpr std::string_view kCmd = R"(C:\Windows\System32\cmd.exe)";

TEST(WindowsCommandLineTest, BatchLineQuotesForCmdAndTheProgramBehindIt) {
  auto line = BatchCommandLine(
      kCmd, {R"(C:\Program Files (x86)\a&b\t.cmd)", "x", "two words", "a=b", "a,b", "a;b", "",
             R"(c:\dir\)", R"(with space\)", "user@host", "--format=json"});
  ASSERT_TRUE(line) << line.error().message();
  EXPECT_EQ(*line,
            R"(C:\Windows\System32\cmd.exe /d /s /v:off /c ""C:\Program Files (x86)\a&b\t.cmd")"
            R"( x "two words" "a=b" "a,b" "a;b" "" c:\dir\ "with space\\" user@host)"
            R"( "--format=json"")");

  // cmd.exe would take the forward slashes for switches.
  line = BatchCommandLine(kCmd, {"C:/tools/t.bat"});
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, R"(C:\Windows\System32\cmd.exe /d /s /v:off /c ""C:\tools\t.bat"")");
}

TEST(WindowsCommandLineTest, RefusesWhatCmdWouldRead) {
  const std::string batch = R"(C:\t\a.cmd)";
  struct Case {
    std::vector<std::string> argv;
    std::string message;
  };
  const std::string args = "refusing to pass these arguments to a batch file (cmd.exe would read ";
  const std::string path = "refusing to run this batch file (cmd.exe would read ";
  std::vector<Case> cases;
  for (char c : std::string("%^&|<>\"")) {
    cases.push_back({{batch, "ok", std::string("a") + c + "b"},
                     args + "the '" + c + "' in argument 2 as its own syntax)"});
  }
  for (char c : {'\r', '\n', '\t', '\x1b', '\x7f', '\0'}) {
    char code[8];
    std::snprintf(code, sizeof code, "%04X", static_cast<unsigned>(c));
    cases.push_back(
        {{batch, std::string("a") + c},
         args + "the control character U+" + code + " in argument 1 as its own syntax)"});
  }
  // Two `!` could name a variable when the batch file expands them late.
  cases.push_back(
      {{batch, "--filter=a!=b", "x!"}, args + "the '!' in argument 2 as its own syntax)"});
  cases.push_back({{R"(C:\100%\a.bat)"}, path + "the '%' in its path as its own syntax)"});
  cases.push_back({{R"(C:\wow!\a.bat)"}, path + "the '!' in its path as its own syntax)"});
  cases.push_back(
      {{"C:\\a\nb.bat"}, path + "the control character U+000A in its path as its own syntax)"});
  for (const auto& c : cases) {
    EXPECT_EQ(CheckBatchArguments(c.argv).error().message(), c.message);
    auto line = BatchCommandLine(kCmd, c.argv);
    ASSERT_FALSE(line) << c.message;
    EXPECT_EQ(line.error().message(), c.message);
  }

  EXPECT_TRUE(CheckBatchArguments({batch, "plain", "two words", "user@host", "*.txt", "a=b"}));
  // Everyday gcloud arguments: inside quotes cmd.exe reads these as text.
  auto gcloud =
      BatchCommandLine(kCmd, {batch, "compute", "instances", "list", "--filter=status!=TERMINATED",
                              "--format=value(name)", "(x)"});
  ASSERT_TRUE(gcloud) << gcloud.error().message();
  EXPECT_EQ(*gcloud,
            R"x(C:\Windows\System32\cmd.exe /d /s /v:off /c ""C:\t\a.cmd" compute instances)x"
            R"x( list "--filter=status!=TERMINATED" "--format=value(name)" "(x)"")x");
  auto longest = BatchCommandLine(kCmd, {batch, std::string(9000, 'x')});
  ASSERT_FALSE(longest);
  EXPECT_EQ(longest.error().message(),
            "the command line is longer than cmd.exe reads (8191 characters)");
}

}  // namespace
}  // namespace dozurazi::core
