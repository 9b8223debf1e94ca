// Windows-only: what counts as a terminal on real handles of each kind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "core/terminal.h"

namespace dozurazi::core {
namespace {

// A C library descriptor owning `handle`, closed with it.
class Descriptor {
 public:
  explicit Descriptor(HANDLE handle)
      : fd_(handle == INVALID_HANDLE_VALUE
                ? -1
                : _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY)) {
    EXPECT_GE(fd_, 0) << GetLastError();
  }
  ~Descriptor() {
    if (fd_ >= 0) _close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

struct Kind {
  bool terminal;
  bool console;
  bool operator==(const Kind&) const = default;
};

Kind KindOf(const Descriptor& fd) {
  return {IsTerminal(fd.get()), IsConsole(fd.get())};
}

// Both ends of a named pipe called `name`, open together.
struct NamedPipe {
  explicit NamedPipe(const std::wstring& name)
      : server(CreateNamedPipeW((L"\\\\.\\pipe\\" + name).c_str(), PIPE_ACCESS_DUPLEX,
                                PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr)),
        client(CreateFileW((L"\\\\.\\pipe\\" + name).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                           nullptr, OPEN_EXISTING, 0, nullptr)) {}
  Descriptor server;
  Descriptor client;
};

TEST(TerminalWindowsTest, PipesFilesAndDevicesAreNotTerminals) {
  HANDLE read_end = nullptr, write_end = nullptr;
  ASSERT_TRUE(CreatePipe(&read_end, &write_end, nullptr, 0));
  Descriptor reader(read_end), writer(write_end);
  EXPECT_EQ(KindOf(reader), (Kind{false, false}));
  EXPECT_EQ(KindOf(writer), (Kind{false, false}));

  const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("terminal_test_" + std::to_string(GetCurrentProcessId()));
  Descriptor file(CreateFileW(path.wstring().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  EXPECT_EQ(KindOf(file), (Kind{false, false}));

  // The C library's isatty says yes to NUL, a character device.
  Descriptor nul(CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr));
  EXPECT_EQ(KindOf(nul), (Kind{false, false}));

  EXPECT_FALSE(IsTerminal(-1));
  EXPECT_FALSE(IsConsole(-1));
}

TEST(TerminalWindowsTest, AnMsysTerminalPipeIsATerminalButNotAConsole) {
  const std::wstring pid = std::to_wstring(GetCurrentProcessId());
  NamedPipe pty(L"msys-0123456789abcdef-pty" + pid + L"-to-master");
  EXPECT_EQ(KindOf(pty.server), (Kind{true, false}));
  EXPECT_EQ(KindOf(pty.client), (Kind{true, false}));

  NamedPipe other(L"msys-0123456789abcdef-pipe-" + pid);
  EXPECT_EQ(KindOf(other.server), (Kind{false, false}));
  EXPECT_EQ(KindOf(other.client), (Kind{false, false}));
}

}  // namespace
}  // namespace dozurazi::core
