#include "core/msys_pty_name.h"

#include <gtest/gtest.h>

namespace dozurazi::core {
namespace {

struct NameCase {
  const wchar_t* name;
  bool pty;
};

TEST(MsysPtyNameTest, MatchesOnlyTheTerminalPipesOfCygwinAndMsys) {
  const NameCase cases[] = {
      {L"\\msys-1888ae32e00d56aa-pty0-to-master", true},
      {L"\\msys-1888ae32e00d56aa-pty0-from-master", true},
      {L"\\cygwin-e022582115c10879-pty12-from-master", true},
      {L"\\cygwin-0123456789ABCDEF-pty3-to-master", true},
      // The pipe's name as the system gives it starts with a backslash.
      {L"msys-1888ae32e00d56aa-pty0-to-master", false},
      {L"\\\\.\\pipe\\msys-1888ae32e00d56aa-pty0-to-master", false},
      // Other programs' pipes and other Cygwin pipes.
      {L"", false},
      {L"\\", false},
      {L"\\msys-", false},
      {L"\\mingw-1888ae32e00d56aa-pty0-to-master", false},
      {L"\\MSYS-1888ae32e00d56aa-pty0-to-master", false},
      {L"\\msys-1888ae32e00d56aa-pipe-0x1a2b", false},
      {L"\\msys-1888ae32e00d56aa-pty0-to-slave", false},
      {L"\\msys-1888ae32e00d56aa-pty0-master", false},
      // Exactly 16 hex digits in the key.
      {L"\\msys-1888ae32e00d56a-pty0-to-master", false},
      {L"\\msys-1888ae32e00d56aa0-pty0-to-master", false},
      {L"\\msys-1888ae32e00d56ag-pty0-to-master", false},
      // A number after "pty", and nothing after "master".
      {L"\\msys-1888ae32e00d56aa-pty-to-master", false},
      {L"\\msys-1888ae32e00d56aa-ptyx-to-master", false},
      {L"\\msys-1888ae32e00d56aa-pty0-to-master-x", false},
      {L"\\msys-1888ae32e00d56aa-pty0-to-master\\", false},
      {L"\\msys-1888ae32e00d56aa-pty0-to-maste", false},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(IsMsysPtyName(c.name), c.pty) << c.name;
  }
}

}  // namespace
}  // namespace dozurazi::core
