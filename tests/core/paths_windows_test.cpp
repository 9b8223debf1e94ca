// Windows-only: the home folder, joined paths and the atomic write with its
// two security descriptors.
#include "core/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/windows_dacl.h"

namespace dozurazi::core {
namespace {

namespace fs = std::filesystem;
using testing::ExpectOwnerOnly;
using testing::ReadDacl;
using testing::ScopedVariable;
using testing::ScratchFolder;

TEST(PathsWindows, HomeIsTheUserProfile) {
  {
    ScopedVariable profile(L"USERPROFILE", L"C:\\Users\\Zoë");
    EXPECT_EQ(HomeDir().value(), "C:\\Users\\Zoë");
  }
  for (std::optional<std::wstring> unusable :
       {std::optional<std::wstring>(L""), std::optional<std::wstring>()}) {
    ScopedVariable profile(L"USERPROFILE", unusable);
    // HOME means nothing to Windows programs (MSYS sets it for its own).
    ScopedVariable home(L"HOME", L"C:\\msys\\home\\ada");
    auto found = HomeDir();
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error().message(), "%userprofile% is not defined");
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

class AtomicWriteTest : public ::testing::Test {
 protected:
  size_t Entries() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir_.path()), fs::directory_iterator()));
  }

  ScratchFolder dir_{"dozurazi-paths"};
};

TEST_F(AtomicWriteTest, OwnerOnlyFromTheStartAndReplacedWhole) {
  const std::string file = dir_.Text("credentials.json");
  ASSERT_TRUE(WriteFileAtomic(file, "old", 0600, 0700));
  ExpectOwnerOnly(file, 0);
  ASSERT_TRUE(WriteFileAtomic(file, "new\ncontents\n", 0600, 0700));
  EXPECT_EQ(ReadAll(file), "new\ncontents\n");  // byte for byte: no CRLF
  ExpectOwnerOnly(file, 0);
  EXPECT_EQ(Entries(), 1u);  // no temporary file left behind
}

TEST_F(AtomicWriteTest, AnOrdinaryModeInheritsAndAnExistingFileKeepsItsOwn) {
  const std::string settings = dir_.Text("config.yaml");
  ASSERT_TRUE(WriteFileAtomic(settings, "a: 1\n", 0644));
  EXPECT_FALSE(ReadDacl(settings).is_protected);

  // A file made private stays private when rewritten with an ordinary mode,
  // as a 0600 file keeps its mode on Linux.
  const std::string private_file = dir_.Text("private.yaml");
  ASSERT_TRUE(WriteFileAtomic(private_file, "x", 0600));
  ASSERT_TRUE(WriteFileAtomic(private_file, "y", 0644));
  EXPECT_EQ(ReadAll(private_file), "y");
  ExpectOwnerOnly(private_file, 0);

  // A cap without group and other bits closes a file that was open.
  ASSERT_TRUE(WriteFileAtomic(settings, "secret", 0600, 0700));
  ExpectOwnerOnly(settings, 0);
  EXPECT_EQ(Entries(), 2u);
}

TEST_F(AtomicWriteTest, WhatIsNotARegularFileIsRefused) {
  const std::string folder = dir_.Text("config.yaml");
  fs::create_directories(folder);
  auto into_folder = WriteFileAtomic(folder, "x", 0644);
  ASSERT_FALSE(into_folder);
  EXPECT_EQ(into_folder.error().message(), "open " + folder + ": not a regular file");
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(Entries(), 1u);

  for (std::string device : {"NUL", "nul", "CON", "\\\\.\\NUL", "//./nul"}) {
    auto written = WriteFileAtomic(device, "x", 0644);
    ASSERT_FALSE(written) << device;
    EXPECT_EQ(written.error().message(), "open " + device + ": not a regular file");
  }
}

TEST_F(AtomicWriteTest, AMissingFolderIsNamed) {
  const std::string path = dir_.Text(fs::path("missing") / "f");
  auto written = WriteFileAtomic(path, "x", 0644);
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message().find(path), std::string::npos) << written.error().message();
}

// Needs the right to make links (developer mode or an administrator); Wine
// reports success but makes none. Skipped where no link can be made.
bool MakeLink(const fs::path& link, const fs::path& target) {
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(),
                           SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
    return false;
  }
  DWORD attributes = GetFileAttributesW(link.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

TEST_F(AtomicWriteTest, WritesThroughLinksAndKeepsThem) {
  fs::create_directories(dir_.path() / "dotfiles");
  const fs::path target = dir_.path() / "dotfiles" / "config.yaml";
  const fs::path link = dir_.path() / "config.yaml";
  ASSERT_TRUE(WriteFileAtomic(Narrow(target.wstring()), "old", 0600));
  if (!MakeLink(link, fs::path("dotfiles") / "config.yaml")) {
    GTEST_SKIP() << "symbolic links cannot be made here";
  }
  ASSERT_TRUE(WriteFileAtomic(Narrow(link.wstring()), "new", 0644));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadAll(target), "new");
  ExpectOwnerOnly(target, 0);  // the target kept its own security
  EXPECT_EQ(
      std::distance(fs::directory_iterator(dir_.path() / "dotfiles"), fs::directory_iterator()), 1);

  // A link to a file not made yet makes that file.
  const fs::path dangling = dir_.path() / "dangling";
  ASSERT_TRUE(MakeLink(dangling, dir_.path() / "dotfiles" / "new.yaml"));
  ASSERT_TRUE(WriteFileAtomic(Narrow(dangling.wstring()), "made", 0644));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(ReadAll(dir_.path() / "dotfiles" / "new.yaml"), "made");

  // A link to a folder leads to a folder, which is refused.
  fs::create_directories(dir_.path() / "elsewhere");
  fs::create_directory_symlink(dir_.path() / "elsewhere", dir_.path() / "folder-link");
  auto into_folder = WriteFileAtomic(dir_.Text("folder-link"), "x", 0644);
  ASSERT_FALSE(into_folder);
  EXPECT_EQ(into_folder.error().message(),
            "open " + dir_.Text("folder-link") + ": not a regular file");
}

TEST_F(AtomicWriteTest, UnicodeNames) {
  const fs::path file = dir_.path() / fs::path(u8"réglages-設定.yaml");
  ASSERT_TRUE(WriteFileAtomic(Narrow(file.wstring()), "ok", 0644));
  EXPECT_EQ(ReadAll(file), "ok");
}

}  // namespace
}  // namespace dozurazi::core
