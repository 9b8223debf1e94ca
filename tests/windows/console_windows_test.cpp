// Windows-only: the runtime's input source and console modes on real
// handles. The console cases need the process to have a console (under
// Wine: run from a terminal, e.g. inside `script`) and skip without one.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "tui/runtime/input_source.h"
#include "tui/runtime/output.h"
#include "tui/runtime/terminal.h"

namespace dozurazi::tui {
namespace {

using namespace std::chrono_literals;

int DescriptorOf(HANDLE handle) {
  return _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
}

struct Pipe {
  Pipe() {
    HANDLE read_end = nullptr;
    EXPECT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
    read_fd = DescriptorOf(read_end);
  }
  ~Pipe() {
    CloseWrite();
    _close(read_fd);
  }
  void Write(std::string_view bytes) {
    DWORD written = 0;
    EXPECT_TRUE(
        WriteFile(write_end, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  }
  void CloseWrite() {
    if (write_end != nullptr) CloseHandle(write_end);
    write_end = nullptr;
  }
  int read_fd = -1;
  HANDLE write_end = nullptr;
};

// Waits until the input ends or `limit` waits passed, collecting the bytes.
std::string ReadToEnd(InputSource& source, bool& ended) {
  std::string bytes;
  ended = false;
  for (int i = 0; i < 50 && !ended; ++i) {
    InputReady ready = source.Wait(100ms);
    EXPECT_FALSE(ready.stopped);
    bytes += ready.bytes;
    ended = ready.ended;
  }
  return bytes;
}

TEST(InputSourceWindowsTest, BytesFromAPipeThenItsEnd) {
  Pipe pipe;
  auto source = OpenInputSource(pipe.read_fd, nullptr);
  ASSERT_TRUE(source) << source.error().message();
  EXPECT_TRUE((*source)->Wait(20ms).timed_out);
  pipe.Write("hi\x1b[A");
  pipe.Write("\xc3\xa9");
  pipe.CloseWrite();
  bool ended = false;
  EXPECT_EQ(ReadToEnd(**source, ended), "hi\x1b[A\xc3\xa9");
  EXPECT_TRUE(ended);
  // An ended input is not waited for again.
  EXPECT_TRUE((*source)->Wait(20ms).timed_out);
}

TEST(InputSourceWindowsTest, WakeEndsAWaitAndTheReaderStopsWhileBlocked) {
  Pipe pipe;  // stays open: the reader thread blocks in its read
  auto source = OpenInputSource(pipe.read_fd, nullptr);
  ASSERT_TRUE(source) << source.error().message();
  std::thread waker([&] {
    std::this_thread::sleep_for(50ms);
    (*source)->Wake();
  });
  EXPECT_TRUE((*source)->Wait(std::nullopt).stopped);
  waker.join();
  auto closed = std::async(std::launch::async, [&] { source->reset(); });
  EXPECT_EQ(closed.wait_for(5s), std::future_status::ready) << "the reader thread kept blocking";
}

TEST(InputSourceWindowsTest, NoInputOnlyTimesOut) {
  auto source = OpenInputSource(-1, nullptr);
  ASSERT_TRUE(source) << source.error().message();
  InputReady ready = (*source)->Wait(10ms);
  EXPECT_TRUE(ready.timed_out);
  EXPECT_TRUE(ready.bytes.empty());
}

// The process's console, or nothing.
struct Console {
  Console() {
    in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
    out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD mode = 0;
    if (in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE && GetConsoleMode(in, &mode)) {
      in_fd = DescriptorOf(in);
      out_fd = DescriptorOf(out);
    }
  }
  ~Console() {
    if (in_fd >= 0) _close(in_fd);
    if (out_fd >= 0) _close(out_fd);
  }
  bool present() const { return in_fd >= 0 && out_fd >= 0; }
  DWORD InMode() const {
    DWORD mode = 0;
    GetConsoleMode(in, &mode);
    return mode;
  }
  DWORD OutMode() const {
    DWORD mode = 0;
    GetConsoleMode(out, &mode);
    return mode;
  }
  HANDLE in = INVALID_HANDLE_VALUE;
  HANDLE out = INVALID_HANDLE_VALUE;
  int in_fd = -1;
  int out_fd = -1;
};

INPUT_RECORD KeyRecord(bool down, wchar_t unit) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.uChar.UnicodeChar = unit;
  return record;
}

TEST(ConsoleWindowsTest, KeyRecordsBecomeBytesAndResizesWindowChanges) {
  Console console;
  if (!console.present()) GTEST_SKIP() << "no console";
  FlushConsoleInputBuffer(console.in);
  auto source = OpenInputSource(console.in_fd, nullptr);
  ASSERT_TRUE(source) << source.error().message();
  INPUT_RECORD resize{};
  resize.EventType = WINDOW_BUFFER_SIZE_EVENT;
  const INPUT_RECORD records[] = {KeyRecord(true, L'h'), KeyRecord(false, L'h'),
                                  KeyRecord(true, 0xD83D), resize, KeyRecord(true, 0xDE00)};
  DWORD written = 0;
  ASSERT_TRUE(WriteConsoleInputW(console.in, records, 5, &written));
  std::string bytes;
  std::vector<RelayedSignal> signals;
  for (int i = 0; i < 20 && bytes.size() < 5; ++i) {
    InputReady ready = (*source)->Wait(100ms);
    bytes += ready.bytes;
    signals.insert(signals.end(), ready.signals.begin(), ready.signals.end());
  }
  EXPECT_EQ(bytes, "h\xf0\x9f\x98\x80");
  EXPECT_EQ(signals, (std::vector<RelayedSignal>{{SignalKind::kWindowChange, 0}}));
}

TEST(ConsoleWindowsTest, RawModeAndEchoOffAreUndoneOnEveryPath) {
  Console console;
  if (!console.present()) GTEST_SKIP() << "no console";
  const DWORD in_before = console.InMode();
  const DWORD out_before = console.OutMode();
  const UINT code_page_before = GetConsoleOutputCP();
  StringOutput out;
  {
    TerminalModes modes(console.in_fd, console.out_fd, out);
    ASSERT_TRUE(modes.EnableRawMode());
    EXPECT_EQ(console.InMode() & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT),
              0u);
    EXPECT_NE(console.InMode() & ENABLE_VIRTUAL_TERMINAL_INPUT, 0u);
    EXPECT_NE(console.InMode() & ENABLE_WINDOW_INPUT, 0u);
    EXPECT_NE(console.OutMode() & ENABLE_VIRTUAL_TERMINAL_PROCESSING, 0u);
    EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));
    modes.HideCursor();

    modes.Restore();  // as for a suspend
    EXPECT_EQ(console.InMode(), in_before);
    modes.Reapply();
    EXPECT_EQ(console.InMode() & ENABLE_LINE_INPUT, 0u);
    EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));

    EmergencyRestoreTerminal();  // as a control handler would
    EXPECT_EQ(console.InMode(), in_before);
    EXPECT_EQ(console.OutMode(), out_before);
    EXPECT_EQ(GetConsoleOutputCP(), code_page_before);
  }
  EXPECT_EQ(console.InMode(), in_before);
  EXPECT_EQ(console.OutMode(), out_before);
  EXPECT_EQ(GetConsoleOutputCP(), code_page_before);
  EXPECT_EQ(out.data(), "\x1b[?25l\x1b[0m\x1b[?25h\x1b[?25l\x1b[0m\x1b[?25h");

  {
    EchoOff echo_off(console.in_fd);
    ASSERT_EQ(echo_off.error(), 0);
    ASSERT_EQ(echo_off.Hide(), 0);
    EXPECT_EQ(console.InMode() & ENABLE_ECHO_INPUT, 0u);
    EXPECT_NE(console.InMode() & ENABLE_LINE_INPUT, 0u);       // still a line to edit
    EXPECT_NE(console.InMode() & ENABLE_PROCESSED_INPUT, 0u);  // Ctrl+C still interrupts
  }
  EXPECT_EQ(console.InMode(), in_before);

  int width = 0, height = 0;
  EXPECT_TRUE(QueryWindowSize(console.out_fd, width, height));
  EXPECT_GT(width, 0);
  EXPECT_GT(height, 0);
}

TEST(ConsoleWindowsTest, EchoOffOnAPipeIsAnError) {
  Pipe pipe;
  EchoOff echo_off(pipe.read_fd);
  EXPECT_NE(echo_off.error(), 0);
  EXPECT_NE(echo_off.Hide(), 0);
  int width = 0, height = 0;
  EXPECT_FALSE(QueryWindowSize(pipe.read_fd, width, height));
}

}  // namespace
}  // namespace dozurazi::tui
