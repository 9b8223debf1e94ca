#include "executor/child_environment.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "core/environment.h"

namespace dozurazi::executor {
namespace {

std::string_view NameOf(std::string_view entry) {
  return entry.substr(0, entry.find('='));
}

template <size_t N>
bool IsOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
  return std::any_of(names.begin(), names.end(),
                     [&](std::string_view n) { return core::SameVariableName(name, n); });
}

bool StartsWithName(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() &&
         core::SameVariableName(name.substr(0, prefix.size()), prefix);
}

}  // namespace

std::vector<std::string> CommandEnvironment(const std::vector<std::string>& base,
                                            const std::optional<std::string>& path) {
  static constexpr std::array<std::string_view, 5> kRemoved = {"BASH_ENV", "ENV", "LESSOPEN",
                                                               "LESSCLOSE", "GIT_EXTERNAL_DIFF"};
#ifdef _WIN32
  // Programs of the Cygwin and MSYS runtimes (Git Bash) expand wildcards in
  // the command line they are started with; the words were judged as they
  // are. The command line quotes such words too (windows_command_line.h).
  static constexpr std::array<std::string_view, 2> kGlobbing = {"MSYS", "CYGWIN"};
#else
  static constexpr std::array<std::string_view, 0> kGlobbing = {};
#endif
  static constexpr std::array<std::string_view, 6> kReplaced = {
      "GIT_OPTIONAL_LOCKS", "GIT_TERMINAL_PROMPT", "AWS_PAGER", "CLOUDSDK_CORE_DISABLE_PROMPTS",
      "TF_INPUT",           "GIT_CONFIG_COUNT"};
  std::vector<std::string> env;
  std::vector<std::string> globbing(kGlobbing.begin(), kGlobbing.end());
  for (std::string& entry : globbing) entry += "=noglob";
  int git_config_count = 0;
  for (const auto& entry : base) {
    std::string_view name = NameOf(entry);
    if (core::SameVariableName(name, "GIT_CONFIG_COUNT")) {
      // Keep the user's own GIT_CONFIG_KEY_n entries and add ours after them.
      try {
        git_config_count = std::max(0, std::stoi(entry.substr(name.size() + 1)));
      } catch (...) {
        git_config_count = 0;
      }
    }
    if (IsOneOf(name, kRemoved)) continue;
    if (auto it = std::find_if(
            globbing.begin(), globbing.end(),
            [&](const std::string& ours) { return core::SameVariableName(name, NameOf(ours)); });
        it != globbing.end()) {
      // The user's own options stay; a later noglob wins over a glob in them.
      *it = entry + " noglob";
      continue;
    }
    // Exported bash functions would let the bash route run a function named
    // like the judged program instead of the program itself.
    if (StartsWithName(name, "BASH_FUNC_")) continue;
    if (IsOneOf(name, kReplaced)) continue;
    if (path && core::SameVariableName(name, "PATH")) continue;
    env.push_back(entry);
  }
  std::string n = std::to_string(git_config_count);
  env.push_back("GIT_CONFIG_KEY_" + n + "=core.fsmonitor");
  env.push_back("GIT_CONFIG_VALUE_" + n + "=false");
  // A signature check starts gpg or ssh-keygen for every commit shown.
  std::string m = std::to_string(git_config_count + 1);
  env.push_back("GIT_CONFIG_KEY_" + m + "=log.showSignature");
  env.push_back("GIT_CONFIG_VALUE_" + m + "=false");
  env.push_back("GIT_CONFIG_COUNT=" + std::to_string(git_config_count + 2));
  env.push_back("GIT_OPTIONAL_LOCKS=0");
  env.push_back("GIT_TERMINAL_PROMPT=0");
  env.push_back("AWS_PAGER=");
  env.push_back("CLOUDSDK_CORE_DISABLE_PROMPTS=1");
  env.push_back("TF_INPUT=0");
  if (path) env.push_back("PATH=" + *path);
  env.insert(env.end(), globbing.begin(), globbing.end());
  return env;
}

}  // namespace dozurazi::executor
