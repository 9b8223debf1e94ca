// Windows-only: what the output layer puts on a console. Needs a console
// (under Wine: run from a terminal, e.g. inside `script`); skips without one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "cli/cmdline/output.h"
#include "cli/cmdline/output_console.h"

namespace dozurazi::cli {
namespace {

// The text of one row of the screen buffer, without the trailing blanks.
std::wstring Row(HANDLE buffer, SHORT y, DWORD width) {
  std::wstring row(width, L' ');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(buffer, row.data(), width, {0, y}, &read);
  row.resize(read);
  while (!row.empty() && row.back() == L' ') row.pop_back();
  return row;
}

TEST(ConsoleOutputWindowsTest, EachWriteIsOneCallAndCharactersArriveWhole) {
  HANDLE buffer =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) GTEST_SKIP() << "no console";
  std::FILE* stream = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(buffer), _O_BINARY), "wb");
  ASSERT_NE(stream, nullptr);
  int calls = 0;
  SetConsoleWriteCallForTesting([&](std::FILE*, std::wstring_view text) {
    ++calls;
    DWORD written = 0;
    return WriteConsoleW(buffer, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) !=
           0;
  });
  // A check mark cut in two, then a box in one write.
  EXPECT_TRUE(WriteStyled(stream, "\xe2\x9c"));
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(WriteStyled(stream, "\x93 done\r\n"));
  EXPECT_TRUE(Write(stream,
                    "\xe2\x94\x8c\xe2\x94\x80\xe2\x94\x90\r\n"
                    "\xe2\x94\x82\xc3\xa9\xe2\x94\x82\r\n"
                    "\xe2\x94\x94\xe2\x94\x80\xe2\x94\x98\r\n"));
  EXPECT_TRUE(Flush(stream));
  EXPECT_EQ(calls, 2);
  SetConsoleWriteCallForTesting(nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(buffer, &info));
  const DWORD width = static_cast<DWORD>(info.dwSize.X);
  EXPECT_EQ(Row(buffer, 0, width), L"\u2713 done");
  EXPECT_EQ(Row(buffer, 1, width), L"\u250c\u2500\u2510");
  EXPECT_EQ(Row(buffer, 2, width), L"\u2502\u00e9\u2502");
  EXPECT_EQ(Row(buffer, 3, width), L"\u2514\u2500\u2518");
  std::fclose(stream);
}

}  // namespace
}  // namespace dozurazi::cli
