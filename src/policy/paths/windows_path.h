#pragma once

#include <optional>
#include <string>
#include <string_view>

// How Windows reads a path text, as pure functions of the text: the Windows
// build's file checks use them before anything touches the disk, and the
// tests hold them to their tables on every platform.
namespace dozurazi::policy::windows_path {

enum class PathForm {
  kOrdinary,         // a drive, rooted or relative path: what is there decides
  kNullDevice,       // NUL alone: the null device, which reads as empty
  kDeviceName,       // a reserved device name in some component (CON, AUX, COM1, LPT², CONIN$...)
  kDeviceNamespace,  // \\.\, \\?\, \??\, \Device\, GLOBALROOT: past the path rules
  kNetwork,          // \\server\share, //server/share: Windows connects and signs in
  kStream,           // name:stream, name::$DATA: a data stream of `stream_base`
};

struct PathReading {
  PathForm form = PathForm::kOrdinary;
  std::string stream_base;  // for kStream: the file whose stream it is
};

// Both `/` and `\` separate components. A drive letter with a colon may lead
// (`C:\x`, or drive-relative `C:x`; `/C:/x` as a file URL writes it); any other colon names a data
// stream, and a stream of a file that exists reads that file under another name
// (`credentials::$DATA`). A device name counts in any component, in any case,
// with an extension or trailing spaces (`con.txt`, `Com1 .log`, `LPT¹`);
// Windows would open the device in place of a file. Only `NUL` by itself is
// the null device.
PathReading ReadPath(std::string_view text);

// A path spelled for comparison: `\` as `/`, every component without the
// trailing dots and spaces Windows strips (`.aws.` and `credentials ` name the
// same files as `.aws` and `credentials`), and letters folded so that any two
// spellings Windows could take as the same name compare equal (Unicode simple
// upper and lower case both folded; this also joins a few names Windows keeps
// apart, which only ever refuses more).
std::string ComparisonKey(std::string_view path);

// The drive path that another spelling stands for: a POSIX layer's `/c/x`
// (MSYS2, Git Bash), `/cygdrive/c/x` (Cygwin) and `/mnt/c/x` (WSL), and a
// file URL's `/C:/x`, all name `C:/x`. Nothing for any other text.
std::optional<std::string> AlternateDrivePath(std::string_view text);

// Whether a POSIX layer's absolute path (one leading `/`) lies under its /proc,
// or under its /dev other than /dev/null: the programs of Git Bash and Cygwin
// read `/proc/self/environ` and `/dev/zero` as Linux does.
bool InPosixSpecialTree(std::string_view text);

// Whether a POSIX layer's absolute path is its /dev/null, the null device.
bool IsPosixNullDevice(std::string_view text);

}  // namespace dozurazi::policy::windows_path
