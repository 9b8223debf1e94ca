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

template <size_t N>
bool StartsWithOneOf(std::string_view name, const std::array<std::string_view, N>& prefixes) {
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&](std::string_view p) { return StartsWithName(name, p); });
}

#ifdef _WIN32
// What Windows programs and the Git Bash runtime need to start and find
// their folders.
constexpr std::array<std::string_view, 27> kBase = {
    "PATH",
    "PATHEXT",
    "SYSTEMROOT",
    "SYSTEMDRIVE",
    "WINDIR",
    "COMSPEC",
    "USERPROFILE",
    "APPDATA",
    "LOCALAPPDATA",
    "PROGRAMDATA",
    "PROGRAMFILES",
    "PROGRAMFILES(X86)",
    "PROGRAMW6432",
    "COMMONPROGRAMFILES",
    "COMMONPROGRAMFILES(X86)",
    "COMMONPROGRAMW6432",
    "HOMEDRIVE",
    "HOMEPATH",
    "HOME",
    "USERNAME",
    "USERDOMAIN",
    "COMPUTERNAME",
    "NUMBER_OF_PROCESSORS",
    "PROCESSOR_ARCHITECTURE",
    "OS",
    "TZ",
    "LANG",
};
#else
constexpr std::array<std::string_view, 11> kBase = {
    "PATH",
    "HOME",
    "USER",
    "LOGNAME",
    "LANG",
    "TZ",
    "XDG_CONFIG_HOME",
    "XDG_CACHE_HOME",
    "XDG_DATA_HOME",
    "XDG_STATE_HOME",
    "XDG_CONFIG_DIRS",
};
#endif

constexpr std::array<std::string_view, 14> kNetwork = {
    "HTTPS_PROXY",
    "https_proxy",
    "HTTP_PROXY",
    "http_proxy",
    "NO_PROXY",
    "no_proxy",
    "ALL_PROXY",
    "all_proxy",
    "SSL_CERT_FILE",
    "SSL_CERT_DIR",
    "REQUESTS_CA_BUNDLE",
    "CURL_CA_BUNDLE",
    "NODE_EXTRA_CA_CERTS",
    "GRPC_DEFAULT_SSL_ROOTS_FILE_PATH",
};

constexpr std::array<std::string_view, 2> kKubeNames = {"KUBECONFIG", "KUBECACHEDIR"};
// The credential plugins a kubeconfig names: aws eks get-token, the gcloud
// plugin, kubelogin.
constexpr std::array<std::string_view, 5> kKubePluginPrefixes = {"AWS_", "CLOUDSDK_", "AZURE_",
                                                                 "AAD_", "USE_GKE_"};
constexpr std::array<std::string_view, 1> kGoogleNames = {"GOOGLE_APPLICATION_CREDENTIALS"};
constexpr std::array<std::string_view, 9> kTerraformPrefixes = {
    "TF_", "AWS_", "GOOGLE_", "CLOUDSDK_", "ARM_", "AZURE_", "KUBE_", "HELM_", "CHECKPOINT_"};

// Git's variables that name what to read and who is reading; not the ones
// that name a program to run (GIT_SSH, GIT_ASKPASS, GIT_PAGER, GIT_EDITOR,
// GIT_EXTERNAL_DIFF, GIT_PROXY_COMMAND, GIT_EXEC_PATH) or a file to write
// (GIT_TRACE*).
constexpr std::array<std::string_view, 16> kGitNames = {
    "GIT_DIR",
    "GIT_WORK_TREE",
    "GIT_INDEX_FILE",
    "GIT_OBJECT_DIRECTORY",
    "GIT_ALTERNATE_OBJECT_DIRECTORIES",
    "GIT_COMMON_DIR",
    "GIT_NAMESPACE",
    "GIT_CEILING_DIRECTORIES",
    "GIT_DISCOVERY_ACROSS_FILESYSTEM",
    "GIT_CONFIG_GLOBAL",
    "GIT_CONFIG_SYSTEM",
    "GIT_CONFIG_NOSYSTEM",
    "GIT_AUTHOR_NAME",
    "GIT_AUTHOR_EMAIL",
    "GIT_COMMITTER_NAME",
    "GIT_COMMITTER_EMAIL",
};
constexpr std::array<std::string_view, 2> kGitConfigPrefixes = {"GIT_CONFIG_KEY_",
                                                                "GIT_CONFIG_VALUE_"};

bool ProgramReads(Route route, std::string_view name) {
  if (route != Route::kBash && route != Route::kGit && IsOneOf(name, kNetwork)) return true;
  switch (route) {
    case Route::kHelm:
      if (StartsWithName(name, "HELM_")) return true;
      [[fallthrough]];
    case Route::kKubectl:
      return IsOneOf(name, kKubeNames) || IsOneOf(name, kGoogleNames) ||
             StartsWithOneOf(name, kKubePluginPrefixes);
    case Route::kAws:
      return StartsWithName(name, "AWS_");
    case Route::kGcloud:
      return StartsWithName(name, "CLOUDSDK_") || IsOneOf(name, kGoogleNames);
    case Route::kTerraform:
      return StartsWithOneOf(name, kTerraformPrefixes) || IsOneOf(name, kKubeNames);
    case Route::kGit:
      return IsOneOf(name, kGitNames) || StartsWithOneOf(name, kGitConfigPrefixes);
    case Route::kBash:
      return false;
  }
  return false;
}

bool InBase(std::string_view name) {
  return IsOneOf(name, kBase) || StartsWithName(name, "LC_");
}

}  // namespace

std::vector<std::string> CommandEnvironment(const std::vector<std::string>& base,
                                            const std::optional<std::string>& path, Route route) {
#ifdef _WIN32
  // Programs of the Cygwin and MSYS runtimes (Git Bash) expand wildcards in
  // the command line they are started with; the words were judged as they
  // are. The command line quotes such words too (windows_command_line.h).
  static constexpr std::array<std::string_view, 2> kGlobbing = {"MSYS", "CYGWIN"};
#else
  static constexpr std::array<std::string_view, 0> kGlobbing = {};
#endif
  // Set by us below, whatever the user had.
  static constexpr std::array<std::string_view, 7> kReplaced = {
      "GIT_OPTIONAL_LOCKS", "GIT_TERMINAL_PROMPT", "AWS_PAGER", "CLOUDSDK_CORE_DISABLE_PROMPTS",
      "TF_INPUT",           "GIT_CONFIG_COUNT",    "TERM"};
  std::vector<std::string> env;
  std::vector<std::string> globbing(kGlobbing.begin(), kGlobbing.end());
  for (std::string& entry : globbing) entry += "=noglob";
  int git_config_count = 0;
  for (const auto& entry : base) {
    std::string_view name = NameOf(entry);
    if (route == Route::kGit && core::SameVariableName(name, "GIT_CONFIG_COUNT")) {
      // Keep the user's own GIT_CONFIG_KEY_n entries and add ours after them.
      try {
        git_config_count = std::max(0, std::stoi(entry.substr(name.size() + 1)));
      } catch (...) {
        git_config_count = 0;
      }
    }
    if (auto it = std::find_if(
            globbing.begin(), globbing.end(),
            [&](const std::string& ours) { return core::SameVariableName(name, NameOf(ours)); });
        it != globbing.end()) {
      // The user's own options stay; a later noglob wins over a glob in them.
      *it = entry + " noglob";
      continue;
    }
    if (IsOneOf(name, kReplaced)) continue;
    if (path && core::SameVariableName(name, "PATH")) continue;
    if (!InBase(name) && !ProgramReads(route, name)) continue;
    env.push_back(entry);
  }
  env.push_back("TERM=dumb");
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
