// `chat ask`, `-p`, bare words and a bare pipe, run as the built binary
// against the mock service.
#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>
#include <regex>

#include "cli/ask/terminal_text.h"
#include "e2e_fixture.h"
#include "render/markdown.h"

namespace dozurazi::e2e {
namespace {

using nlohmann::json;

class AskE2E : public BinaryE2E {
 protected:
  json OnlyChatRequest() const {
    auto bodies = Bodies("/cli/chat");
    EXPECT_EQ(bodies.size(), 1u);
    return bodies.empty() ? json() : json::parse(bodies.front());
  }
  json OnlyToolResult() const {
    auto bodies = Bodies("/cli/tool-result");
    EXPECT_EQ(bodies.size(), 1u);
    return bodies.empty() ? json() : json::parse(bodies.front());
  }
};

const std::string kConnected = Event("connected", R"({"thread_id":"thread-7"})");
const std::string kDone = Event("done", "{}");
std::string Token(const std::string& text) {
  return Event("token", json{{"content", text}}.dump());
}

TEST_F(AskE2E, TokensStreamToStdoutAndDoneEndsWithThreadLine) {
  LogIn();
  // The escape sequence is the service's text and goes into a pipe untouched.
  Serve(ChatScenario({kConnected, Token("one "), Token("\x1b[1mtwo"), Token(" three"), kDone}));
  RunResult r = Dozurazi({"chat", "ask", "why", "slow?"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "one \x1b[1mtwo three\n");
  EXPECT_EQ(r.err, "\nThread ID: thread-7\n");
  json request = OnlyChatRequest();
  EXPECT_EQ(request["message"], "why slow?");
  EXPECT_EQ(request["cli_mode"], true);
  EXPECT_FALSE(request.contains("thread_id"));
  EXPECT_FALSE(request.contains("entity_name"));
  EXPECT_EQ(request["local_tool_context"]["os"]["os"], "linux");
}

TEST_F(AskE2E, StreamWithoutDoneWritesTheReplyAgain) {
  LogIn();
  Serve(ChatScenario({kConnected, Token("a"), Token("b"), Token("c")}));
  RunResult r = Dozurazi({"-p", "q"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "abcabc\n");
  EXPECT_EQ(r.err.find("Thread ID"), std::string::npos) << r.err;
}

// A service that goes silent after its headers and some text: the turn ends
// after `stream_idle_timeout`, with what arrived shown and the reason said.
TEST_F(AskE2E, AStalledStreamEndsAfterTheIdleLimit) {
  LogIn();
  std::filesystem::create_directories(home_ + "/.config/dozurazi");
  std::ofstream(home_ + "/.config/dozurazi/config.yaml") << "stream_idle_timeout: 1\n";
  Serve(ChatScenario({kConnected, Token("partial answer"), R"({"stall": true})"}));
  RunResult r = Dozurazi({"-p", "q"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.starts_with("partial answer")) << r.out;
  EXPECT_NE(r.err.find("the service stopped sending (no data for 1 s)"), std::string::npos)
      << r.err;
}

TEST_F(AskE2E, ResponseIsRenderedPlainIntoAPipe) {
  LogIn();
  const std::string markdown = "## Pods\n\n| name | state |\n|---|---|\n| api | **Running** |\n";
  Serve(ChatScenario({Event("response", json{{"content", markdown}}.dump()), kDone}));
  RunResult r = Dozurazi({"q"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "\n" + render::RenderMarkdown(markdown, 100, render::ColorProfile::kNone) + "\n\n");
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
}

// A terminal turns each line feed into CR LF.
std::string AsOnTerminal(std::string text) {
  std::string out;
  for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return out;
}

// What stderr shows after the "Thinking…" line of a terminal: that line must
// come first, as whole frames, and be erased before anything else.
std::string AfterTheSpinner(const std::string& err) {
  static const std::regex spinner("^(\r\\S+ Thinking…)+\r\x1b\\[K");
  std::smatch found;
  if (!std::regex_search(err, found, spinner)) return "no erased spinner first: " + err;
  return err.substr(found.length(0));
}

TEST_F(AskE2E, ThinkingSpinnerOnATerminalIsErasedBeforeTheFirstOutput) {
  LogIn();
  RunOptions options;
  options.stderr_on_pty = true;
  struct Case {
    std::string scenario;
    std::string out;
    std::string err_after_spinner;
  } cases[] = {
      {ChatScenario(
           {kConnected, Event("tool_start", json{{"tool", "logs"}}.dump()), Token("hi"), kDone}),
       "hi\n", AsOnTerminal("\n[Server running logs...]\n\nThread ID: thread-7\n")},
      {ChatScenario({kConnected, Token("hi"), kDone}), "hi\n",
       AsOnTerminal("\nThread ID: thread-7\n")},
      // The error report of the command tree starts on a clean line too.
      {R"({"chat":{"status":500,"body":"upstream broke"}})", "", "Error: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scenario);
    Serve(c.scenario);
    options.env = Env();
    RunResult r = Dozurazi({"q"}, options);
    EXPECT_EQ(r.out, c.out);
    EXPECT_TRUE(AfterTheSpinner(r.err).starts_with(c.err_after_spinner)) << r.err;
    if (c.out.empty()) continue;
    EXPECT_EQ(AfterTheSpinner(r.err), c.err_after_spinner);
  }
  // Not a terminal: nothing of it.
  Serve(ChatScenario({kConnected, Token("hi"), kDone}));
  RunResult piped = Dozurazi({"q"});
  EXPECT_EQ(piped.err, "\nThread ID: thread-7\n");
}

TEST_F(AskE2E, ServiceTextIsNeutralisedOnATerminal) {
  LogIn();
  const std::string markdown = "**bold** \x1b[5mblink";
  Serve(ChatScenario({Token("\x1b]0;owned\x07ok\tdone"),
                      Event("tool_start", json{{"tool", "\x1b[2Jwipe"}}.dump()),
                      Event("response", json{{"content", markdown}}.dump()), kDone}));
  RunOptions options;
  options.stdout_on_pty = true;
  options.stderr_on_pty = true;
  options.env = Env();
  options.env.push_back("TERM=xterm-256color");
  RunResult r = Dozurazi({"q"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  // Our own style sequences colour the reply; the service's are replaced.
  const std::string rendered = render::RenderMarkdown(cli::NeutralizeControls(markdown), 100,
                                                      render::ColorProfile::kANSI256);
  EXPECT_NE(rendered.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out, AsOnTerminal("\xEF\xBF\xBD]0;owned\xEF\xBF\xBDok\tdone\n" + rendered + "\n\n"));
  EXPECT_EQ(AfterTheSpinner(r.err), AsOnTerminal("\n[Server running \xEF\xBF\xBD[2Jwipe...]\n"));

  mock_->SetScenario(*mock::ParseScenario(
      ChatScenario({Event("error", json{{"message", "\x1b[8mhidden"}}.dump())})));
  RunResult failed = Dozurazi({"q"}, options);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(AfterTheSpinner(failed.err).find('\x1b'), std::string::npos);
  EXPECT_NE(failed.err.find("server error: \xEF\xBF\xBD[8mhidden"), std::string::npos)
      << failed.err;
}

TEST_F(AskE2E, CrlfLineEndsPassOnATerminalEvenWhenSplit) {
  LogIn();
  Serve(ChatScenario({Token("one\r\ntwo\r"), Token("\nthree\rX"), kDone}));
  RunOptions options;
  options.stdout_on_pty = true;
  options.env = Env();
  RunResult r = Dozurazi({"q"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  // Only the lone CR, which would let "X" overwrite the line, is replaced.
  EXPECT_EQ(r.out, AsOnTerminal("one\r\ntwo\r\nthree\xEF\xBF\xBDX\n"));
}

// On a terminal the error starts on a line of its own after a reply cut off
// mid-line; into a pipe the answer stays as it came.
TEST_F(AskE2E, ErrorAfterAnUnfinishedLineStartsANewOne) {
  LogIn();
  Serve(ChatScenario({Token("half a li"), Event("error", json{{"message", "boom"}}.dump())}));
  RunOptions options;
  options.stdout_on_pty = true;
  options.stderr_on_pty = true;
  options.env = Env();
  RunResult terminal = Dozurazi({"q"}, options);
  EXPECT_EQ(terminal.status, 1);
  EXPECT_EQ(terminal.out, AsOnTerminal("half a li\n"));
  EXPECT_TRUE(AfterTheSpinner(terminal.err).starts_with("Error: server error: boom"))
      << terminal.err;

  RunResult piped = Dozurazi({"q"});
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, "half a li");
}

TEST_F(AskE2E, FullDiskIsAnError) {
  LogIn();
  Serve(ChatScenario({Token("answer"), kDone}));
  RunOptions options;
  options.env = Env();
  RunResult r =
      e2e::Run({"/bin/bash", "-c", "exec \"$0\" -p q > /dev/full", DOZURAZI_BINARY}, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error: writing standard output: No space left on device\n");
}

TEST_F(AskE2E, ErrorEvents) {
  LogIn();
  Serve(ChatScenario(
      {Token("partial"), Event("error", R"({"message":"model overloaded"})"), Token("never")}));
  RunResult failed = Dozurazi({"q"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.out, "partial");
  EXPECT_NE(failed.err.find("Error: server error: model overloaded\n"), std::string::npos);
  EXPECT_TRUE(failed.err.ends_with("\nserver error: model overloaded\n")) << failed.err;

  // Neither a text `message` nor a text `error`: ignored, the turn goes on.
  mock_->SetScenario(*mock::ParseScenario(
      ChatScenario({Event("error", R"({"message":5,"code":"x"})"), Token("fine"), kDone})));
  RunResult ignored = Dozurazi({"q"});
  EXPECT_EQ(ignored.status, 0) << ignored.err;
  EXPECT_EQ(ignored.out, "fine\n");
}

TEST_F(AskE2E, Status500FailsStartingChat) {
  LogIn();
  Serve(R"({"chat":{"status":500,"body":"upstream broke"}})");
  RunResult r = Dozurazi({"q"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.ends_with("\nstarting chat: unexpected status 500: upstream broke\n")) << r.err;
}

TEST_F(AskE2E, ThreadAndEntityReachTheRequest) {
  LogIn();
  Serve(ChatScenario({kDone}));
  RunResult r = Dozurazi({"chat", "ask", "--thread", "th-1", "--entity", "payments", "status"});
  EXPECT_EQ(r.status, 0) << r.err;
  json request = OnlyChatRequest();
  EXPECT_EQ(request["thread_id"], "th-1");
  EXPECT_EQ(request["entity_name"], "payments");
  EXPECT_EQ(request["message"], "status");
}

struct PipeCase {
  const char* name;
  std::vector<std::string> words;
  std::string piped;
  std::string message;
};

TEST_F(AskE2E, PipedInputJoinsTheMessage) {
  LogIn();
  Serve(ChatScenario({kDone}));
  const PipeCase cases[] = {
      {"word and line", {"why?"}, "  the log line\n", "why?\n\nthe log line"},
      {"pipe alone", {}, "\n only the pipe \n", "only the pipe"},
      {"words alone, empty pipe", {" a ", "b "}, "", "a  b"},
  };
  for (const PipeCase& c : cases) {
    RunOptions options;
    options.stdin_text = c.piped;
    RunResult r = Dozurazi(c.words, options);
    EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
  }
  auto bodies = Bodies("/cli/chat");
  ASSERT_EQ(bodies.size(), std::size(cases));
  for (size_t i = 0; i < bodies.size(); ++i) {
    EXPECT_EQ(json::parse(bodies[i])["message"], cases[i].message) << cases[i].name;
  }
}

TEST_F(AskE2E, PipedInputIsCutAt256KiB) {
  LogIn();
  Serve(ChatScenario({kDone}));
  RunOptions options;
  options.stdin_text = std::string(262144, 'x') + std::string(5000, 'y');
  RunResult r = Dozurazi({}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("[warning: stdin truncated to 262144 bytes]\n"), std::string::npos);
  EXPECT_EQ(OnlyChatRequest()["message"], std::string(262144, 'x'));
}

TEST_F(AskE2E, MessageAndLoginChecksComeBeforeAnyRequest) {
  Serve(ChatScenario({kDone}));
  RunOptions terminal;
  terminal.stdin_on_pty = true;
  // Not logged in either, but the missing message is found first.
  RunResult empty = Dozurazi({"chat", "ask"}, terminal);
  EXPECT_EQ(empty.status, 1);
  EXPECT_TRUE(
      empty.err.ends_with("\nno message provided. Pass an argument or pipe input via stdin\n"))
      << empty.err;

  RunOptions piped;
  piped.stdin_text = "a log";
  RunResult logged_out = Dozurazi({}, piped);
  EXPECT_EQ(logged_out.status, 1);
  EXPECT_TRUE(logged_out.err.ends_with("\nnot logged in. Run 'vexlarai auth login' first\n"))
      << logged_out.err;
  EXPECT_TRUE(mock_->Requests().empty());
}

TEST_F(AskE2E, EmptyToolTypeRunsAndIsShownAsBash) {
  LogIn();
  Serve(
      ChatScenario({Event("execute_local_tool",
                          R"({"tool_call_id":"call-1","command":"echo hello","tool_type":""})"),
                    R"({"wait_tool_result":"call-1","timeout_ms":5000})", Token("after"), kDone}));
  RunResult r = Dozurazi({"q"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "after\n");
  EXPECT_NE(r.err.find("\n[Executing bash: echo hello]\n[bash completed]\n"), std::string::npos)
      << r.err;
  json posted = OnlyToolResult();
  EXPECT_EQ(posted, json::parse(R"({"tool_call_id":"call-1","result":"hello\n","exit_code":0})"));
}

TEST_F(AskE2E, RefusedCommandIsPostedWithItsError) {
  LogIn();
  Serve(
      ChatScenario({Event("execute_local_tool",
                          R"({"tool_call_id":"c2","command":"rm -rf /tmp/x","tool_type":"bash"})"),
                    R"({"wait_tool_result":"c2","timeout_ms":5000})", kDone}));
  RunResult r = Dozurazi({"q"});
  EXPECT_EQ(r.status, 0) << r.err;
  json posted = OnlyToolResult();
  ASSERT_TRUE(posted.contains("error")) << posted.dump();
  std::string reason = posted["error"];
  EXPECT_FALSE(reason.empty());
  EXPECT_EQ(posted["exit_code"], 1);
  EXPECT_EQ(posted["result"], reason);
  // Refused: no run is announced, and the refusal is said once.
  EXPECT_EQ(r.err.find("[Executing"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("\n[Refused bash: " + reason + "]\n"), std::string::npos) << r.err;
}

TEST_F(AskE2E, FailedResultPostIsAWarningOnly) {
  LogIn();
  Serve(ChatScenario({Event("execute_local_tool",
                            R"({"tool_call_id":"c3","command":"git --version","tool_type":"git"})"),
                      R"({"wait_tool_result":"c3","timeout_ms":5000})", Token("still here"), kDone},
                     R"("tool_result":{"status":500,"body":"no store"})"));
  RunResult r = Dozurazi({"q"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "still here\n");
  EXPECT_NE(
      r.err.find("[Warning: failed to submit tool result: unexpected status 500: no store]\n"),
      std::string::npos)
      << r.err;
}

TEST_F(AskE2E, ClosedStdoutEndsQuietly) {
  LogIn();
  // After the first line the reader is gone; the service then stalls, so only
  // a turn that stops at the failed write ends in time.
  Serve(ChatScenario(
      {Token("first line\n"), R"({"delay_ms":100})", Token("second line\n"), R"({"stall":true})"}));
  RunOptions options;
  options.close_stdout_after_lines = 1;
  options.limit = std::chrono::milliseconds(5000);
  RunResult r = Dozurazi({"-p", "x"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_LT(r.elapsed, std::chrono::milliseconds(4000));
}

}  // namespace
}  // namespace dozurazi::e2e

namespace dozurazi::e2e {
namespace {

// A service or gateway that echoes the token in its error body: the token
// never reaches stderr or a `--json` line, in the forms it comes back in.
TEST_F(BinaryE2E, AnEchoedTokenIsNeverWritten) {
  const std::string token = "vxl_e2e_echoed_token_0123";
  LogIn(token);
  const std::string echo = "bad token " + token + " (VXL_E2E_ECHOED_TOKEN_0123)";
  struct Case {
    std::string scenario;
    std::vector<std::string> args;
  } cases[] = {
      {json{{"chat", {{"status", 500}, {"body", echo}}}}.dump(), {"q"}},
      {json{{"chat", {{"status", 401}, {"body", echo}}}}.dump(), {"chat", "ask", "--json", "q"}},
      {json{{"validate", {{"status", 403}, {"body", echo}}}}.dump(), {"auth", "status"}},
      {json{{"validate", {{"status", 403}, {"body", echo}}}}.dump(), {"auth", "status", "--json"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Serve(c.scenario);
    RunResult r = Dozurazi(c.args);
    std::string all = r.out + r.err;
    EXPECT_EQ(all.find("echoed_token"), std::string::npos) << all;
    EXPECT_EQ(all.find("ECHOED_TOKEN"), std::string::npos) << all;
  }
}

}  // namespace
}  // namespace dozurazi::e2e
