#include "cli/ask/thinking_spinner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace dozurazi::cli {
namespace {

// What was written to a temporary file standing in for stderr.
std::string Written(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
  return text;
}

// The output is whole frames in order, then one erase; the first frame is
// drawn at once, so it is there however soon the spinner stops.
void ExpectFramesThenErase(const std::string& text) {
  const std::string erase = ThinkingSpinner::kErase;
  ASSERT_TRUE(text.ends_with(erase)) << text;
  std::string frames = text.substr(0, text.size() - erase.size());
  ASSERT_TRUE(frames.starts_with(ThinkingSpinner::Frame(0))) << text;
  size_t at = 0;
  for (size_t i = 0; at < frames.size(); ++i) {
    std::string frame = ThinkingSpinner::Frame(i);
    ASSERT_EQ(frames.compare(at, frame.size(), frame), 0) << "frame " << i << " in " << text;
    at += frame.size();
  }
}

TEST(ThinkingSpinnerTest, DrawsThenErasesOnce) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    ThinkingSpinner spinner(file, true);
    spinner.Stop();
    spinner.Stop();  // the turn stops it; leaving the scope must not erase again
  }
  ExpectFramesThenErase(Written(file));
  std::fclose(file);
}

TEST(ThinkingSpinnerTest, LeavingTheScopeErases) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  { ThinkingSpinner spinner(file, true); }
  ExpectFramesThenErase(Written(file));
  std::fclose(file);
}

TEST(ThinkingSpinnerTest, NothingWhenDisabled) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    ThinkingSpinner spinner(file, false);
    spinner.Stop();
  }
  EXPECT_EQ(Written(file), "");
  std::fclose(file);
}

TEST(ThinkingSpinnerTest, FramesCycleThroughTheGlyphs) {
  EXPECT_EQ(ThinkingSpinner::Frame(0), "\r⠋ Thinking…");
  EXPECT_EQ(ThinkingSpinner::Frame(10), ThinkingSpinner::Frame(0));
  EXPECT_NE(ThinkingSpinner::Frame(1), ThinkingSpinner::Frame(0));
}

}  // namespace
}  // namespace dozurazi::cli
