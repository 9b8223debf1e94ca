// Slash commands typed into the chat and the in-chat login.

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>

#include <filesystem>

#include "chat/screen/slash/slash.h"
#include "chat/screen/slash/transcript_export.h"
#include "mock_service.h"
#include "screen_test_support.h"

namespace dozurazi::chat {
namespace {

using testing::KeyNamed;
using testing::Parts;
using testing::Press;
using tui::KeyType;

Model NewTestModel(const std::string& endpoint = "http://127.0.0.1:9") {
  return NewModel(client::NewClient(endpoint, "vxl_old_token_12345"), "Acme", endpoint, {"kubectl"},
                  tool_context::LocalToolContext{});
}

// Types the line and presses Enter; the notice it added, if any.
std::string Submit(Model& m, const std::string& line, tui::Cmd* cmd = nullptr) {
  size_t before = m.thread.messages.size();
  m.view.textarea.SetValue(line);
  tui::Cmd result = Press(m, KeyNamed(KeyType::kEnter));
  if (cmd != nullptr) *cmd = result;
  if (m.thread.messages.size() == before) return "";
  return m.thread.messages.back().Content;
}

TEST(SlashParse, WordAndArguments) {
  struct Case {
    std::string text, word, args;
  };
  for (const Case& c : std::vector<Case>{
           {"  /HELP  ", "/help", ""},
           {"/LOGIN  VXL_Abc_Def ", "/login", "VXL_Abc_Def"},
           {"/login\tx", "/login\tx", ""},  // only a space separates
           {"/ foo", "/", "foo"},
           {"hello /help", "", ""},
           {"   ", "", ""},
       }) {
    SCOPED_TRACE(c.text);
    auto [word, args] = parseSlashCommand(c.text);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(args, c.args);
  }
}

TEST(SlashHelp, ListsTheCommandsSortedThenTheKeys) {
  const std::string help = renderSlashHelp(render::ColorProfile::kNone);
  EXPECT_TRUE(
      help.starts_with("**Available commands**\n\n"
                       "  /clear  Clear the on-screen transcript\n"
                       "  /commands  List this session's local commands and what became of them\n"
                       "  /exit  Exit the chat session\n"
                       "  /help  Show available commands and shortcuts\n"
                       "  /login  Re-authenticate with an API token (usage: /login <token>)\n"
                       "  /quit  Alias for /exit\n"
                       "  /save  Save the conversation as Markdown (usage: /save [file])\n"
                       "\nKeys\n\n"))
      << help;
  for (std::string_view key : {"  Esc  Cancel the reply; Esc twice leaves the chat\n",
                               "  Ctrl+D  Leave", "  y  Copy the last reply", "  o  A command's"}) {
    EXPECT_NE(help.find(key), std::string::npos) << key;
  }
  EXPECT_TRUE(help.ends_with("\nAny other input is sent to VEXlar AI."));
}

TEST(SlashCommands, HelpInAnyCaseAndItsSynonym) {
  Model m = NewTestModel();
  for (const char* line : {"/help", "/HELP", "/Help", "/?"}) {
    SCOPED_TRACE(line);
    std::string notice = Submit(m, line);
    // Notices go through the transcript's Markdown, which drops style sequences.
    EXPECT_EQ(notice, renderSlashHelp(render::ColorProfile::kNone));
    EXPECT_EQ(m.thread.messages.back().Role, MessageRole::kAssistant);
    EXPECT_EQ(m.view.textarea.Value(), "");
    EXPECT_FALSE(m.turn.streaming);
  }
}

TEST(SlashCommands, WhatReachesTheAssistantAndWhatIsUnknown) {
  Model m = NewTestModel();
  tui::Cmd cmd;
  Submit(m, "/", &cmd);
  EXPECT_TRUE(m.turn.streaming);  // a lone slash is a message
  EXPECT_EQ(m.thread.messages.back().Role, MessageRole::kUser);

  m = NewTestModel();
  EXPECT_EQ(Submit(m, "/ foo"), "Unknown command \"/\". Type /help for the list of commands.");
  EXPECT_EQ(Submit(m, "/Deploy \"now\""),
            "Unknown command \"/deploy\". Type /help for the list of commands.");
  EXPECT_FALSE(m.turn.streaming);
}

TEST(SlashCommands, HistoryKeepsEverythingButLogin) {
  Model m = NewTestModel();
  Submit(m, "/help");
  Submit(m, "/nope  x ");
  Submit(m, "/login vxl_short");
  Submit(m, "/LOGIN vxl_acct_0123456789abcdef");
  EXPECT_EQ(m.view.cmdHistory.Entries(), (std::vector<std::string>{"/help", "/nope  x"}));
  Press(m, KeyNamed(KeyType::kUp));
  EXPECT_EQ(m.view.textarea.Value(), "/nope  x");
}

TEST(SlashCommands, ExitAndQuitLeave) {
  for (const char* line : {"/exit", "/QUIT"}) {
    Model m = NewTestModel();
    tui::Cmd cmd;
    Submit(m, line, &cmd);
    EXPECT_TRUE(Parts(cmd).quit);
    EXPECT_TRUE(m.view.quitting);
  }
}

TEST(SlashCommands, ClearKeepsTheConversation) {
  Model m = NewTestModel();
  Update(m, tui::WindowSizeMsg{80, 30});
  m.thread.messages.push_back(Message{MessageRole::kUser, "q", {}, Clock::now()});
  m.thread.messages.push_back(Message{MessageRole::kAssistant, "a", {}, Clock::now()});
  m.turn.currentTurnTools.push_back(std::make_shared<ToolStatus>());
  m.turn.err = core::Error("earlier failure");
  m.thread.threadID = "T1";
  m.view.viewport.SetYOffset(0);
  Submit(m, "/Clear");
  ASSERT_EQ(m.thread.messages.size(), 1u);
  EXPECT_EQ(m.thread.messages[0].Content,
            "Transcript cleared. Thread history on the server is unchanged.");
  EXPECT_TRUE(m.turn.currentTurnTools.empty());
  EXPECT_FALSE(m.turn.err);
  EXPECT_EQ(m.thread.threadID, "T1");
  EXPECT_NE(m.view.viewport.View().find("Transcript cleared."), std::string::npos);
}

TEST(SlashCommands, SaveWritesTheTranscriptAndSaysWhere) {
  Model m = NewTestModel();
  Update(m, tui::WindowSizeMsg{80, 30});
  m.thread.messages.push_back(Message{MessageRole::kUser, "q", {}, Clock::now()});
  m.thread.messages.push_back(Message{MessageRole::kAssistant, "a", {}, Clock::now()});
  char pattern[] = "/tmp/dozurazi-slash-save-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string path = std::string(pattern) + "/chat.md";
  EXPECT_EQ(Submit(m, "/save " + path), "Transcript saved to `" + path + "`.");
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(m.thread.messages.size(), 3u) << "the notice only; nothing is sent";
  EXPECT_EQ(Submit(m, "/SAVE " + path),
            "Transcript saved to `" + std::string(pattern) + "/chat-2.md`.");
  // "~" is the home folder, as in a shell.
  const char* home = std::getenv("HOME");
  const std::string saved = home != nullptr ? home : "";
  setenv("HOME", pattern, 1);
  EXPECT_EQ(Submit(m, "/save ~/from-home.md"),
            "Transcript saved to `" + std::string(pattern) + "/from-home.md`.");
  EXPECT_TRUE(std::filesystem::exists(std::string(pattern) + "/from-home.md"));
  EXPECT_EQ(ExpandHome("~"), std::string(pattern));
  EXPECT_EQ(ExpandHome("~user/x.md"), "~user/x.md");  // another user's home is not guessed
  EXPECT_EQ(ExpandHome("a/~/b"), "a/~/b");
  if (home != nullptr) {
    setenv("HOME", saved.c_str(), 1);
  } else {
    unsetenv("HOME");
  }
  std::filesystem::remove_all(pattern);
}

TEST(SlashLogin, TokenShapes) {
  Model m = NewTestModel();
  tui::Cmd cmd;
  EXPECT_EQ(Submit(m, "/login", &cmd), loginUsageMessage(render::ColorProfile::kNone));
  EXPECT_TRUE(Parts(cmd).runs.empty());
  const std::string shape =
      "That doesn't look like a VEXlar API token (expected `vxl_<account>_<key>`). Run `dozurazi "
      "auth login` outside the chat for the guided flow.";
  for (const char* line :
       {"/login abc_0123456789abcdef", "/login vxl_0123456789", "/login VXL_0123456789abcdef"}) {
    SCOPED_TRACE(line);
    EXPECT_EQ(Submit(m, line, &cmd), shape);
    EXPECT_TRUE(Parts(cmd).runs.empty());
  }
  EXPECT_EQ(Submit(m, "/login   vxl_acct_0123456789  ", &cmd),
            "Validating token (vxl_acct…) against http://127.0.0.1:9…");
  EXPECT_EQ(Parts(cmd).runs.size(), 1u);
}

TEST(SlashLogin, UsageText) {
  EXPECT_EQ(loginUsageMessage(render::ColorProfile::kNone),
            "**Re-authenticate**\n\nPaste your API token directly:\n\n"
            "  /login vxl_<account>_<key>\n\n"
            "Or — recommended for security — exit the chat and run:\n\n"
            "  dozurazi auth login\n\n"
            "which prompts for the token without echoing it to the screen.\n");
}

class SlashLoginService : public ::testing::Test {
 protected:
  void SetUp() override {
    auto scenario = mock::ParseScenario(R"({"validate":{"tokens":{"vxl_acct_good_token":)"
                                        R"({"user_email":"ana@example.com","account_uuid":"u2",)"
                                        R"("account_name":"Beta"}}}})");
    ASSERT_TRUE(scenario);
    auto started = mock::MockService::Start(std::move(*scenario));
    ASSERT_TRUE(started);
    mock_ = std::move(*started);
  }

  loginValidatedMsg Validate(const std::string& token, CredentialSaver save) {
    auto parts = Parts(ValidateLoginCmd(mock_->BaseURL(), token, std::move(save)));
    EXPECT_EQ(parts.runs.size(), 1u);
    tui::Msg msg = parts.runs.at(0)();
    const auto* result = msg.As<loginValidatedMsg>();
    EXPECT_NE(result, nullptr);
    return result ? *result : loginValidatedMsg{};
  }

  std::unique_ptr<mock::MockService> mock_;
};

TEST_F(SlashLoginService, ValidatesThenSaves) {
  std::optional<config::Credentials> saved;
  auto ok = Validate("vxl_acct_good_token", [&](const config::Credentials& c) -> core::Status {
    saved = c;
    return {};
  });
  ASSERT_TRUE(ok.creds);
  EXPECT_FALSE(ok.err);
  const config::Credentials expected{"vxl_acct_good_token", "ana@example.com", "u2", "Beta"};
  EXPECT_EQ(*ok.creds, expected);
  EXPECT_EQ(saved, expected);

  auto rejected = Validate("vxl_acct_bad_token1", [&](const config::Credentials&) -> core::Status {
    ADD_FAILURE() << "a rejected token is never saved";
    return {};
  });
  EXPECT_FALSE(rejected.creds);
  ASSERT_TRUE(rejected.err);

  auto unsaved = Validate("vxl_acct_good_token", [](const config::Credentials&) -> core::Status {
    return core::Fail("keyring locked");
  });
  EXPECT_FALSE(unsaved.creds);
  ASSERT_TRUE(unsaved.err);
  EXPECT_EQ(unsaved.err->message(), "saving credentials: keyring locked");
}

TEST_F(SlashLoginService, ASuccessfulLoginSwitchesClientAndLabel) {
  Model m = NewTestModel(mock_->BaseURL());
  Update(m, tui::WindowSizeMsg{100, 30});
  const auto oldClient = m.session.client;
  ASSERT_EQ(m.view.cachedHeader.find("Beta"), std::string::npos);
  Update(m, loginValidatedMsg{
                config::Credentials{"vxl_acct_good_token", "ana@example.com", "u2", "Beta"},
                std::nullopt});
  EXPECT_NE(m.session.client, oldClient);
  EXPECT_EQ(m.session.accountName, "Beta");
  EXPECT_NE(m.view.cachedHeader.find("Beta"), std::string::npos);
  EXPECT_EQ(m.thread.messages.back().Content,
            "✓ Logged in as **ana@example.com** — account: **Beta**.");
  // The new client carries the new token.
  EXPECT_TRUE(m.session.client->ValidateToken(core::Context::Background()));

  Update(m, loginValidatedMsg{std::nullopt, core::Error("invalid or expired API token")});
  EXPECT_EQ(m.session.accountName, "Beta");
  EXPECT_EQ(m.thread.messages.back().Content,
            "Login failed: invalid or expired API token\n\nTry again with `/login <token>` or run "
            "`dozurazi auth login` outside the chat.");
}

}  // namespace
}  // namespace dozurazi::chat
