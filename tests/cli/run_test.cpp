#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "cli/cmdline/help.h"
#include "cli/handlers.h"
#include "cli/root.h"
#include "cli/tree.h"

namespace dozurazi::cli {
namespace {

// An in-memory stream whose text can be read back.
class Capture {
 public:
  Capture() : stream_(open_memstream(&data_, &size_)) {}
  ~Capture() {
    std::fclose(stream_);
    std::free(data_);
  }
  std::FILE* stream() const { return stream_; }
  std::string Text() {
    std::fflush(stream_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  std::FILE* stream_;
};

struct RunOutcome {
  int status;
  std::string out;
  std::string err;
};

RunOutcome RunTree(const Command& root, const std::vector<std::string>& args) {
  Capture out, err;
  Io io{0, out.stream(), err.stream(), true, false, false};
  int status = Run(root, args, io);
  return {status, out.Text(), err.Text()};
}

TEST(RunTest, HandlerErrorTakesTheErrorPath) {
  Command root("tool", "A tool");
  root.AddPersistentFlag({"config", 0, "config file", &Options::config});
  root.SetHandler([](const Invocation&) -> core::Status { return core::Fail("it broke"); });
  RunOutcome outcome = RunTree(root, {"--config", "/dev/null"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "Error: it broke\n" + RenderUsage(root) + "\nit broke\n");
}

TEST(RunTest, HandlerGetsOptionsAndWords) {
  Command root("tool", "A tool");
  root.AddPersistentFlag({"config", 0, "config file", &Options::config});
  Invocation seen;
  root.SetHandler([&seen](const Invocation& inv) -> core::Status {
    seen = inv;
    return {};
  });
  RunOutcome outcome = RunTree(root, {"a", "--config=/dev/null", "b"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(seen.command, &root);
  EXPECT_EQ(seen.options.config, "/dev/null");
  EXPECT_EQ(seen.words, (std::vector<std::string>{"a", "b"}));
}

// Help of every kind goes to stdout with status 0 and never runs a handler
// (the stub handlers would fail).
TEST(RunTest, HelpRequests) {
  auto root = NewRootCommand();
  const Command& chat = *root->FindChild("chat");
  const Command& ask = *chat.FindChild("ask");
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--help"}, RenderHelp(*root)},
      {{"chat"}, RenderHelp(chat)},
      {{"chat", "unused", "words"}, RenderHelp(chat)},
      {{"help", "chat"}, RenderHelp(chat)},
      {{"help", "chat", "ask"}, RenderHelp(ask)},
      {{"help"}, RenderHelp(*root)},
      {{"chat", "ask", "-h"}, RenderHelp(ask)},
      {{"doctor", "--help"}, RenderHelp(*root->FindChild("doctor"))},
      {{"help", "nope"}, "Unknown help topic \"nope\"\n" + RenderUsage(*root)},
  };
  for (const Case& c : cases) {
    RunOutcome outcome = RunTree(*root, c.args);
    EXPECT_EQ(outcome.status, 0) << c.args[0];
    EXPECT_EQ(outcome.out, c.out) << c.args[0];
    EXPECT_EQ(outcome.err, "") << c.args[0];
  }
}

TEST(RunTest, ParseErrorShowsTheFailingCommandsUsage) {
  auto root = NewRootCommand();
  const Command& ask = *root->FindChild("chat")->FindChild("ask");
  RunOutcome outcome = RunTree(*root, {"chat", "ask", "--execute", "x"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "Error: unknown flag: --execute\n" + RenderUsage(ask) + "\nunknown flag: --execute\n");
}

TEST(RunRootTest, OneWordNearACommandIsRefusedNotSent) {
  auto root = NewRootCommand();
  const struct {
    const char* word;
    const char* command;
  } cases[] = {
      {"doctr", "doctor"}, {"docter", "doctor"}, {"versoin", "version"}, {"chta", "chat"},
      {"aut", "auth"},     {"hlep", "help"},     {"Doctor", "doctor"},
  };
  for (const auto& c : cases) {
    const std::string message = std::string("unknown command \"") + c.word + "\"; did you mean \"" +
                                c.command + "\"? To ask it as a question: vexlarai -p " + c.word;
    RunOutcome outcome = RunTree(*root, {"--config", "/dev/null", c.word});
    EXPECT_EQ(outcome.status, 1) << c.word;
    EXPECT_EQ(outcome.out, "") << c.word;
    EXPECT_EQ(outcome.err, "Error: " + message + "\n" + RenderUsage(*root) + "\n" + message + "\n")
        << c.word;
  }
}

struct RootCase {
  const char* name;
  std::string prompt;
  std::vector<std::string> words;
  bool stdin_tty;
  bool asks;
  std::vector<std::string> ask_words;
};

TEST(RunRootTest, ChoosesBetweenHelpAndAsk) {
  auto root = NewRootCommand();
  const RootCase cases[] = {
      {"NothingOnTerminal", "", {}, true, false, {}},
      {"NothingFromPipe", "", {}, false, true, {}},
      {"WordsOnTerminal", "", {"why", "slow"}, true, true, {"why", "slow"}},
      {"PromptFirst", "why", {"is", "slow"}, true, true, {"why", "is", "slow"}},
      // Only a lone word is checked for a typo of a command name.
      {"TwoWordsNearACommand", "", {"doctr", "now"}, true, true, {"doctr", "now"}},
      {"PromptNearACommand", "doctr", {}, true, true, {"doctr"}},
      {"OneWordFarFromEveryCommand", "", {"latency"}, true, true, {"latency"}},
  };
  for (const RootCase& c : cases) {
    Capture out, err;
    Invocation inv{root.get(), {}, c.words, {0, out.stream(), err.stream(), c.stdin_tty}};
    inv.options.prompt = c.prompt;
    inv.options.thread = "kept out";
    bool asked = false;
    Invocation seen;
    core::Status status = RunRootWith(inv, [&](const Invocation& ask) -> core::Status {
      asked = true;
      seen = ask;
      return core::Fail("from ask");
    });
    EXPECT_EQ(asked, c.asks) << c.name;
    if (c.asks) {
      ASSERT_FALSE(status) << c.name;
      EXPECT_EQ(status.error().message(), "from ask") << c.name;
      EXPECT_EQ(seen.words, c.ask_words) << c.name;
      EXPECT_EQ(seen.options.thread, "") << c.name;
      EXPECT_EQ(out.Text(), "") << c.name;
    } else {
      EXPECT_TRUE(status) << c.name;
      EXPECT_EQ(out.Text(), RenderHelp(*root)) << c.name;
    }
  }
}

}  // namespace
}  // namespace dozurazi::cli
