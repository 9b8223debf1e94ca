// Windows-only: copying puts the text, UTF-8 in, on the system clipboard as
// Unicode text. It replaces what the clipboard held.
#include <gtest/gtest.h>
#include <windows.h>

#include <future>
#include <string>
#include <thread>

#include "core/wide_text.h"
#include "tui/widgets/clipboard_write.h"

namespace dozurazi::tui {
namespace {

std::string ClipboardText() {
  if (!OpenClipboard(nullptr)) return "(not opened)";
  std::string text = "(no text)";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
      text = core::Narrow(wide);
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

TEST(ClipboardWindowsTest, CopiesUnicodeTextAndReplacesWhatWasThere) {
  ASSERT_TRUE(CopyWithTool("first"));
  const std::string text = "h\xc3\xa9llo \xf0\x9f\x98\x80\nline two";
  auto copied = CopyWithTool(text);
  ASSERT_TRUE(copied) << copied.error().message();
  EXPECT_EQ(ClipboardText(), text);
}

TEST(ClipboardWindowsTest, AClipboardHeldElsewhereTimesOut) {
  std::promise<bool> opened;
  std::promise<void> done;
  std::thread holder([&] {
    opened.set_value(OpenClipboard(nullptr) != 0);
    done.get_future().wait();
    CloseClipboard();
  });
  ASSERT_TRUE(opened.get_future().get());
  auto copied = CopyWithTool("blocked", std::chrono::milliseconds(50));
  done.set_value();
  holder.join();
  ASSERT_FALSE(copied);
  EXPECT_TRUE(copied.error().message().starts_with("copying to the clipboard: "))
      << copied.error().message();
}

}  // namespace
}  // namespace dozurazi::tui
