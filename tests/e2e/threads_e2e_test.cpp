// The conversation features for scripts, as the built binary runs them:
// `chat ask --json`, the local thread history, `--continue` and
// `chat history`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e_fixture.h"

namespace dozurazi::e2e {
namespace {

using nlohmann::json;

const std::string kDone = Event("done", "{}");

std::string Connected(const std::string& thread, const std::string& title = "") {
  return Event("connected", json{{"thread_id", thread}, {"chat_title", title}}.dump());
}

std::string Token(const std::string& text) {
  return Event("token", json{{"content", text}}.dump());
}

// Every line of `out` parsed; a line that is not one JSON object fails.
json JsonLines(const std::string& out) {
  json lines = json::array();
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    json parsed = json::parse(line, nullptr, false);
    EXPECT_TRUE(parsed.is_object()) << "not a JSON object line: " << line;
    lines.push_back(parsed);
  }
  EXPECT_TRUE(out.empty() || out.ends_with("\n")) << out;
  return lines;
}

class ThreadsE2E : public BinaryE2E {
 protected:
  std::string HistoryPath() const { return home_ + "/.local/state/dozurazi/threads.jsonl"; }

  std::string History() const {
    std::ifstream in(HistoryPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void WriteGlobalSettings(const std::string& yaml) const {
    std::filesystem::create_directories(home_ + "/.config/dozurazi");
    std::ofstream(home_ + "/.config/dozurazi/config.yaml") << yaml;
  }

  // The thread the last chat request continued; empty for a new one.
  std::string LastRequestThread() const {
    auto bodies = Bodies("/cli/chat");
    if (bodies.empty()) return "<no request>";
    json request = json::parse(bodies.back());
    return request.value("thread_id", "");
  }

  // One ask answered by a connected event naming `thread`.
  RunResult AskIn(const std::string& thread, std::vector<std::string> args) {
    mock_->SetScenario(*mock::ParseScenario(ChatScenario({Connected(thread), kDone})));
    return Dozurazi(std::move(args));
  }
};

TEST_F(ThreadsE2E, AskJsonWritesOneObjectPerLineAsTheTurnGoes) {
  LogIn();
  struct Case {
    const char* name;
    std::vector<std::string> steps;
    int status;
    json lines;
  } cases[] = {
      {"tokens and done",
       {Connected("th-1"), Token("one "), Token("two\x1b[1m"), kDone},
       0,
       json::parse(R"([{"type":"token","content":"one "},{"type":"token","content":"two\u001b[1m"},
                       {"type":"done","thread_id":"th-1"}])")},
      {"server tools and a response",
       {Event("tool_start", R"({"tool":"search_logs"})"),
        Event("tool_end", R"({"tool":"search_logs","success":false})"),
        Event("tool_start", R"({"tool":"metrics"})"), Event("tool_end", R"({"tool":"metrics"})"),
        Event("response", R"({"content":"| a |\n|---|\n| 1 |"})"), kDone},
       0,
       json::parse(R"([{"type":"tool","name":"search_logs","status":"started"},
                       {"type":"tool","name":"search_logs","status":"failed"},
                       {"type":"tool","name":"metrics","status":"started"},
                       {"type":"tool","name":"metrics","status":"completed"},
                       {"type":"response","content":"| a |\n|---|\n| 1 |"},
                       {"type":"done","thread_id":""}])")},
      {"a command that ran and one refused",
       {Event("execute_local_tool",
              R"({"tool_call_id":"c1","command":"echo hi","tool_type":"bash"})"),
        R"({"wait_tool_result":"c1","timeout_ms":5000})",
        Event("execute_local_tool",
              R"({"tool_call_id":"c2","command":"rm -rf /tmp/x","tool_type":"bash"})"),
        R"({"wait_tool_result":"c2","timeout_ms":5000})", kDone},
       0,
       json::parse(R"([{"type":"local_command","command":"echo hi","exit_code":0,"refused":false},
                       {"type":"local_command","command":"rm -rf /tmp/x","exit_code":1,
                        "refused":true},
                       {"type":"done","thread_id":""}])")},
      {"an error event ends it with status 1",
       {Token("partial"), Event("error", R"({"message":"model overloaded"})"), Token("never")},
       1,
       json::parse(R"([{"type":"token","content":"partial"},
                       {"type":"error","message":"server error: model overloaded"}])")},
      {"a stream that ends without done",
       {Connected("th-2"), Token("a")},
       0,
       json::parse(R"([{"type":"token","content":"a"},{"type":"done","thread_id":"th-2"}])")},
  };
  bool served = false;
  for (const Case& c : cases) {
    if (!served) {
      Serve(ChatScenario(c.steps));
      served = true;
    } else {
      mock_->SetScenario(*mock::ParseScenario(ChatScenario(c.steps)));
    }
    RunResult r = Dozurazi({"chat", "ask", "--json", "q"});
    EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
    EXPECT_EQ(JsonLines(r.out), c.lines) << c.name << ":\n" << r.out;
  }

  // A failure before any stream is an error line too.
  mock_->SetScenario(*mock::ParseScenario(R"({"chat":{"status":500,"body":"upstream broke"}})"));
  RunResult refused = Dozurazi({"chat", "ask", "--json", "q"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(JsonLines(refused.out), json::parse(R"([{"type":"error",
                             "message":"starting chat: unexpected status 500: upstream broke"}])"));
}

TEST_F(ThreadsE2E, EveryTurnIsRecordedWithItsFirstQuestion) {
  LogIn();
  Serve(ChatScenario({Connected("th-1", "Checkout latency"), kDone}));
  ASSERT_EQ(Dozurazi({"chat", "ask", "--account-uuid", "acc-1", "why is\ncheckout slow?"}).status,
            0);
  EXPECT_EQ(History().find("why is checkout slow?") != std::string::npos, true) << History();
  struct stat st {};
  ASSERT_EQ(stat(HistoryPath().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  RunResult listed = Dozurazi({"chat", "history", "--json"});
  ASSERT_EQ(listed.status, 0) << listed.err;
  json lines = JsonLines(listed.out);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["thread_id"], "th-1");
  EXPECT_EQ(lines[0]["title"], "Checkout latency");
  EXPECT_EQ(lines[0]["question"], "why is checkout slow?");
  EXPECT_EQ(lines[0]["endpoint"], endpoint_);
  EXPECT_EQ(lines[0]["account"], "acc-1");
}

// The history is a convenience: a file that cannot be written is a warning,
// and the answer and the exit status are those of any turn.
TEST_F(ThreadsE2E, AnUnwritableHistoryOnlyWarns) {
  LogIn();
  std::filesystem::create_directories(HistoryPath());  // a folder where the file goes
  Serve(ChatScenario({Connected("th-1"), Token("answer"), kDone}));
  RunResult r = Dozurazi({"q"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "answer\n");
  EXPECT_NE(r.err.find("[warning: thread not kept in the history: opening " + HistoryPath() +
                       ": Is a directory]\n"),
            std::string::npos)
      << r.err;
}

TEST_F(ThreadsE2E, ContinuePicksTheNewestThreadOfTheEndpointAndAccount) {
  LogIn();
  Serve(ChatScenario({kDone}));
  ASSERT_EQ(AskIn("th-a1", {"q", "--account-uuid", "acc-1"}).status, 0);
  ASSERT_EQ(AskIn("th-b1", {"q", "--account-uuid", "acc-2"}).status, 0);
  ASSERT_EQ(AskIn("th-a2", {"q", "--account-uuid", "acc-1"}).status, 0);
  // Newest of all, but another service's.
  {
    std::ofstream(HistoryPath(), std::ios::app)
        << R"({"thread_id":"elsewhere","endpoint":"https://other.example","account":"acc-1"})"
        << "\n";
  }
  struct Case {
    std::vector<std::string> args;
    std::string thread;
  } cases[] = {
      {{"-c", "again", "--account-uuid", "acc-1"}, "th-a2"},
      {{"chat", "ask", "--continue", "again", "--account-uuid", "acc-2"}, "th-b1"},
      {{"--continue", "-p", "again", "--account-uuid", "acc-1"}, "th-a2"},
  };
  for (const Case& c : cases) {
    RunResult r = AskIn("th-next", c.args);
    EXPECT_EQ(r.status, 0) << c.args[0] << ": " << r.err;
    EXPECT_EQ(LastRequestThread(), c.thread) << c.args[0];
  }

  size_t requests = Bodies("/cli/chat").size();
  RunResult none = Dozurazi({"-c", "q", "--account-uuid", "acc-3"});
  EXPECT_EQ(none.status, 1);
  EXPECT_TRUE(none.err.ends_with("\nno earlier conversation to continue for " + endpoint_ +
                                 " and account acc-3\n"))
      << none.err;
  // The full-screen chat makes the same choice before it takes the terminal.
  RunResult chat = Dozurazi({"chat", "start", "-c", "--account-uuid", "acc-3"});
  EXPECT_EQ(chat.status, 1);
  EXPECT_TRUE(chat.err.ends_with("\nno earlier conversation to continue for " + endpoint_ +
                                 " and account acc-3\n"))
      << chat.err;
  RunResult both = Dozurazi({"chat", "ask", "-c", "--thread", "t", "q"});
  EXPECT_EQ(both.status, 1);
  EXPECT_TRUE(both.err.ends_with("\n--continue and --thread cannot be used together\n"))
      << both.err;
  EXPECT_EQ(Bodies("/cli/chat").size(), requests) << "no request when there is nothing to continue";
}

TEST_F(ThreadsE2E, HistoryOffRecordsNothingAndContinueSaysWhy) {
  LogIn();
  WriteGlobalSettings("history: false\n");
  Serve(ChatScenario({Connected("th-1"), kDone}));
  ASSERT_EQ(Dozurazi({"q"}).status, 0);
  EXPECT_FALSE(std::filesystem::exists(HistoryPath()));
  RunResult cont = Dozurazi({"-c", "q"});
  EXPECT_EQ(cont.status, 1);
  EXPECT_TRUE(cont.err.ends_with(
      "\n--continue needs the thread history, which the setting 'history: false' turns off\n"))
      << cont.err;
  RunResult listed = Dozurazi({"chat", "history"});
  EXPECT_EQ(listed.status, 0);
  EXPECT_EQ(listed.out, "");
  EXPECT_EQ(listed.err, "No conversations: the setting 'history: false' turns the history off.\n");
}

// A global file that cannot be read might say `history: false`: nothing is
// recorded while it is broken, and every command says why.
TEST_F(ThreadsE2E, AnUnreadableGlobalFileKeepsNoHistory) {
  LogIn();
  WriteGlobalSettings("history: false\n  broken: [\n");
  Serve(ChatScenario({Connected("th-1"), kDone}));
  RunResult asked = Dozurazi({"q"});
  ASSERT_EQ(asked.status, 0) << asked.err;
  EXPECT_TRUE(asked.err.starts_with("Warning: settings file ignored: ")) << asked.err;
  EXPECT_FALSE(std::filesystem::exists(HistoryPath()));
  RunResult cont = Dozurazi({"-c", "q"});
  EXPECT_EQ(cont.status, 1);
  EXPECT_TRUE(
      cont.err.ends_with("\n--continue needs the thread history, which is off while the "
                         "settings file cannot be used\n"))
      << cont.err;
}

TEST_F(ThreadsE2E, HistoryListsNewestFirstAndClears) {
  LogIn();
  Serve(ChatScenario({kDone}));
  mock_->SetScenario(
      *mock::ParseScenario(ChatScenario({Connected("th-1", "Title \x1b]0;pwned\x07 one"), kDone})));
  ASSERT_EQ(Dozurazi({"first question"}).status, 0);
  ASSERT_EQ(AskIn("th-2", {"second\tquestion"}).status, 0);

  RunResult piped = Dozurazi({"chat", "history"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  std::istringstream lines(piped.out);
  std::string newest;
  std::string oldest;
  std::getline(lines, newest);
  std::getline(lines, oldest);
  EXPECT_TRUE(newest.ends_with("\tsecond question\tth-2")) << newest;
  EXPECT_TRUE(oldest.ends_with("\tTitle \x1b]0;pwned\x07 one\tth-1")) << "a pipe gets the bytes";

  RunOptions on_terminal;
  on_terminal.stdout_on_pty = true;
  RunResult shown = Dozurazi({"chat", "history"}, on_terminal);
  ASSERT_EQ(shown.status, 0) << shown.err;
  EXPECT_EQ(shown.out.find('\x1b'), std::string::npos) << shown.out;
  // Aligned to the widest title, the neutralised one (20 columns).
  EXPECT_NE(shown.out.find("  second question       th-2"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("  Title \uFFFD]0;pwned\uFFFD one  th-1"), std::string::npos)
      << shown.out;

  RunResult cleared = Dozurazi({"chat", "history", "--clear"});
  EXPECT_EQ(cleared.status, 0);
  EXPECT_EQ(cleared.err, "Thread history cleared.\n");
  EXPECT_EQ(Dozurazi({"chat", "history"}).err, "No conversations yet.\n");
}

}  // namespace
}  // namespace dozurazi::e2e
