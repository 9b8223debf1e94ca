#include <gtest/gtest.h>

#include "chat/screen/model/model.h"

namespace dozurazi::chat {
namespace {

TEST(ModelTest, CopiesShareWhatBackgroundCommandsCapture) {
  Model m;
  m.session.client = std::make_shared<client::Client>(client::NewClient("https://x.test", "t"));
  m.session.executor =
      std::make_shared<executor::Executor>(executor::NewExecutor(std::chrono::seconds(60)));
  Model copy = m;
  EXPECT_EQ(copy.session.client, m.session.client);
  EXPECT_EQ(copy.session.executor, m.session.executor);
  EXPECT_EQ(copy.session.localCommands, m.session.localCommands);
  // A command started from the older copy is still ended through the newer.
  auto commands = m.session.localCommands;
  {
    LocalCommands::Running running(*commands);
    EXPECT_EQ(copy.session.localCommands->running(), 1u);
    copy.session.localCommands->Cancel();
    EXPECT_TRUE(commands->context().Done());
  }
  EXPECT_EQ(copy.session.localCommands->running(), 0u);
  // Fresh models get their own instances.
  Model other;
  EXPECT_NE(other.session.localCommands, m.session.localCommands);
}

TEST(ModelTest, StatusTextKeepsAnUnknownStatusAsItCame) {
  struct Case {
    std::string_view text;
    ToolState state;
  };
  const Case cases[] = {{"running", ToolState::kRunning}, {"done", ToolState::kDone},
                        {"error", ToolState::kError},     {"cancelled", ToolState::kCancelled},
                        {"queued", ToolState::kUnknown},  {"Done", ToolState::kUnknown},
                        {"", ToolState::kUnknown}};
  for (const Case& c : cases) {
    ToolStatus tool;
    tool.SetStatus("queued");  // an earlier unknown text never lingers
    tool.SetStatus(c.text);
    EXPECT_EQ(tool.Status, c.state) << c.text;
    EXPECT_EQ(tool.StatusText(), c.text);
  }
}

TEST(ModelTest, AFinishedToolIsListedAsACopy) {
  Model m;
  m.turn.currentTool = std::make_shared<ToolStatus>();
  m.turn.currentTool->Tool = "first";
  m.turn.currentTool->Status = ToolState::kDone;
  auto running = m.turn.currentTool;
  FinishCurrentTool(m);
  EXPECT_EQ(m.turn.currentTool, nullptr);
  ASSERT_EQ(m.turn.currentTurnTools.size(), 1u);
  running->SetStatus("changed later");
  EXPECT_EQ(m.turn.currentTurnTools[0]->Status, ToolState::kDone);
  FinishCurrentTool(m);  // nothing in progress: nothing added
  EXPECT_EQ(m.turn.currentTurnTools.size(), 1u);
}

}  // namespace
}  // namespace dozurazi::chat
