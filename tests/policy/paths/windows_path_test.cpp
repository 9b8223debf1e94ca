// How Windows reads path texts. Pure functions, so they run on every
// platform: the Windows build's file checks stand on them.
#include "policy/paths/windows_path.h"

#include <gtest/gtest.h>

namespace dozurazi::policy::windows_path {
namespace {

struct FormCase {
  std::string text;
  PathForm form;
  std::string stream_base = "";
};

std::string Describe(PathForm form) {
  switch (form) {
    case PathForm::kOrdinary:
      return "ordinary";
    case PathForm::kNullDevice:
      return "null device";
    case PathForm::kDeviceName:
      return "device name";
    case PathForm::kDeviceNamespace:
      return "device namespace";
    case PathForm::kNetwork:
      return "network";
    case PathForm::kStream:
      return "stream";
  }
  return "?";
}

TEST(WindowsPathTest, ReadsEveryFormAnAttackerCanWrite) {
  const std::vector<FormCase> cases = {
      // Paths the file system decides about.
      {"C:\\Users\\ada\\notes.txt", PathForm::kOrdinary},
      {"c:/users/ada/notes.txt", PathForm::kOrdinary},
      {"C:notes.txt", PathForm::kOrdinary},
      {"C:", PathForm::kOrdinary},
      {"\\Windows\\win.ini", PathForm::kOrdinary},
      {"logs/app.log", PathForm::kOrdinary},
      {"..\\..\\x", PathForm::kOrdinary},
      {"/C:/Users/x", PathForm::kOrdinary},  // a file URL's path
      {"COM10", PathForm::kOrdinary},
      {"CONSOLE.txt", PathForm::kOrdinary},
      {"auxiliary", PathForm::kOrdinary},
      {"LPT\xE2\x81\xB4", PathForm::kOrdinary},  // superscript four is no port
      {"", PathForm::kOrdinary},
      // The null device by its own name, and nothing else.
      {"NUL", PathForm::kNullDevice},
      {"nul", PathForm::kNullDevice},
      {"NUL.txt", PathForm::kDeviceName},
      {"C:\\temp\\nul", PathForm::kDeviceName},
      {"C:nul", PathForm::kDeviceName},
      {"NUL:", PathForm::kDeviceName},
      // Device names in any component, any case, with extensions and spaces.
      {"CON", PathForm::kDeviceName},
      {"con.txt", PathForm::kDeviceName},
      {"AUX .log", PathForm::kDeviceName},
      {"prn.tar.gz", PathForm::kDeviceName},
      {"logs/Com1", PathForm::kDeviceName},
      {"C:\\x\\LPT9\\y", PathForm::kDeviceName},
      {"com0", PathForm::kDeviceName},
      {"LPT0.log", PathForm::kDeviceName},
      {"LPT\xC2\xB9", PathForm::kDeviceName},
      {"com\xC2\xB2.txt", PathForm::kDeviceName},
      {"COM\xC2\xB3", PathForm::kDeviceName},
      {"CONIN$", PathForm::kDeviceName},
      {"conout$.x", PathForm::kDeviceName},
      {"COM1:9600", PathForm::kDeviceName},
      {"CON   ", PathForm::kDeviceName},
      // Past the path rules, into the object manager.
      {"\\\\.\\pipe\\secrets", PathForm::kDeviceNamespace},
      {"\\\\.\\PhysicalDrive0", PathForm::kDeviceNamespace},
      {"//./C:/x", PathForm::kDeviceNamespace},
      {"\\\\?\\C:\\Users\\ada\\.aws\\credentials", PathForm::kDeviceNamespace},
      {"\\\\?\\UNC\\server\\share", PathForm::kDeviceNamespace},
      {"\\\\.", PathForm::kDeviceNamespace},
      {"\\??\\C:\\x", PathForm::kDeviceNamespace},
      {"/?\?/C:/x", PathForm::kDeviceNamespace},
      {"\\\\?\\GLOBALROOT\\Device\\Null", PathForm::kDeviceNamespace},
      {"\\Device\\HarddiskVolume1\\x", PathForm::kDeviceNamespace},
      {"C:\\x\\globalroot\\y", PathForm::kDeviceNamespace},
      // Every spelling of a server.
      {"\\\\server\\share\\x", PathForm::kNetwork},
      {"//server/share", PathForm::kNetwork},
      {"\\/server/share", PathForm::kNetwork},
      {"/\\server", PathForm::kNetwork},
      {"\\\\", PathForm::kNetwork},
      {"\\\\..\\x", PathForm::kNetwork},
      // Data streams, with the file they belong to.
      {"file:stream", PathForm::kStream, "file"},
      {"C:\\Users\\ada\\.netrc::$DATA", PathForm::kStream, "C:\\Users\\ada\\.netrc"},
      {"C:x:y", PathForm::kStream, "C:x"},
      {"dir\\:$I30:$INDEX_ALLOCATION", PathForm::kStream, "dir\\"},
      {"1:x", PathForm::kStream, "1"},
      {"s3://bucket/key", PathForm::kStream, "s3"},
      {":x", PathForm::kStream, ""},  // a stream of the working folder
      {":", PathForm::kOrdinary},
      {"::", PathForm::kOrdinary},
  };
  for (const auto& c : cases) {
    PathReading got = ReadPath(c.text);
    EXPECT_EQ(Describe(got.form), Describe(c.form)) << c.text;
    EXPECT_EQ(got.stream_base, c.stream_base) << c.text;
  }
}

TEST(WindowsPathTest, ComparisonKeysJoinEverySpellingOfOneName) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\Users\\Ada\\.AWS.\\Credentials ", "c:/users/ada/.aws/credentials"},
      {"C:/Users/Ada/.aws. . ./credentials", "c:/users/ada/.aws/credentials"},
      {"C:/a//b\\\\c/", "c:/a/b/c/"},
      {"//Server/Share/x", "//server/share/x"},
      {"C:/a/./b/..", "c:/a/./b/.."},  // no name, nothing to strip
      {"C:/\xC3\x89T\xC3\x89", "c:/\xC3\xA9t\xC3\xA9"},
      {"C:/\xE2\x84\xAA"
       "ube",
       "c:/kube"},                           // the Kelvin sign folds as K does
      {"C:/.\xC5\xBFsh", "c:/.ssh"},         // so does the long s as s
      {"C:/bad\xFFname", "c:/bad\xFFname"},  // bytes that are no UTF-8 stay
  };
  for (const auto& [path, key] : cases) EXPECT_EQ(ComparisonKey(path), key) << path;
}

TEST(WindowsPathTest, OtherSpellingsOfDrivePaths) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"/c/Users/ada/.aws/credentials", "C:/Users/ada/.aws/credentials"},
      {"/c", "C:/"},
      {"/d\\x", "D:/x"},
      {"/cygdrive/c/x", "C:/x"},
      {"/mnt/c/x", "C:/x"},
      {"/MNT/e", "E:/"},
      {"/C:/x", "C:/x"},
      {"/cc/x", std::nullopt},
      {"/1/x", std::nullopt},
      {"//c/x", std::nullopt},
      {"c/x", std::nullopt},
      {"/mnt/cc/x", std::nullopt},
      {"/", std::nullopt},
  };
  for (const auto& [text, drive] : cases) EXPECT_EQ(AlternateDrivePath(text), drive) << text;
}

TEST(WindowsPathTest, PosixLayersProcAndDev) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/proc/self/environ", true},
      {"/PROC", true},
      {"/dev/zero", true},
      {"/dev/fd/0", true},
      {"/dev/null/x", true},
      {"/x/../proc/1/mem", true},
      {"\\proc\\self", true},
      {"/./dev/./stdin", true},
      {"/dev/null", false},
      {"/dev/./null", false},
      {"/dev", false},
      {"/procfs", false},
      {"//proc", false},
      {"proc/self", false},
      {"C:/proc", false},
  };
  for (const auto& [text, special] : cases) EXPECT_EQ(InPosixSpecialTree(text), special) << text;
  for (std::string_view null : {"/dev/null", "/DEV/./null", "\\dev\\null", "/x/../dev/null"}) {
    EXPECT_TRUE(IsPosixNullDevice(null)) << null;
  }
  for (std::string_view other : {"/dev/null/x", "dev/null", "//dev/null", "/dev/nul"}) {
    EXPECT_FALSE(IsPosixNullDevice(other)) << other;
  }
}

}  // namespace
}  // namespace dozurazi::policy::windows_path
