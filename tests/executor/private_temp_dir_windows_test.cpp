#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/wide_text.h"
#include "executor/private_temp_dir.h"

namespace dozurazi::executor {
namespace {

namespace fs = std::filesystem;

// A junction at `link` to the folder `target` (a junction needs no
// privilege, unlike a symbolic link); false where the system cannot make one.
bool MakeJunction(const std::wstring& link, const std::wstring& target) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
  HANDLE handle = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  // The mount point form of REPARSE_DATA_BUFFER: tag, data length, reserved,
  // then the offsets and lengths of the two names and the names themselves.
  std::wstring substitute = L"\\??\\" + target;
  auto substitute_bytes = static_cast<WORD>(substitute.size() * sizeof(wchar_t));
  auto print_bytes = static_cast<WORD>(target.size() * sizeof(wchar_t));
  WORD names = static_cast<WORD>(substitute_bytes + print_bytes + 2 * sizeof(wchar_t));
  std::vector<unsigned char> buffer(16 + names);
  DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
  WORD header[6] = {static_cast<WORD>(8 + names),
                    0,
                    0,
                    substitute_bytes,
                    static_cast<WORD>(substitute_bytes + sizeof(wchar_t)),
                    print_bytes};
  std::memcpy(buffer.data(), &tag, 4);
  std::memcpy(buffer.data() + 4, header, sizeof header);
  std::memcpy(buffer.data() + 16, substitute.data(), substitute_bytes);
  std::memcpy(buffer.data() + 16 + substitute_bytes + sizeof(wchar_t), target.data(), print_bytes);
  DWORD returned = 0;
  bool ok = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, buffer.data(),
                            static_cast<DWORD>(buffer.size()), nullptr, 0, &returned, nullptr);
  CloseHandle(handle);
  if (!ok) RemoveDirectoryW(link.c_str());
  return ok;
}

TEST(PrivateTempDirWindowsTest, OnlyTheUserMayEnter) {
  auto dir = PrivateTempDir::Create();
  ASSERT_TRUE(dir) << dir.error().message();
  std::wstring path = core::Widen(dir->path());
  EXPECT_TRUE(fs::is_directory(path));
  EXPECT_TRUE(fs::path(path).filename().wstring().starts_with(L"dozurazi-run-"));

  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                  nullptr, &dacl, nullptr, &descriptor),
            ERROR_SUCCESS);
  ASSERT_NE(dacl, nullptr);
  // Access is allowed to us alone: nothing inherited from the temporary
  // folder (which lets others in). Wine shows the folder's mode bits, in
  // which the system account has access too.
  HANDLE token = nullptr;
  OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
  unsigned char user[256];
  DWORD size = sizeof user;
  ASSERT_TRUE(GetTokenInformation(token, TokenUser, user, size, &size));
  CloseHandle(token);
  PSID self = reinterpret_cast<TOKEN_USER*>(user)->User.Sid;
  unsigned char system[SECURITY_MAX_SID_SIZE];
  size = sizeof system;
  CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size);
  int ours = 0;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* ace = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, reinterpret_cast<void**>(&ace)));
    if (ace->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    PSID sid = &reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart;
    if (EqualSid(sid, self)) {
      ++ours;
      continue;
    }
    EXPECT_TRUE(EqualSid(sid, system)) << "entry " << i << " lets someone else in";
  }
  EXPECT_EQ(ours, 1);
  LocalFree(descriptor);
}

// A command's program runs at low integrity: this folder, and what is made
// in it, must carry a low label for it to write there.
TEST(PrivateTempDirWindowsTest, LabelledLowIntegrityForWhatIsMadeInside) {
  auto dir = PrivateTempDir::Create();
  ASSERT_TRUE(dir) << dir.error().message();
  std::wstring path = core::Widen(dir->path());
  PACL sacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // Read through a handle: reading a label needs READ_CONTROL only.
  HANDLE folder = CreateFileW(path.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(folder, INVALID_HANDLE_VALUE);
  DWORD read = GetSecurityInfo(folder, SE_FILE_OBJECT, LABEL_SECURITY_INFORMATION, nullptr, nullptr,
                               nullptr, &sacl, &descriptor);
  CloseHandle(folder);
  ASSERT_EQ(read, DWORD{ERROR_SUCCESS});
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!sacl && ntdll && GetProcAddress(ntdll, "wine_get_version")) {
    LocalFree(descriptor);
    GTEST_SKIP() << "Wine takes a label on a file and keeps none";
  }
  ASSERT_NE(sacl, nullptr);
  SID_IDENTIFIER_AUTHORITY mandatory = SECURITY_MANDATORY_LABEL_AUTHORITY;
  PSID low = nullptr;
  AllocateAndInitializeSid(&mandatory, 1, SECURITY_MANDATORY_LOW_RID, 0, 0, 0, 0, 0, 0, 0, &low);
  int labels = 0;
  for (DWORD i = 0; i < sacl->AceCount; ++i) {
    ACE_HEADER* ace = nullptr;
    ASSERT_TRUE(GetAce(sacl, i, reinterpret_cast<void**>(&ace)));
    if (ace->AceType != SYSTEM_MANDATORY_LABEL_ACE_TYPE) continue;
    ++labels;
    auto* label = reinterpret_cast<SYSTEM_MANDATORY_LABEL_ACE*>(ace);
    EXPECT_TRUE(EqualSid(&label->SidStart, low));
    EXPECT_EQ(label->Mask, DWORD{SYSTEM_MANDATORY_LABEL_NO_WRITE_UP});
    EXPECT_EQ(ace->AceFlags & (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE),
              OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  }
  EXPECT_EQ(labels, 1);
  FreeSid(low);
  LocalFree(descriptor);
}

TEST(PrivateTempDirWindowsTest, EnvironmentReplacesTheTemporaryFolderInAnyCase) {
  auto dir = PrivateTempDir::Create();
  ASSERT_TRUE(dir) << dir.error().message();
  auto env = dir->Environment({"Temp=C:\\old", "tmp=C:\\old", "TEMPLATE=keep", "PATH=C:\\bin"});
  const std::string& p = dir->path();
  EXPECT_EQ(env, (std::vector<std::string>{"TEMPLATE=keep", "PATH=C:\\bin", "TMPDIR=" + p,
                                           "TMP=" + p, "TEMP=" + p}));
}

// What a command leaves behind goes, also read-only files and folders it
// locked us out of; a junction goes as itself and what it points at stays.
TEST(PrivateTempDirWindowsTest, RemovesEverythingButWhatLinksPointAt) {
  fs::path outside =
      fs::temp_directory_path() / ("private_temp_outside_" + std::to_string(GetCurrentProcessId()));
  fs::create_directories(outside);
  std::ofstream(outside / "keep.txt") << "keep";
  fs::path path;
  {
    auto dir = PrivateTempDir::Create();
    ASSERT_TRUE(dir) << dir.error().message();
    path = core::Widen(dir->path());
    fs::create_directories(path / "a" / "b");
    std::ofstream(path / "a" / "b" / "file.txt") << "x";
    std::ofstream(path / "readonly.txt") << "x";
    SetFileAttributesW((path / "readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    fs::create_directories(path / "locked");
    std::ofstream(path / "locked" / "inside.txt") << "x";
    // Deny everyone everything on "locked", as a command could.
    PSECURITY_DESCRIPTOR deny = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(D;;FA;;;WD)", 1, &deny,
                                                                     nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL deny_dacl = nullptr;
    GetSecurityDescriptorDacl(deny, &present, &deny_dacl, &defaulted);
    std::wstring locked = (path / "locked").wstring();
    SetNamedSecurityInfoW(locked.data(), SE_FILE_OBJECT,
                          DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr,
                          nullptr, deny_dacl, nullptr);
    LocalFree(deny);
    if (!MakeJunction((path / "junction").wstring(), outside.wstring())) {
      std::printf("no junction: the system cannot make one\n");
    }
  }
  std::error_code ec;
  EXPECT_FALSE(fs::exists(path, ec)) << "left behind: " << core::Narrow(path.wstring());
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  fs::remove_all(outside, ec);
}

}  // namespace
}  // namespace dozurazi::executor
