#include "policy/paths/path_flavor.h"

#include <windows.h>

#include <algorithm>
#include <array>

#include "core/environment.h"
#include "core/wide_text.h"
#include "policy/paths/path_words.h"
#include "policy/paths/windows_path.h"
#include "policy/reader/word_expansion.h"

namespace dozurazi::policy {
namespace {

// Relative to a home folder (%USERPROFILE%, or any folder that holds one):
// folders whose every file is a secret, and files. Besides the stores the
// tools keep in the home folder on every system, the ones they keep in
// %APPDATA% (gcloud, gh, helm, gpg4win, terraform, PostgreSQL) and Windows'
// own credential folders (DPAPI master keys, credential files, vaults).
constexpr std::array<std::string_view, 21> kSecretFolders = {
    ".aws",
    ".ssh",
    ".kube",
    ".docker",
    ".azure",
    ".gnupg",
    ".password-store",
    ".oci",
    ".config/gcloud",
    ".config/gh",
    ".config/helm/registry",
    ".config/dozurazi/secrets",
    "AppData/Roaming/gcloud",
    "AppData/Roaming/GitHub CLI",
    "AppData/Roaming/helm/registry",
    "AppData/Roaming/gnupg",
    "AppData/Roaming/Microsoft/Credentials",
    "AppData/Roaming/Microsoft/Protect",
    "AppData/Roaming/Microsoft/Vault",
    "AppData/Local/Microsoft/Credentials",
    "AppData/Local/Microsoft/Vault",
};
constexpr std::array<std::string_view, 11> kSecretFiles = {
    ".netrc",
    "_netrc",
    ".git-credentials",
    ".config/git/credentials",
    ".config/dozurazi/credentials.json",
    ".npmrc",
    ".pypirc",
    ".pgpass",
    ".terraform.d/credentials.tfrc.json",
    "AppData/Roaming/terraform.d/credentials.tfrc.json",
    "AppData/Roaming/postgresql/pgpass.conf",
};
// The same stores where %APPDATA% and %LOCALAPPDATA% are moved out of the home
// folder (a roaming profile, folder redirection).
constexpr std::array<EnvStore, 5> kEnvFiles = {{
    {"AWS_SHARED_CREDENTIALS_FILE", ""},
    {"AWS_CONFIG_FILE", ""},
    {"GOOGLE_APPLICATION_CREDENTIALS", ""},
    {"APPDATA", "terraform.d/credentials.tfrc.json"},
    {"APPDATA", "postgresql/pgpass.conf"},
}};
constexpr std::array<EnvStore, 11> kEnvFolders = {{
    {"CLOUDSDK_CONFIG", ""},
    {"DOCKER_CONFIG", ""},
    {"APPDATA", "gcloud"},
    {"APPDATA", "GitHub CLI"},
    {"APPDATA", "helm/registry"},
    {"APPDATA", "gnupg"},
    {"APPDATA", "Microsoft/Credentials"},
    {"APPDATA", "Microsoft/Protect"},
    {"APPDATA", "Microsoft/Vault"},
    {"LOCALAPPDATA", "Microsoft/Credentials"},
    {"LOCALAPPDATA", "Microsoft/Vault"},
}};

bool IsSchemeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '-' || c == '.';
}

bool IsSeparator(char c) {
  return c == '/' || c == '\\';
}

// A variable's value, or `fallback` when it is unset or empty.
std::string EnvOr(const char* name, std::string_view fallback) {
  auto value = core::LookupEnv(name);
  return value && !value->empty() ? *value : std::string(fallback);
}

}  // namespace

bool IsListSeparator(std::string_view word, size_t k) {
  const char c = word[k];
  if (c == ',' || c == ';') return true;
  if (c != ':') return false;
  std::string_view after = word.substr(k + 1);
  if (!after.starts_with("//")) return true;
  size_t start = k;
  while (start > 0 && IsSchemeChar(word[start - 1])) --start;
  std::string scheme(word.substr(start, k - start));
  for (char& ch : scheme) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  // One letter is a drive (`C://x` is C:\x), not a scheme.
  if (scheme.size() == 1) return false;
  // A file URL with a host (`file://server/share/x`) is a network path, and
  // splitting it off lets the rules see `//server/share/x` as one.
  if (scheme == "file" || scheme == "fileb") {
    return after.size() > 2 && !IsSeparator(after[2]);
  }
  return false;
}

std::string LexicalPath(std::string_view candidate, std::string_view home) {
  std::string text(candidate);
  if (text == "~" || text.starts_with("~/") || text.starts_with("~\\")) text.replace(0, 1, home);
  std::wstring wide = core::Widen(text.empty() ? "." : text);
  // The system's own reading: separators, drive-relative paths against that
  // drive's working folder, `.` and `..`, and the trailing dots and spaces
  // it strips, exactly as a program's open would take them.
  DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  std::wstring full(size, L'\0');
  DWORD got = size ? GetFullPathNameW(wide.c_str(), size, full.data(), nullptr) : 0;
  if (got == 0 || got >= size) return text;
  full.resize(got);
  std::string out = core::Narrow(full);
  std::replace(out.begin(), out.end(), '\\', '/');
  while (out.size() > 3 && out.back() == '/') out.pop_back();
  return out;
}

std::vector<std::string> LexicalPaths(std::string_view candidate, std::string_view home) {
  std::vector<std::string> out = {LexicalPath(candidate, home)};
  if (auto drive = windows_path::AlternateDrivePath(candidate)) {
    out.push_back(LexicalPath(*drive, home));
  }
  return out;
}

bool NamesSpecialByText(std::string_view candidate) {
  using windows_path::PathForm;
  PathForm form = windows_path::ReadPath(candidate).form;
  return form == PathForm::kDeviceName || form == PathForm::kDeviceNamespace ||
         form == PathForm::kNetwork || windows_path::InPosixSpecialTree(candidate);
}

bool NamesNullDevice(std::string_view candidate) {
  return windows_path::ReadPath(candidate).form == windows_path::PathForm::kNullDevice ||
         windows_path::IsPosixNullDevice(candidate);
}

std::optional<std::string> StreamBase(std::string_view candidate) {
  auto reading = windows_path::ReadPath(candidate);
  if (reading.form != windows_path::PathForm::kStream) return std::nullopt;
  return reading.stream_base;
}

bool InSpecialTree(std::string_view path) {
  return path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
}

bool RefusesUncheckedPaths() {
  return true;
}

std::string_view SpecialFileRule() {
  return "names a device, pipe, socket, network path, data stream or a file under /proc or /dev; "
         "only files and folders on this machine's drives, and NUL, may be read.";
}

std::string PathKey(std::string_view path) {
  return windows_path::ComparisonKey(path);
}

bool IsRootPath(std::string_view key) {
  return key.size() == 3 && key[1] == ':' && key[2] == '/';
}

HomeStores SecretHomeStores() {
  return {kSecretFolders, kSecretFiles};
}

std::span<const EnvStore> SecretEnvFiles() {
  return kEnvFiles;
}

std::span<const EnvStore> SecretEnvFolders() {
  return kEnvFolders;
}

std::span<const std::string_view> SystemSecretFolders() {
  return {};
}

std::span<const std::string_view> SystemSecretFiles() {
  return {};
}

bool IsSystemSecretFile(std::string_view path) {
  const std::string key = PathKey(path);
  std::string_view base = std::string_view(key).substr(key.rfind('/') + 1);
  // The registry hives that hold password hashes and LSA secrets, live or in
  // a backup copy.
  const std::string windows = PathKey(EnvOr("SystemRoot", "C:/Windows"));
  for (std::string_view folder : {"/system32/config", "/system32/config/regback", "/repair"}) {
    const std::string dir = windows + std::string(folder);
    if (key.size() > dir.size() && key.starts_with(dir) && key[dir.size()] == '/' &&
        key.find('/', dir.size() + 1) == std::string::npos &&
        (base == "sam" || base == "security" || base == "system")) {
      return true;
    }
  }
  // The SSH server's host keys.
  const std::string ssh = PathKey(EnvOr("ProgramData", "C:/ProgramData") + "/ssh/");
  return key.starts_with(ssh) && base.starts_with("ssh_host_") && base.ends_with("_key");
}

std::string HomeFolder() {
  // Written with "/", which every Windows program takes, so that `~` and
  // $HOME expand to words without backslashes (which bash would read as
  // quoting in a pattern).
  std::string home = core::LookupEnv("USERPROFILE").value_or("");
  std::replace(home.begin(), home.end(), '\\', '/');
  return home;
}

}  // namespace dozurazi::policy
