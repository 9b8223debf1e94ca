// The Windows file probes and path words against a real file system (Wine's
// or Windows'). Windows only.
#include <windows.h>

#include <aclapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "core/files/file_probe.h"
#include "core/files/file_stamp.h"
#include "core/wide_text.h"
#include "policy/paths/path_flavor.h"
#include "policy/paths/path_words.h"
#include "policy/reader/glob_expansion.h"

namespace dozurazi::policy {
namespace {

namespace fs = std::filesystem;

bool UnderWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

std::string Slashed(const fs::path& p) {
  std::string out = core::Narrow(p.wstring());
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string ShortName(const fs::path& p) {
  std::wstring out(MAX_PATH, L'\0');
  out.resize(GetShortPathNameW(p.wstring().c_str(), out.data(), MAX_PATH));
  return core::Narrow(out);
}

class FileProbeWindowsTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("file_probe_windows_test_" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "LongFolderName" / ".aws");
    std::ofstream(root_ / "LongFolderName" / ".aws" / "credentials") << "x";
    std::ofstream(root_ / "LongFolderName" / "visible.txt") << "x";
    std::ofstream(root_ / "LongFolderName" / ".dotted") << "x";
    std::ofstream(root_ / "LongFolderName" / "Zeta.txt") << "x";
    std::ofstream(root_ / "LongFolderName" / "alpha.txt") << "x";
    SetFileAttributesW((root_ / "LongFolderName" / "visible.txt").wstring().c_str(),
                       FILE_ATTRIBUTE_HIDDEN);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_F(FileProbeWindowsTest, KindsOfWhatIsThere) {
  const fs::path folder = root_ / "LongFolderName";
  EXPECT_EQ(core::ProbeFile(Slashed(folder / "alpha.txt"), true), core::FileKind::kRegular);
  EXPECT_EQ(core::ProbeFile(Slashed(folder), true), core::FileKind::kDirectory);
  EXPECT_EQ(core::ProbeFile(Slashed(folder / "missing"), true), core::FileKind::kMissing);
  EXPECT_EQ(core::ProbeFile(Slashed(folder / "missing" / "deeper"), false),
            core::FileKind::kMissing);
  // Never looked at: the answer comes before any call could reach a server or a device.
  for (const char* path : {"//server/share/x", "\\\\server\\share", "\\\\.\\pipe\\x", "CON",
                           "C:/x/aux.txt", "\\\\?\\C:\\Windows"}) {
    EXPECT_EQ(core::ProbeFile(path, true), core::FileKind::kOther) << path;
    EXPECT_FALSE(core::CanonicalPath(path).has_value()) << path;
  }
  if (UnderWine()) {
    // Wine shows the host's devices under Z:\dev.
    EXPECT_EQ(core::ProbeFile("Z:/dev/zero", true), core::FileKind::kDevice);
  }
}

TEST_F(FileProbeWindowsTest, FinalPathsUndoShortNamesCaseAndTrailingDots) {
  const fs::path credentials = root_ / "LongFolderName" / ".aws" / "credentials";
  const auto real = core::CanonicalPath(Slashed(credentials));
  ASSERT_TRUE(real.has_value());
  EXPECT_TRUE(real->ends_with("/LongFolderName/.aws/credentials")) << *real;
  const std::string short_name = ShortName(credentials);
  ASSERT_FALSE(short_name.empty());
  EXPECT_EQ(core::CanonicalPath(short_name), real) << short_name;
  EXPECT_EQ(RealPath(LexicalPath(short_name, "")), *real);
  const std::string odd = Slashed(root_) + "/LONGFOLDERNAME/.AWS./Credentials ";
  EXPECT_EQ(RealPath(LexicalPath(odd, "")), *real) << odd;
}

TEST_F(FileProbeWindowsTest, LexicalPathsAsWindowsReadsThem) {
  const std::string work = Slashed(fs::current_path());
  EXPECT_EQ(LexicalPath("~\\.aws\\..\\.kube\\config", "C:\\Users\\ada"),
            "C:/Users/ada/.kube/config");
  EXPECT_EQ(LexicalPath("~", "C:\\Users\\ada"), "C:/Users/ada");
  EXPECT_EQ(LexicalPath("x\\y\\", "C:\\h"), work + "/x/y");
  EXPECT_EQ(LexicalPath(work.substr(0, 2) + "x", "C:\\h"), work + "/x");  // drive-relative
  EXPECT_EQ(LexicalPath("C:\\", ""), "C:/");
  EXPECT_TRUE(IsWithin("c:/USERS/ada/.aws", "C:/Users"));
  EXPECT_TRUE(IsWithin("C:/anything", "c:/"));
  EXPECT_FALSE(IsWithin("D:/anything", "C:/"));
  EXPECT_FALSE(IsWithin("C:/Usersx", "C:/Users"));
}

TEST_F(FileProbeWindowsTest, ListsAndExpandsByOwnNamesInByteOrder) {
  const fs::path folder = root_ / "LongFolderName";
  std::vector<std::string> names;
  EXPECT_TRUE(core::ListFolder(Slashed(folder), [&](const std::string& name) {
    names.push_back(name);
    return true;
  }));
  for (const char* name : {".aws", ".dotted", "visible.txt", "Zeta.txt", "alpha.txt"}) {
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  }
  // Hidden files are hidden by their leading dot alone, as bash has it.
  const std::string pattern = Slashed(folder) + "/*";
  GlobBudget budget;
  auto matches = ExpandPathname(pattern, std::vector<bool>(pattern.size(), false), budget);
  ASSERT_TRUE(matches.has_value());
  const std::string base = Slashed(folder) + "/";
  EXPECT_EQ(*matches, (std::vector<std::string>{base + "Zeta.txt", base + "alpha.txt",
                                                base + "visible.txt"}));
}

TEST_F(FileProbeWindowsTest, StampsChangeWithTheFile) {
  const std::string file = Slashed(root_ / "LongFolderName" / "alpha.txt");
  const std::string before = core::FileStamp(file);
  EXPECT_NE(before, "missing");
  std::ofstream(core::Widen(file).c_str()) << "longer contents";
  EXPECT_NE(core::FileStamp(file), before);
  EXPECT_EQ(core::FileStamp(file + ".gone"), "missing");
}

TEST_F(FileProbeWindowsTest, OwnFilesAndPrivateFolders) {
  const fs::path folder = root_ / "cache" / "dozurazi";
  ASSERT_TRUE(core::EnsurePrivateFolder(Slashed(folder)));
  EXPECT_TRUE(core::EnsurePrivateFolder(Slashed(folder))) << "an existing folder is fine";
  const fs::path file = folder / "tool-context.json";
  std::ofstream(file) << "{\"format\":1}";
  EXPECT_EQ(core::ReadOwnFile(Slashed(file), 1 << 20), "{\"format\":1}");
  EXPECT_EQ(core::ReadOwnFile(Slashed(file), 4), std::nullopt) << "larger than allowed";
  EXPECT_EQ(core::ReadOwnFile(Slashed(folder), 1 << 20), std::nullopt) << "a folder";
  EXPECT_EQ(core::ReadOwnFile(Slashed(folder / "missing"), 1 << 20), std::nullopt);

  // One entry, for the user alone, and nothing inherited from above. Wine
  // makes up a descriptor from the host's file modes, so only Windows shows it.
  if (UnderWine()) return;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_EQ(
      GetNamedSecurityInfoW(folder.wstring().c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                            nullptr, nullptr, &dacl, nullptr, &descriptor),
      static_cast<DWORD>(ERROR_SUCCESS));
  ASSERT_NE(dacl, nullptr);
  EXPECT_EQ(dacl->AceCount, 1);
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  GetSecurityDescriptorControl(descriptor, &control, &revision);
  EXPECT_NE(control & SE_DACL_PROTECTED, 0);
  LocalFree(descriptor);
}

TEST(PathWordsWindowsTest, ListsAndUrls) {
  auto has = [](const std::string& word, const std::string& candidate) {
    auto got = PathCandidates(word);
    return std::find(got.begin(), got.end(), candidate) != got.end();
  };
  EXPECT_TRUE(has("a;\\\\server\\x", "\\\\server\\x"));
  EXPECT_TRUE(has("file://server/share/x", "//server/share/x"));
  EXPECT_TRUE(has("--from=FILE://server/x", "//server/x"));
  EXPECT_FALSE(has("s3://bucket/key", "//bucket/key"));
  EXPECT_FALSE(has("https://host/x", "//host/x"));
  EXPECT_TRUE(has("C://x", "C://x"));
  EXPECT_FALSE(has("C://x", "//x"));
  EXPECT_TRUE(has("file:///C:/x", "/C:/x"));
}

}  // namespace
}  // namespace dozurazi::policy
