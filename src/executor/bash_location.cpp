#include "executor/bash_location.h"

namespace dozurazi::executor {
namespace {

std::optional<std::string> Variable(const core::EnvMap& env, std::string_view name) {
  for (const auto& [key, value] : env) {
    if (core::SameVariableName(key, name) && !value.empty()) return value;
  }
  return std::nullopt;
}

std::string InFolder(std::string folder, std::string_view rest) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  return folder + "\\" + std::string(rest);
}

}  // namespace

std::vector<std::string> GitBashCandidates(std::optional<std::string> registry_install_path,
                                           const core::EnvMap& env) {
  std::vector<std::string> candidates;
  auto add = [&candidates](const std::string& path) {
    for (const std::string& seen : candidates) {
      if (seen == path) return;
    }
    candidates.push_back(path);
  };
  if (registry_install_path && !registry_install_path->empty()) {
    add(InFolder(*registry_install_path, "bin\\bash.exe"));
  }
  for (const char* name : {"ProgramW6432", "ProgramFiles", "ProgramFiles(x86)"}) {
    if (auto folder = Variable(env, name)) add(InFolder(*folder, "Git\\bin\\bash.exe"));
  }
  if (auto local = Variable(env, "LOCALAPPDATA")) {
    add(InFolder(*local, "Programs\\Git\\bin\\bash.exe"));
  }
  return candidates;
}

}  // namespace dozurazi::executor
