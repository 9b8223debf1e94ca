#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/file_stamp.h"

// How paths are written on this platform, and where its credential stores
// live: the file checks (special_files.cpp, secret_paths.cpp, path_words.cpp)
// are written once against these, and path_flavor_posix.cpp and
// path_flavor_windows.cpp say what they mean here.
namespace dozurazi::policy {

// Whether `word[k]` splits a list of paths (`a,b`, `a:b`; on Windows also
// `a;b`, but not the colon of a URL such as `s3://bucket`, since no program
// reads its address as a path, except `file:` whose `//host/share` is one).
bool IsListSeparator(std::string_view word, size_t k);

// The absolute paths a candidate may name, folded without touching the disk:
// its LexicalPath, and on Windows also the drive path that a POSIX layer's
// spelling (`/c/Users/...`) stands for.
std::vector<std::string> LexicalPaths(std::string_view candidate, std::string_view home);

// Whether the text alone names something that is not a file, so nothing may
// even look at it: never on Linux, where what is there decides; on Windows a
// device name, the device namespace, a network path, or a POSIX layer's /proc
// or /dev.
bool NamesSpecialByText(std::string_view candidate);

// Whether the text names the null device by its own name (Windows' NUL).
bool NamesNullDevice(std::string_view candidate);

// For a text that names a data stream of a file (Windows' `name:stream`),
// that file; nothing otherwise.
std::optional<std::string> StreamBase(std::string_view candidate);

// Whether an absolute path (folded or resolved) lies where no command may
// read: /proc, and /dev but for /dev itself and /dev/null; on Windows also a
// network or device namespace path (a final path can lead there).
bool InSpecialTree(std::string_view path);

// Whether a word with more path candidates than are checked is refused: on
// Windows a path past the last one checked could be a network path, which
// the program would connect to. (Linux keeps its verdicts as they were.)
bool RefusesUncheckedPaths();

// What a special-file refusal says may be read, for the refusal's sentence.
std::string_view SpecialFileRule();

// A path as it is compared: the path itself on Linux; on Windows its
// windows_path::ComparisonKey (case folded, trailing dots and spaces gone).
std::string PathKey(std::string_view path);

// Whether a compared path is the root of a file system ("/", "c:/").
bool IsRootPath(std::string_view key);

// The credential stores relative to a home folder: folders whose every file
// is a secret, and files.
struct HomeStores {
  std::span<const std::string_view> folders;
  std::span<const std::string_view> files;
};
HomeStores SecretHomeStores();

// A store that a variable names: the variable, and the path below its value
// (empty when the value is the store itself).
struct EnvStore {
  std::string_view variable;
  std::string_view below;
};
std::span<const EnvStore> SecretEnvFiles();
std::span<const EnvStore> SecretEnvFolders();

// The machine's own secrets outside any home (/etc/shadow, SSH host keys,
// the cluster's PKI, in-cluster tokens): whether a path is one or lies in a
// folder of them, and the folders and files themselves (for the recursive
// reads that would pass over them).
bool IsSystemSecretFile(std::string_view path);
std::span<const std::string_view> SystemSecretFolders();
std::span<const std::string_view> SystemSecretFiles();

}  // namespace dozurazi::policy
