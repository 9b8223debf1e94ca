#include "policy/programs/s3_copy.h"

#include <algorithm>
#include <filesystem>

#include "core/unicode_text.h"

namespace dozurazi::policy {
namespace {

// Files that build tools, shells, package managers and our own direct tools
// read or run from the working folder without being asked (compared without
// case: some of them are found either way).
const std::initializer_list<std::string_view> kActedOnNames = {
    "makefile",
    "gnumakefile",
    "cmakelists.txt",
    "package.json",
    "package-lock.json",
    "dockerfile",
    "docker-compose.yml",
    "docker-compose.yaml",
    "compose.yml",
    "compose.yaml",
    "go.mod",
    "go.sum",
    "go.work",
    "pyproject.toml",
    "setup.py",
    "setup.cfg",
    "rakefile",
    "gemfile",
    "justfile",
    "cargo.toml",
    "build.gradle",
    "build.gradle.kts",
    "settings.gradle",
    "settings.gradle.kts",
    "pom.xml",
    "build.xml",
    "meson.build",
    "build",
    "build.bazel",
    "workspace",
    "module.bazel",
    "taskfile.yml",
    "taskfile.yaml",
    "vagrantfile",
    "procfile",
    "tox.ini",
    "noxfile.py",
    "conftest.py",
    "sitecustomize.py",
    "usercustomize.py",
    "pipfile",
    "brewfile",
    "flake.nix",
    "shell.nix",
    "default.nix",
    "jenkinsfile",
    "kustomization.yaml",
    "kustomization.yml",
    "chart.yaml",
    "values.yaml",
    "terraform.rc",
    "terragrunt.hcl",
    "gradlew",
    "mvnw",
    "configure",
    "bootstrap",
    // Version managers: a shim on the search path (the way aws, gcloud or
    // terraform are often installed) reads these from the working folder and
    // obeys them, down to environment settings and scripts to source.
    "mise.toml",
    "mise.local.toml",
    "rust-toolchain",
    "rust-toolchain.toml",
};
// Extensions of files a tool picks up by pattern (terraform reads every .tf).
const std::initializer_list<std::string_view> kActedOnExtensions = {
    ".tf", ".tf.json", ".tfvars", ".tfvars.json", ".tofu", ".hcl", ".mk", ".pth"};

bool IsPlainName(std::string_view s) {
  if (s.empty() || s.front() == '.' || s.front() == '-') return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '_' || c == '-';
  });
}

bool ActedOn(std::string_view name) {
  std::string lower = core::ToLowerASCII(name);
  if (std::find(kActedOnNames.begin(), kActedOnNames.end(), lower) != kActedOnNames.end()) {
    return true;
  }
  // mise also reads mise.<environment>.toml and mise.<environment>.local.toml.
  if (lower.starts_with("mise.") && lower.ends_with(".toml")) return true;
  return std::any_of(kActedOnExtensions.begin(), kActedOnExtensions.end(),
                     [&](std::string_view ext) { return lower.ends_with(ext); });
}

bool Exists(std::string_view name) {
  std::error_code ec;
  // Anything but a clear "not there" counts as there: a dangling link, or a
  // name the check could not look at.
  return std::filesystem::symlink_status(std::filesystem::path(name), ec).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace

Refusal S3CopyRefusal() {
  return Blocked(
      "'aws s3 cp' may only copy one S3 object to standard output (-) or into the working "
      "folder.");
}

Refusal S3CopyDestinationRefusal(std::string_view source, std::string_view destination) {
  if (!source.starts_with("s3://")) return S3CopyRefusal();
  if (destination == "-") return std::nullopt;
  std::string_view key = source.substr(5);
  size_t slash = key.find('/');
  if (slash == std::string_view::npos) return S3CopyRefusal();
  key = key.substr(slash + 1);
  std::string_view file = destination;
  if (destination == ".")
    file = key.substr(key.rfind('/') == std::string_view::npos ? 0 : key.rfind('/') + 1);
  if (!IsPlainName(file) || file == "." || file == "..") {
    return Blocked(
        "'aws s3 cp' may only write a new file with a plain name that does not start with a "
        "dot.");
  }
  if (ActedOn(file)) {
    return Blocked("'aws s3 cp' may not write '" + std::string(file) +
                   "', a file that other tools read or run by themselves.");
  }
  if (Exists(file)) {
    return Blocked("'aws s3 cp' may not overwrite '" + std::string(file) +
                   "', which already exists; copy it to standard output (-) instead.");
  }
  return std::nullopt;
}

}  // namespace dozurazi::policy
