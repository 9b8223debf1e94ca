#include <windows.h>

#include "core/process/process.h"
#include "core/wide_text.h"
#include "executor/bash_location.h"
#include "executor/foreign_shell.h"

namespace dozurazi::executor {
namespace {

// Git for Windows' InstallPath, for all users or for this one.
std::optional<std::string> RegistryInstallPath() {
  for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    wchar_t value[MAX_PATH];
    DWORD size = sizeof value;
    if (RegGetValueW(root, L"SOFTWARE\\GitForWindows", L"InstallPath", RRF_RT_REG_SZ, nullptr,
                     value, &size) == ERROR_SUCCESS) {
      return core::Narrow(value);
    }
  }
  return std::nullopt;
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(core::Widen(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::optional<std::string> FindBash(std::optional<std::string_view> search_path) {
  std::optional<std::string> on_path =
      search_path ? core::LookPath("bash", *search_path) : core::LookPath("bash");
  if (search_path || (on_path && !ForeignShell(*on_path))) return on_path;
  for (const std::string& candidate :
       GitBashCandidates(RegistryInstallPath(), core::ProcessEnvironment())) {
    if (IsFile(candidate)) return candidate;
  }
  // WSL's launcher, if that is all there is: the caller says why it is refused.
  return on_path;
}

std::optional<std::string> FindRouteProgram(std::string_view program,
                                            std::optional<std::string_view> search_path) {
  std::optional<std::string> on_path =
      search_path ? core::LookPath(program, *search_path) : core::LookPath(program);
  if (on_path || search_path) return on_path;
  constexpr std::string_view kBash = "bin\\bash.exe";
  for (const std::string& bash :
       GitBashCandidates(RegistryInstallPath(), core::ProcessEnvironment())) {
    const std::string root = bash.substr(0, bash.size() - kBash.size());
    const std::string candidate = root + "usr\\bin\\" + std::string(program) + ".exe";
    if (IsFile(candidate)) return candidate;
  }
  return std::nullopt;
}

}  // namespace dozurazi::executor
