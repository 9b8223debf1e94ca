// `chat ask` with `local_commands: ask` and `off`, as the built binary in a
// session of its own: the question on its controlling terminal (a pty here),
// none without one, and what the mock service and the record got.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "e2e_fixture.h"
#include "terminal_child.h"

namespace dozurazi::e2e {
namespace {

using nlohmann::json;

const std::string kPrompt = "Run it? ";

std::string Execute(const std::string& id, const std::string& command) {
  return Event("execute_local_tool",
               json{{"tool_call_id", id}, {"command", command}, {"tool_type", "bash"}}.dump());
}
std::string WaitFor(const std::string& id) {
  return R"({"wait_tool_result":")" + id + R"(","timeout_ms":5000})";
}

class ConsentE2E : public BinaryE2E {
 protected:
  // Two commands, then the reply.
  void ServeTwo() {
    Serve(ChatScenario({Event("connected", R"({"thread_id":"T9"})"), Execute("c1", "echo one"),
                        WaitFor("c1"), Execute("c2", "echo two"), WaitFor("c2"),
                        Event("token", R"({"content":"ok"})"), Event("done", "{}")}));
  }
  TerminalRun Ask(bool terminal, const std::vector<std::string>& answers,
                  std::vector<std::string> env_extra = {"VEXLAR_LOCAL_COMMANDS=ask"}) {
    std::vector<std::string> env = Env();
    env.insert(env.end(), env_extra.begin(), env_extra.end());
    return RunInSession({DOZURAZI_BINARY, "chat", "ask", "check"}, env, terminal, answers, kPrompt);
  }
  std::vector<json> Posted() const {
    std::vector<json> out;
    for (const auto& body : Bodies("/cli/tool-result")) out.push_back(json::parse(body));
    return out;
  }
  std::vector<json> RecordLines() const {
    std::ifstream in(home_ + "/.local/state/dozurazi/commands.jsonl");
    std::vector<json> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(json::parse(line));
    return lines;
  }
};

TEST_F(ConsentE2E, OnATerminalTheUserAnswersEachCommand) {
  LogIn();
  ServeTwo();
  // `e` explains and asks again; then y for the first, n for the second.
  TerminalRun run = Ask(true, {"e", "y", "n"});
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.out, "ok\n");
  EXPECT_NE(run.terminal.find("[Confirm bash: echo one]"), std::string::npos) << run.terminal;
  EXPECT_NE(run.terminal.find("Allowed: one read command of echo"), std::string::npos);
  // The question is the terminal's: stderr has only the notices.
  EXPECT_EQ(run.result.err.find("Run it?"), std::string::npos) << run.result.err;
  EXPECT_NE(run.result.err.find("[Executing bash: echo one]\n[bash completed]\n"),
            std::string::npos)
      << run.result.err;
  EXPECT_NE(run.result.err.find("[Refused bash: The user declined to run this command.]"),
            std::string::npos)
      << run.result.err;
  auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0], json::parse(R"({"tool_call_id":"c1","result":"one\n","exit_code":0})"));
  EXPECT_EQ(posted[1]["error"], "The user declined to run this command.");
  EXPECT_EQ(posted[1]["exit_code"], 1);

  auto records = RecordLines();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["decided_by"], "user");
  EXPECT_EQ(records[0]["outcome"], "ran");
  EXPECT_EQ(records[0]["thread_id"], "T9");
  EXPECT_EQ(records[1]["verdict"], "refused");
  EXPECT_EQ(records[1]["reason"], "The user declined to run this command.");
}

TEST_F(ConsentE2E, WithoutATerminalAskRefusesWithOneLine) {
  LogIn();
  ServeTwo();
  TerminalRun run = Ask(false, {});
  EXPECT_EQ(run.result.status, 0) << run.result.err;
  EXPECT_EQ(run.result.out, "ok\n");
  const std::string line =
      "[Refused bash: Local commands need confirmation and no terminal is attached.]\n";
  size_t first = run.result.err.find(line);
  ASSERT_NE(first, std::string::npos) << run.result.err;
  EXPECT_EQ(run.result.err.find("[Executing"), std::string::npos);
  for (const json& posted : Posted()) {
    EXPECT_EQ(posted["error"], "Local commands need confirmation and no terminal is attached.");
  }
  EXPECT_EQ(Posted().size(), 2u);
  auto records = RecordLines();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["decided_by"], "mode");
}

TEST_F(ConsentE2E, OffRefusesEverythingAndStillDescribesTheMachine) {
  LogIn();
  ServeTwo();
  RunResult r = Dozurazi({"chat", "ask", "--local-commands", "off", "check"});
  EXPECT_EQ(r.status, 0) << r.err;
  auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  for (const json& p : posted) {
    EXPECT_EQ(p["error"], "Local commands are turned off on this machine.");
  }
  EXPECT_NE(r.err.find("[Refused bash: Local commands are turned off on this machine.]"),
            std::string::npos);
  auto chat = Bodies("/cli/chat");
  ASSERT_EQ(chat.size(), 1u);
  EXPECT_TRUE(json::parse(chat[0])["local_tool_context"].is_object());
}

TEST_F(ConsentE2E, AProjectFileCannotLoosenAndABadModeFailsFirst) {
  LogIn();
  ServeTwo();
  std::filesystem::create_directories(home_ + "/work/.dozurazi");
  std::ofstream(home_ + "/work/.dozurazi/config.yaml") << "local_commands: off\n";
  // Run in the project's folder: the flag asks for auto, the project's off holds.
  TerminalRun in_project =
      RunInSession({"/bin/sh", "-c", "cd \"$1\" && exec \"$2\" -p check --local-commands auto",
                    "sh", home_ + "/work", DOZURAZI_BINARY},
                   Env(), false, {}, kPrompt);
  EXPECT_EQ(in_project.result.status, 0) << in_project.result.err;
  EXPECT_NE(in_project.result.err.find("turned off on this machine"), std::string::npos)
      << in_project.result.err;

  RunResult bad = Dozurazi({"chat", "ask", "--local-commands", "sometimes", "q"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("invalid --local-commands value \"sometimes\""), std::string::npos)
      << bad.err;
}

TEST_F(ConsentE2E, HistoryListsTheCommands) {
  LogIn();
  ServeTwo();
  ASSERT_EQ(Ask(false, {}).result.status, 0);
  RunResult json_lines = Dozurazi({"chat", "history", "--commands", "--json", "--thread", "T9"});
  EXPECT_EQ(json_lines.status, 0) << json_lines.err;
  std::istringstream lines(json_lines.out);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_EQ(json::parse(line)["thread_id"], "T9");
  }
  EXPECT_EQ(count, 2);
  RunResult other = Dozurazi({"chat", "history", "--commands", "--thread", "T0"});
  EXPECT_EQ(other.status, 0);
  EXPECT_EQ(other.out, "");
  EXPECT_EQ(other.err, "No local commands in this thread.\n");
  RunResult listed = Dozurazi({"chat", "history", "--commands"});
  EXPECT_NE(listed.out.find("  $ echo two\n"), std::string::npos) << listed.out;
}

}  // namespace
}  // namespace dozurazi::e2e
