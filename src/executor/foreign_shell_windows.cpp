#include "executor/foreign_shell.h"

#include "core/environment.h"
#include "policy/paths/path_flavor.h"

namespace dozurazi::executor {
namespace {

// The Windows folder, as the system names it, or its usual place.
std::string SystemRoot() {
  auto value = core::LookupEnv("SystemRoot");
  return value && !value->empty() ? *value : std::string("C:/Windows");
}

}  // namespace

std::optional<std::string> ForeignShell(std::string_view program_path) {
  const std::string key = policy::PathKey(program_path);
  const std::string folder = key.substr(0, key.rfind('/'));
  const std::string windows = policy::PathKey(SystemRoot());
  bool in_windows = folder == windows || folder.starts_with(windows + "/");
  bool app_alias = folder.ends_with("/microsoft/windowsapps");
  if (!in_windows && !app_alias) return std::nullopt;
  return "the bash found (" + std::string(program_path) +
         ") is WSL's launcher, which would run the command in Linux, outside the checks made "
         "here; install Git for Windows and put its bash first on the Path";
}

}  // namespace dozurazi::executor
