// Runs the built executable as a child process with a controlled environment
// and standard input, and compares its output and exit status.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "cli/cmdline/help.h"
#include "cli/tree.h"
#include "core/build_info.h"
#include "render/logo.h"
#include "subprocess.h"

namespace dozurazi::cli {
namespace {

using testing::ProcessOptions;
using testing::ProcessResult;
using testing::RunProcess;

ProcessOptions Piped(std::string text) {
  ProcessOptions options;
  options.stdin_text = std::move(text);
  return options;
}

ProcessOptions OnTerminal() {
  ProcessOptions options;
  options.stdout_on_pty = true;
  return options;
}

class BinaryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dozurazi-cli-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    home_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(home_); }

  ProcessResult Dozurazi(std::vector<std::string> args, ProcessOptions options = {}) {
    args.insert(args.begin(), DOZURAZI_BINARY);
    options.env = {"HOME=" + home_, "PATH=/usr/bin:/bin"};
    return RunProcess(args, options);
  }

  // Runs a bash script with the binary's path in $BIN.
  ProcessResult Bash(const std::string& script) {
    ProcessOptions options;
    options.env = {"HOME=" + home_, "PATH=/usr/bin:/bin", std::string("BIN=") + DOZURAZI_BINARY};
    return RunProcess({"/bin/bash", "-c", script}, options);
  }

  std::string home_;
  std::unique_ptr<Command> root_ = NewRootCommand();
};

TEST_F(BinaryTest, HelpGoesToStdoutWithStatusZero) {
  const Command& chat = *root_->FindChild("chat");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--help"}, RenderHelp(*root_)},
      {{"chat"}, RenderHelp(chat)},
      {{"auth"}, RenderHelp(*root_->FindChild("auth"))},
      {{"help", "chat"}, RenderHelp(chat)},
      {{"chat", "ask", "--help"}, RenderHelp(*chat.FindChild("ask"))},
  };
  for (const Case& c : cases) {
    ProcessResult result = Dozurazi(c.args);
    EXPECT_EQ(result.status, 0) << c.args[0];
    EXPECT_EQ(result.out, c.out) << c.args[0];
    EXPECT_EQ(result.err, "") << c.args[0];
  }
}

TEST_F(BinaryTest, UndeclaredOptionTakesTheErrorPath) {
  ProcessResult result = Dozurazi({"chat", "ask", "--execute", "x"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(
      result.err,
      "Error: unknown flag: --execute\n"
      "Usage:\n"
      "  dozurazi chat ask [message] [flags]\n"
      "\n"
      "Flags:\n"
      "  -c, --continue              Continue the most recent conversation\n"
      "      --entity string         Focus on a specific entity\n"
      "  -h, --help                  help for ask\n"
      "      --json                  Write the turn as JSON lines on stdout\n"
      "      --local-commands mode   Run the service's local commands per mode: auto, ask "
      "or off\n"
      "      --raw                   Print the reply's Markdown as sent, without rendering it\n"
      "      --thread string         Continue an existing conversation thread\n"
      "\n"
      "Global Flags:\n"
      "      --account-uuid string   Account UUID to use\n"
      "      --config string         config file (default is "
      "$HOME/.config/dozurazi/config.yaml)\n"
      "      --debug                 trace each request on stderr (also VEXLAR_DEBUG=1)\n"
      "      --endpoint string       VEXlar AI API endpoint\n"
      "\n"
      "unknown flag: --execute\n");
}

TEST_F(BinaryTest, MissingValueTakesTheErrorPath) {
  ProcessResult result = Dozurazi({"auth", "login", "--token"});
  const Command& login = *root_->FindChild("auth")->FindChild("login");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "Error: flag needs an argument: --token\n" + RenderUsage(login) +
                            "\nflag needs an argument: --token\n");
}

// With stdin a pipe the bare root command is a one-shot question, so its
// failure is reported with the root command's usage rather than help.
TEST_F(BinaryTest, RootWithPipedStdinAsks) {
  ProcessResult result = Dozurazi({}, Piped("some log"));
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("Error: ")) << result.err;
  EXPECT_NE(result.err.find("\n" + RenderUsage(*root_) + "\n"), std::string::npos) << result.err;
}

TEST_F(BinaryTest, VersionRedirectedWritesOnlyTheVersionLine) {
  ProcessResult result = Dozurazi({"version"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, std::string("dozurazi version ") + core::kVersion +
                            " (commit: " + core::kCommit + ")\n");
  EXPECT_EQ(result.err, "");
}

TEST_F(BinaryTest, VersionOnATerminalShowsTheLogoOnStderr) {
  ProcessResult result = Dozurazi({"version"}, OnTerminal());
  EXPECT_EQ(result.status, 0);
  // The terminal turns each line feed into CR LF.
  EXPECT_EQ(result.out, std::string("dozurazi version ") + core::kVersion +
                            " (commit: " + core::kCommit + ")\r\n");
  EXPECT_EQ(result.err, render::LogoANSI("  ") + "\n\n");
}

// The JSON form is for scripts: no logo even on a terminal, one parsable line.
TEST_F(BinaryTest, VersionJsonIsOneObjectWithoutTheLogo) {
  const std::string want = std::string(R"({"version":")") + core::kVersion + R"(","commit":")" +
                           core::kCommit + R"(","platform":"linux"})";
  ProcessResult piped = Dozurazi({"version", "--json"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_EQ(piped.out, want + "\n");
  EXPECT_EQ(piped.err, "");
  ProcessResult terminal = Dozurazi({"version", "--json"}, OnTerminal());
  EXPECT_EQ(terminal.out, want + "\r\n");
  EXPECT_EQ(terminal.err, "");
}

// Without HOME and with a user the password database does not know, there is
// no home directory: the start-up hook stops runnable commands, but neither
// help nor a run with --config needs one.
TEST_F(BinaryTest, StartUpHookNeedsAHomeDirectoryUnlessConfigIsGiven) {
  if (getuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv")) {
    GTEST_SKIP() << "needs root and setpriv to run as a user without a home directory";
  }
  auto run = [](std::vector<std::string> args) {
    std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=54321", "--regid=54321",
                                     "--clear-groups", DOZURAZI_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.env = {"PATH=/usr/bin:/bin"};
    return RunProcess(argv, options);
  };
  ProcessResult homeless = run({"version"});
  if (homeless.status == 127) GTEST_SKIP() << "the test user cannot run the binary";
  EXPECT_EQ(homeless.status, 1);
  EXPECT_EQ(homeless.out, "");
  EXPECT_EQ(homeless.err, "Error finding home directory: $HOME is not defined\n");

  ProcessResult with_config = run({"--config", "/dev/null", "version"});
  EXPECT_EQ(with_config.status, 0) << with_config.err;
  EXPECT_TRUE(with_config.out.starts_with("dozurazi version ")) << with_config.out;

  // A file the option names must be there: a typo is not "no settings".
  ProcessResult missing = run({"--config", "/nonexistent/config.yaml", "version"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "reading settings: /nonexistent/config.yaml: no such file\n");

  ProcessResult help = run({"version", "--help"});
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.err, "");
}

TEST_F(BinaryTest, ClosedStdoutEndsQuietly) {
  // The reader is gone before anything is written, so every write fails.
  ProcessResult result = Bash(
      "{ sleep 0.2; \"$BIN\" completion bash; echo \"status=$?\" >&2; } | true; "
      "{ sleep 0.2; \"$BIN\" version; echo \"status=$?\" >&2; } | true");
  EXPECT_EQ(result.err, "status=0\nstatus=0\n");
}

// Output that never arrived is a failure; only a reader that went away (the
// test above) is a quiet end.
TEST_F(BinaryTest, FullDiskIsAnError) {
  for (const char* command : {"version", "--help", "completion bash"}) {
    SCOPED_TRACE(command);
    ProcessResult result =
        Bash(std::string("\"$BIN\" ") + command + " > /dev/full; echo \"status=$?\"");
    EXPECT_EQ(result.out, "status=1\n");
    EXPECT_EQ(result.err, "Error: writing standard output: No space left on device\n");
  }
}

// A settings file that is a FIFO would block every lookup until some writer
// came; the command stops at once and names it.
TEST_F(BinaryTest, SettingsFileThatIsNotAFileFailsAtOnce) {
  std::filesystem::create_directories(home_ + "/.config/dozurazi");
  const std::string fifo = home_ + "/.config/dozurazi/config.yaml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ProcessResult status = Dozurazi({"auth", "status"});
  EXPECT_EQ(status.status, 1);
  EXPECT_EQ(status.out, "");
  EXPECT_EQ(status.err, "reading settings: " + fifo + ": not a regular file\n");
  ProcessResult zero = Dozurazi({"--config", "/dev/zero", "doctor"});
  EXPECT_EQ(zero.status, 1);
  EXPECT_EQ(zero.err, "reading settings: /dev/zero: not a regular file\n");
}

TEST_F(BinaryTest, ClosedStandardStreamsReadAsEmpty) {
  // A closed stdin is no piped input, so the message check comes first; a
  // closed stdout swallows the answer without an error.
  ProcessResult ask = Bash("\"$BIN\" chat ask <&-; echo \"status=$?\"");
  EXPECT_NE(ask.err.find("no message provided. Pass an argument or pipe input via stdin"),
            std::string::npos)
      << ask.err;
  EXPECT_EQ(ask.out, "status=1\n");
  ProcessResult version = Bash("\"$BIN\" version >&-; echo \"status=$?\" >&2");
  EXPECT_EQ(version.err, "status=0\n");
}

TEST_F(BinaryTest, BashCompletionScript) {
  ProcessResult syntax = Bash("\"$BIN\" completion bash | bash -n");
  EXPECT_EQ(syntax.status, 0) << syntax.err;

  struct Case {
    std::string words;  // COMP_WORDS; the last one is being completed
    std::string expected;
  } cases[] = {
      {"dozurazi ch", "chat"},
      {"dozurazi chat a", "ask"},
      {"dozurazi chat ''", "ask history start"},
      {"dozurazi ''", "auth chat completion doctor help version"},
      {"dozurazi chat ask --t", "--thread"},
      {"dozurazi --config f.yaml ch", "chat"},
      {"dozurazi auth login --to", "--token"},
      {"dozurazi -p x --e", "--endpoint"},
      {"dozurazi why ch", ""},
      {"dozurazi help ch", "chat"},
      {"dozurazi completion ''", "bash fish powershell zsh"},
      {"dozurazi --endpoint ''", ""},
  };
  for (const Case& c : cases) {
    ProcessResult result = Bash(
        "source <(\"$BIN\" completion bash) || exit 9\n"
        "COMP_WORDS=(" +
        c.words +
        ")\n"
        "COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))\n"
        "_dozurazi\n"
        "echo \"${COMPREPLY[*]}\"\n");
    EXPECT_EQ(result.status, 0) << c.words << ": " << result.err;
    EXPECT_EQ(result.out, c.expected + "\n") << c.words;
  }
}

TEST_F(BinaryTest, ZshAndFishScriptsParse) {
  bool any = false;
  for (const char* shell : {"zsh", "fish"}) {
    std::string path = std::string("/usr/bin/") + shell;
    if (!std::filesystem::exists(path)) continue;
    any = true;
    ProcessResult result = Bash("\"$BIN\" completion " + std::string(shell) + " | " + path + " -n");
    EXPECT_EQ(result.status, 0) << shell << ": " << result.err;
  }
  if (!any) GTEST_SKIP() << "neither zsh nor fish is installed";
}

}  // namespace
}  // namespace dozurazi::cli
