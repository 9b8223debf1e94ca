#pragma once

#include <chrono>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/context.h"
#include "core/files/file_stamp.h"

namespace dozurazi::tool_context {

struct OSContext {
  std::string OS;
  std::string Arch;
  std::string Shell;
  std::string CWD;
};

struct KubectlContext {
  std::string Version;
  std::string CurrentContext;
  std::string Namespace;
};

struct AWSContext {
  std::string Version;
  std::string Profile;
  std::string Region;
};

struct GCloudContext {
  std::string Version;
  std::string Project;
  std::string Account;
};

struct HelmContext {
  std::string Version;
};

struct TerraformContext {
  std::string Version;
};

struct GitContext {
  std::string Version;
  std::string Branch;
};

// What the user's machine offers, sent with every chat request under
// "local_tool_context". Absent tools are nullopt and left out of the JSON.
// Only read after gathering, so any thread may use it.
struct LocalToolContext {
  OSContext OS;
  std::optional<KubectlContext> Kubectl;
  std::optional<AWSContext> AWS;
  std::optional<GCloudContext> GCloud;
  std::optional<HelmContext> Helm;
  std::optional<TerraformContext> Terraform;
  std::optional<GitContext> Git;

  // Keys in wire order: "os" always (with "os" and "arch" always), each tool
  // only when present, and within a tool only the fields that are not empty.
  nlohmann::ordered_json ToOrderedJSON() const;
  std::string ToJSON() const;
};

struct ToolContextOptions {
  // The longest the gathering may take; the caller's deadline wins when sooner.
  std::chrono::nanoseconds budget = std::chrono::milliseconds(1500);
  // The PATH value to search and to give the probes; nullopt = this process's PATH.
  std::optional<std::string> search_path;
  // Reads an environment variable; nullptr = this process's environment.
  core::EnvLookup getenv;
  // The file that remembers probe results between runs; nullopt = the user's
  // cache folder (see ProbeCacheFile), "" = remember nothing.
  std::optional<std::string> cache_file;
  // Every field from its tool's own commands, one after another, nothing
  // remembered or read from the tools' files: the slow path the fast one must
  // agree with.
  bool every_command = false;
  // false: the operating system's part alone, no tool probed and nothing
  // remembered (the user's `local_context: false`).
  bool tools = true;
  // How long a probe not yet remembered is waited for; nullopt = until the
  // deadline: a version, or a field never remembered before (an empty
  // cache). Its probe goes on in the background either way and is
  // remembered once it ends by itself (see BackgroundProbes), so a caller
  // that waits for none (the one-shot ask, the chat) is never slowed by a
  // new or upgraded tool and has its values from the next run on. A field
  // remembered under another stamp (kubectl's context after its
  // configuration changed) is still waited for until the deadline: a request
  // must not go without the context just switched to.
  std::optional<std::chrono::nanoseconds> unremembered_wait;
};

// Fills `OS` on the calling thread, then runs the six tool probes in parallel
// within the budget; a probe still running at the deadline is killed and its
// fields stay empty, except a version probe, which goes on in the background
// (see unremembered_wait). Never fails.
//
// What only depends on an executable (its version) is remembered per
// executable identity; kubectl's context and namespace are remembered under
// the stamps of its configuration files; gcloud's project and account are
// read from its files. So a warm run starts only `git rev-parse`.
LocalToolContext GatherLocalToolContext(const core::Context& ctx,
                                        const ToolContextOptions& options = {});

namespace detail {
// Text before the first line feed, trimmed.
std::string firstLine(std::string_view text);
// The trimmed text up to its first space, tab or line feed.
std::string firstWord(std::string_view text);
// The value of the first line (at any indentation) that starts with `key`,
// trimmed and without surrounding double quotes.
std::string extractYAMLField(std::string_view text, std::string_view key);
// gcloud's answer to `config get-value`: without its "Your active
// configuration is" notice, and empty for "(unset)".
std::string GCloudValue(std::string_view output);
// The line that starts with "Terraform v" (warnings about the CLI
// configuration can come first), else the first line.
std::string TerraformVersion(std::string_view output);
}  // namespace detail

}  // namespace dozurazi::tool_context
