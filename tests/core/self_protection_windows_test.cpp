// Windows-only: what ProtectThisProcess changes, seen from outside.
#include <gtest/gtest.h>
#include <windows.h>

#include "core/self_protection.h"

namespace dozurazi::core {
namespace {

// Opening ourselves by id goes through the process's access list like any
// other process of the same user would.
bool CanOpen(DWORD access) {
  HANDLE process = OpenProcess(access, FALSE, GetCurrentProcessId());
  if (process == nullptr) return false;
  CloseHandle(process);
  return true;
}

bool RunsUnderWine() {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

TEST(ProtectThisProcessWindowsTest, NoCrashDialogAndNoReadingOurMemory) {
  ASSERT_TRUE(CanOpen(PROCESS_VM_READ));
  Status protected_now = ProtectThisProcess();
  ASSERT_TRUE(protected_now) << protected_now.error().message();
  EXPECT_NE(GetErrorMode() & SEM_NOGPFAULTERRORBOX, 0u);
  EXPECT_NE(GetErrorMode() & SEM_FAILCRITICALERRORS, 0u);

  for (DWORD denied : {PROCESS_VM_READ, PROCESS_VM_WRITE, PROCESS_VM_OPERATION,
                       PROCESS_CREATE_THREAD, PROCESS_DUP_HANDLE}) {
    EXPECT_FALSE(CanOpen(denied)) << std::hex << denied;
  }
  // Nor may they rewrite the list. Wine grants an owner these whatever the
  // list says; Windows keeps to its "owner rights" entry.
  if (!RunsUnderWine()) {
    EXPECT_FALSE(CanOpen(WRITE_DAC));
    EXPECT_FALSE(CanOpen(WRITE_OWNER));
  }
  // Waiting for us, seeing our name and ending us stay possible.
  EXPECT_TRUE(CanOpen(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE));
  // Our own handle is not affected.
  char probe = 'x', copy = 0;
  SIZE_T got = 0;
  EXPECT_TRUE(ReadProcessMemory(GetCurrentProcess(), &probe, &copy, 1, &got));
  EXPECT_EQ(copy, 'x');
}

}  // namespace
}  // namespace dozurazi::core
