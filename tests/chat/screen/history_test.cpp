#include <gtest/gtest.h>

#include <string>

#include "chat/screen/input/history.h"

namespace dozurazi::chat {
namespace {

using Found = std::pair<std::string, bool>;

TEST(CommandHistoryTest, KeepsTheNewestFiftyAndSuppressesOnlyARepeatOfTheNewest) {
  CommandHistory h;
  for (int i = 1; i <= 51; ++i) h.Add("entry " + std::to_string(i));
  ASSERT_EQ(h.Entries().size(), 50u);
  EXPECT_EQ(h.Entries().front(), "entry 2");
  EXPECT_EQ(h.Entries().back(), "entry 51");

  CommandHistory abc;
  abc.Add("A");
  abc.Add("B");
  abc.Add("A");
  abc.Add("A");
  abc.Add("");
  EXPECT_EQ(abc.Entries(), (std::vector<std::string>{"A", "B", "A"}));
  abc.Add("  spaced  ");  // stored as given
  EXPECT_EQ(abc.Entries().back(), "  spaced  ");
}

TEST(CommandHistoryTest, BeforeAnyEntryUpFindsNothingAndDownHandsBackAnEmptyInput) {
  CommandHistory h;
  h.SetCurrent("typed");  // index is -1, not the entry count: nothing stored
  EXPECT_EQ(h.Previous(), Found("", false));
  EXPECT_EQ(h.Next(), Found("", true));
  EXPECT_TRUE(h.IsNavigating());  // -1 < 0 entries
}

TEST(CommandHistoryTest, WalkUpAndBackDownRestoresTheTypedInput) {
  CommandHistory h;
  h.Add("first");
  h.Add("second");
  EXPECT_FALSE(h.IsNavigating());
  h.SetCurrent("draft");
  EXPECT_EQ(h.Previous(), Found("second", true));
  EXPECT_TRUE(h.IsNavigating());
  h.SetCurrent("ignored while walking");
  EXPECT_EQ(h.Previous(), Found("first", true));
  EXPECT_EQ(h.Previous(), Found("first", true));  // stays on the oldest
  EXPECT_EQ(h.Next(), Found("second", true));
  EXPECT_EQ(h.Next(), Found("draft", true));
  EXPECT_FALSE(h.IsNavigating());
  EXPECT_EQ(h.Next(), Found("draft", true));  // Down again keeps it
}

TEST(CommandHistoryTest, AddAndResetEndAWalkAndClearTheSavedInput) {
  CommandHistory h;
  h.Add("one");
  h.SetCurrent("draft");
  ASSERT_EQ(h.Previous(), Found("one", true));
  h.Add("one");  // a repeat: not stored, but the walk ends
  EXPECT_EQ(h.Entries().size(), 1u);
  EXPECT_FALSE(h.IsNavigating());
  EXPECT_EQ(h.Next(), Found("", true));  // Down without Up: the (empty) saved input

  h.SetCurrent("again");
  h.Previous();
  h.Reset();
  EXPECT_FALSE(h.IsNavigating());
  EXPECT_EQ(h.Next(), Found("", true));

  h.SetCurrent("kept");
  h.Add("");  // an empty entry changes nothing, not even the saved input
  EXPECT_EQ(h.Next(), Found("kept", true));
}

}  // namespace
}  // namespace dozurazi::chat
