#include <gtest/gtest.h>

#include "chat/screen/model/model.h"

namespace dozurazi::chat {
namespace {

TEST(ModelTest, CopiesShareWhatBackgroundCommandsCapture) {
  Model m;
  m.client = std::make_shared<client::Client>(client::NewClient("https://x.test", "t"));
  m.executor =
      std::make_shared<executor::Executor>(executor::NewExecutor(std::chrono::seconds(60)));
  Model copy = m;
  EXPECT_EQ(copy.client, m.client);
  EXPECT_EQ(copy.executor, m.executor);
  EXPECT_EQ(copy.localCommands, m.localCommands);
  // A command started from the older copy is still ended through the newer.
  auto commands = m.localCommands;
  {
    LocalCommands::Running running(*commands);
    EXPECT_EQ(copy.localCommands->running(), 1u);
    copy.localCommands->Cancel();
    EXPECT_TRUE(commands->context().Done());
  }
  EXPECT_EQ(copy.localCommands->running(), 0u);
  // Fresh models get their own instances.
  Model other;
  EXPECT_NE(other.localCommands, m.localCommands);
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
  m.currentTool = std::make_shared<ToolStatus>();
  m.currentTool->Tool = "first";
  m.currentTool->Status = ToolState::kDone;
  auto running = m.currentTool;
  FinishCurrentTool(m);
  EXPECT_EQ(m.currentTool, nullptr);
  ASSERT_EQ(m.currentTurnTools.size(), 1u);
  running->SetStatus("changed later");
  EXPECT_EQ(m.currentTurnTools[0]->Status, ToolState::kDone);
  FinishCurrentTool(m);  // nothing in progress: nothing added
  EXPECT_EQ(m.currentTurnTools.size(), 1u);
}

}  // namespace
}  // namespace dozurazi::chat
