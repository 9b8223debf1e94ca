// Windows-only: the home folder, joined paths and the atomic write with its
// two security descriptors.
#include <windows.h>
#include <aclapi.h>
#include <gtest/gtest.h>
#include <sddl.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

#include "core/owner_only_acl_windows.h"
#include "core/paths.h"
#include "core/wide_text.h"

namespace dozurazi::core {
namespace {

namespace fs = std::filesystem;

// Sets (or with nullopt removes) a variable for one test and puts it back.
class ScopedVariable {
 public:
  ScopedVariable(const wchar_t* name, std::optional<std::wstring> value) : name_(name) {
    wchar_t buffer[32768];
    DWORD n = GetEnvironmentVariableW(name, buffer, 32768);
    if (n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND) saved_ = std::wstring(buffer, n);
    SetEnvironmentVariableW(name, value ? value->c_str() : nullptr);
  }
  ~ScopedVariable() { SetEnvironmentVariableW(name_, saved_ ? saved_->c_str() : nullptr); }

 private:
  const wchar_t* name_;
  std::optional<std::wstring> saved_;
};

TEST(PathsWindows, HomeIsTheUserProfile) {
  {
    ScopedVariable profile(L"USERPROFILE", L"C:\\Users\\Zoë");
    EXPECT_EQ(HomeDir().value(), "C:\\Users\\Zoë");
  }
  for (std::optional<std::wstring> unusable : {std::optional<std::wstring>(L""),
                                               std::optional<std::wstring>()}) {
    ScopedVariable profile(L"USERPROFILE", unusable);
    auto home = HomeDir();
    ASSERT_FALSE(home);
    EXPECT_EQ(home.error().message(), "%userprofile% is not defined");
  }
}

TEST(PathsWindows, JoinPathUsesTheBackslash) {
  EXPECT_EQ(JoinPath(JoinPath("C:\\Users\\ada", ".config"), "dozurazi"),
            "C:\\Users\\ada\\.config\\dozurazi");
  EXPECT_EQ(JoinPath("C:\\", "x"), "C:\\x");
  EXPECT_EQ(JoinPath("C:/dir/", "x"), "C:/dir/x");
  EXPECT_EQ(JoinPath("", "x"), "x");
}

TEST(PathsWindows, AbsolutePaths) {
  for (const char* path : {"C:\\x", "c:/x", "\\\\server\\share", "//server/share"}) {
    EXPECT_TRUE(IsAbsolutePath(path)) << path;
  }
  for (const char* path : {"C:x", "\\x", "/x", "x\\y", "", "1:\\x"}) {
    EXPECT_FALSE(IsAbsolutePath(path)) << path;
  }
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Dacl {
  bool is_protected = false;
  // Each entry's type, flags and SID as text ("S-1-5-21-...").
  struct Entry {
    int type;
    int flags;
    std::string sid;
  };
  std::vector<Entry> entries;
};

std::string SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return "?";
  std::string out = Narrow(text);
  LocalFree(text);
  return out;
}

Dacl ReadDacl(const fs::path& path) {
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  Dacl out;
  DWORD error = GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                      nullptr, nullptr, &acl, nullptr, &descriptor);
  EXPECT_EQ(error, static_cast<DWORD>(ERROR_SUCCESS)) << path;
  if (error != ERROR_SUCCESS) return out;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  out.is_protected = (control & SE_DACL_PROTECTED) != 0;
  for (DWORD i = 0; acl != nullptr && i < acl->AceCount; ++i) {
    void* ace = nullptr;
    if (!GetAce(acl, i, &ace)) continue;
    auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    out.entries.push_back({allowed->Header.AceType, allowed->Header.AceFlags,
                           SidText(reinterpret_cast<PSID>(&allowed->SidStart))});
  }
  LocalFree(descriptor);
  return out;
}

std::string CurrentUser() {
  auto sid = CurrentUserSid();
  EXPECT_TRUE(sid);
  return sid ? SidText(sid->data()) : "";
}

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The user alone: one entry allowing the current user, none for Everyone
// (S-1-1-0), Users (S-1-5-32-545) or anyone else, nothing inherited.
void ExpectOwnerOnly(const fs::path& path, int inherit_flags) {
  Dacl dacl = ReadDacl(path);
  const std::string user = CurrentUser();
  if (UnderWine()) {
    // Wine keeps no DACL: it shows one made from the file's Unix mode, with
    // an entry for SYSTEM on every file. What it does show is whether anyone
    // but the user (and the system) is let in.
    ASSERT_FALSE(dacl.entries.empty()) << path;
    for (const Dacl::Entry& entry : dacl.entries) {
      EXPECT_TRUE(entry.sid == user || entry.sid == "S-1-5-18") << path << ": " << entry.sid;
      if (entry.sid == user) {
        EXPECT_EQ(entry.flags, inherit_flags) << path;
      }
    }
    return;
  }
  EXPECT_TRUE(dacl.is_protected) << path;
  ASSERT_EQ(dacl.entries.size(), 1u) << path;
  EXPECT_EQ(dacl.entries[0].type, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(dacl.entries[0].sid, user);
  EXPECT_EQ(dacl.entries[0].flags, inherit_flags);
}

class AtomicWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dozurazi-paths-" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  size_t Entries() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
  }

  fs::path dir_;
};

TEST_F(AtomicWriteTest, OwnerOnlyFromTheStartAndReplacedWhole) {
  const fs::path file = dir_ / "credentials.json";
  ASSERT_TRUE(WriteFileAtomic(file.string(), "old", 0600, 0700));
  ExpectOwnerOnly(file, 0);
  ASSERT_TRUE(WriteFileAtomic(file.string(), "new\ncontents\n", 0600, 0700));
  EXPECT_EQ(ReadAll(file), "new\ncontents\n");  // byte for byte: no CRLF
  ExpectOwnerOnly(file, 0);
  EXPECT_EQ(Entries(), 1u);  // no temporary file left behind
}

TEST_F(AtomicWriteTest, AnOrdinaryModeInheritsAndAnExistingFileKeepsItsOwn) {
  const fs::path settings = dir_ / "config.yaml";
  ASSERT_TRUE(WriteFileAtomic(settings.string(), "a: 1\n", 0644));
  EXPECT_FALSE(ReadDacl(settings).is_protected);

  // A file made private stays private when rewritten with an ordinary mode,
  // as a 0600 file keeps its mode on Linux.
  const fs::path private_file = dir_ / "private.yaml";
  ASSERT_TRUE(WriteFileAtomic(private_file.string(), "x", 0600));
  ASSERT_TRUE(WriteFileAtomic(private_file.string(), "y", 0644));
  EXPECT_EQ(ReadAll(private_file), "y");
  ExpectOwnerOnly(private_file, 0);

  // A cap without group and other bits closes a file that was open.
  ASSERT_TRUE(WriteFileAtomic(settings.string(), "secret", 0600, 0700));
  ExpectOwnerOnly(settings, 0);
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(AtomicWriteTest, WhatIsNotARegularFileIsRefused) {
  const fs::path folder = dir_ / "config.yaml";
  fs::create_directories(folder);
  auto into_folder = WriteFileAtomic(folder.string(), "x", 0644);
  ASSERT_FALSE(into_folder);
  EXPECT_EQ(into_folder.error().message(), "open " + folder.string() + ": not a regular file");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(Entries(), 1u);

  for (std::string device : {"NUL", "nul", "CON", "\\\\.\\NUL"}) {
    auto written = WriteFileAtomic(device, "x", 0644);
    ASSERT_FALSE(written) << device;
    EXPECT_EQ(written.error().message(), "open " + device + ": not a regular file");
  }
}

TEST_F(AtomicWriteTest, AMissingFolderIsNamed) {
  const std::string path = (dir_ / "missing" / "f").string();
  auto written = WriteFileAtomic(path, "x", 0644);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message().find(path), std::string::npos) << written.error().message();
}

TEST_F(AtomicWriteTest, UnicodeNames) {
  const fs::path file = dir_ / fs::path(u8"réglages-設定.yaml");
  ASSERT_TRUE(WriteFileAtomic(Narrow(file.wstring()), "ok", 0644));
  EXPECT_EQ(ReadAll(file), "ok");
}

}  // namespace
}  // namespace dozurazi::core
