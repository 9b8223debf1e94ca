#include "tool_context/tool_context.h"

#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "core/environment.h"
#include "core/files/file_probe.h"
#include "core/paths.h"
#include "core/platform.h"
#include "core/process/process.h"
#include "core/unicode_text.h"
#include "tool_context/background_probes.h"
#include "tool_context/gcloud_config.h"
#include "tool_context/git_head.h"
#include "tool_context/kubectl_config.h"
#include "tool_context/probe_cache.h"

namespace dozurazi::tool_context {
namespace detail {

std::string firstLine(std::string_view text) {
  return std::string(core::TrimSpace(text.substr(0, text.find('\n'))));
}

std::string firstWord(std::string_view text) {
  std::string_view t = core::TrimSpace(text);
  return std::string(t.substr(0, t.find_first_of(" \t\n")));
}

std::string extractYAMLField(std::string_view text, std::string_view key) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = core::TrimSpace(text.substr(start, end - start));
    if (line.starts_with(key)) {
      std::string_view value = core::TrimSpace(line.substr(key.size()));
      while (!value.empty() && value.front() == '"') value.remove_prefix(1);
      while (!value.empty() && value.back() == '"') value.remove_suffix(1);
      return std::string(value);
    }
    start = end + 1;
  }
  return "";
}

std::string GCloudValue(std::string_view output) {
  std::string kept;
  size_t start = 0;
  while (start <= output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(start, end - start);
    start = end + 1;
    if (core::TrimSpace(line).starts_with("Your active configuration is: [")) continue;
    if (!kept.empty()) kept += '\n';
    kept += line;
  }
  std::string value(core::TrimSpace(kept));
  return value == "(unset)" ? "" : value;
}

std::string TerraformVersion(std::string_view output) {
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = core::TrimSpace(output.substr(start, end - start));
    if (line.starts_with("Terraform v")) return std::string(line);
    start = end + 1;
  }
  return firstLine(output);
}

}  // namespace detail

namespace {

using detail::extractYAMLField;
using detail::firstLine;
using detail::firstWord;
using Args = std::vector<std::string>;
using Extract = std::function<std::string(std::string_view)>;

std::string Trimmed(std::string_view s) {
  return std::string(core::TrimSpace(s));
}

// The last element of a path, as people name a folder: trailing slashes do
// not count, the root is "/", and nothing at all is ".".
std::string BaseName(std::string_view path) {
  auto is_separator = [](char c) {
    return core::kPathSeparators.find(c) != std::string_view::npos;
  };
  if (path.empty()) return ".";
  while (path.size() > 1 && is_separator(path.back())) path.remove_suffix(1);
  if (path.size() == 1 && is_separator(path[0])) return std::string(path);
  auto slash = path.find_last_of(core::kPathSeparators);
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::optional<std::string> ProcessEnv(const std::string& name) {
  return core::LookupEnv(name);
}

// Runs the jobs at once and waits for all: commands whose results do not
// depend on each other need not wait for each other.
void RunAtOnce(std::vector<std::function<void()>> jobs) {
  std::vector<std::thread> threads;
  for (size_t i = 1; i < jobs.size(); ++i) threads.emplace_back(jobs[i]);
  if (!jobs.empty()) jobs[0]();
  for (auto& t : threads) t.join();
}

// How a probe command ended.
struct CommandRun {
  bool finished = false;   // the program ended by itself
  bool timed_out = false;  // killed when its context's deadline passed
  bool ok = false;
  std::string output;
};

// Runs one probe command: output and error together in write order; ok when
// the program exits with 0.
CommandRun RunCommand(const core::Context& ctx, const core::ProcessOptions& options) {
  auto run = core::RunProcess(ctx, options);
  if (!run) return {};
  CommandRun result;
  result.finished =
      run->end == core::ProcessEnd::kExited || run->end == core::ProcessEnd::kSignaled;
  result.timed_out = run->end == core::ProcessEnd::kDeadline;
  result.ok = run->end == core::ProcessEnd::kExited && run->exit_code == 0;
  if (result.ok) result.output = std::move(run->out.data);
  return result;
}

// Everything a probe needs: the derived context, where to look for programs,
// how to run them, and what was remembered from earlier runs.
class Prober {
 public:
  Prober(const core::Context& ctx, const ToolContextOptions& options, core::EnvLookup env,
         std::shared_ptr<ProbeCache> cache)
      : ctx_(ctx),
        env_lookup_(std::move(env)),
        cache_(std::move(cache)),
        every_(options.every_command),
        unremembered_wait_(options.unremembered_wait) {
    path_ = options.search_path ? *options.search_path : core::LookupEnv("PATH").value_or("");
    env_ = core::CurrentEnvironment();
    if (options.search_path) {
      std::erase_if(env_, [](const std::string& e) {
        return core::SameVariableName(std::string_view(e).substr(0, e.find('=')), "PATH");
      });
      env_.push_back("PATH=" + path_);
    }
  }

  std::optional<std::string> Find(std::string_view program) const {
    return core::LookPath(program, path_);
  }
  const core::EnvLookup& Env() const { return env_lookup_; }
  // The environment the probe commands get.
  const std::vector<std::string>& Environment() const { return env_; }
  bool EveryCommand() const { return every_; }

  // One field from one command: from the cache while `stamp` (everything the
  // result depends on) is unchanged, else from running the command, waited
  // for until the deadline, or as the caller asked when it was never
  // remembered. Without a stamp the command always runs.
  ProbeValue Field(const std::string& program, const Args& args, const Extract& extract,
                   const std::optional<std::string>& stamp = std::nullopt) const {
    return Remembered(program, args, extract, stamp, false);
  }

  // A version: the same, remembered per executable identity, and waited for
  // as the caller asked whenever it is not remembered.
  ProbeValue Version(const std::string& program, const Args& args, const Extract& extract) const {
    return Remembered(program, args, extract, Identity(program), true);
  }

  // The stamp for what depends only on the executable.
  std::optional<std::string> Identity(const std::string& program) const {
    if (every_) return std::nullopt;
    return core::ExecutableIdentity(program);
  }

 private:
  ProbeValue Remembered(const std::string& program, const Args& args, const Extract& extract,
                        const std::optional<std::string>& stamp, bool version) const {
    if (!stamp || every_) {
      CommandRun run = RunCommand(ctx_, Command(program, args));
      return ProbeValue{run.ok, run.ok ? extract(run.output) : ""};
    }
    std::string slot = program;
    for (const auto& a : args) slot += " " + a;
    if (auto hit = cache_->Find(slot, *stamp)) return *hit;
    std::optional<std::chrono::nanoseconds> wait;
    if (version || !cache_->Holds(slot)) wait = unremembered_wait_;
    return ProbeToRemember(slot, *stamp, Command(program, args), extract, wait);
  }

  core::ProcessOptions Command(const std::string& program, const Args& args) const {
    core::ProcessOptions p;
    p.argv = args;
    p.argv.insert(p.argv.begin(), program);
    p.env = env_;
    p.merge_output = true;
    p.keep_bytes = 1 << 20;  // far beyond any version or context line
    return p;
  }

  // A result worth remembering that is not yet known: the command runs in the
  // background, unbound by this gathering's deadline, and is remembered once
  // it ends by itself; the probe waits for it only until the deadline (or
  // `wait`, when shorter). A command cut at the background limit, or when
  // the program finishes its background probes, is killed and not
  // remembered: a later run tries it again, and a slow tool is not left out
  // of every request as if it had failed.
  ProbeValue ProbeToRemember(const std::string& slot, const std::string& stamp,
                             core::ProcessOptions command, const Extract& extract,
                             std::optional<std::chrono::nanoseconds> wait) const {
    struct Pending {
      std::mutex mu;
      std::condition_variable done;
      std::optional<ProbeValue> value;
    };
    auto pending = std::make_shared<Pending>();
    BackgroundProbes::Instance().Start([pending, cache = cache_, slot, stamp,
                                        command = std::move(command),
                                        extract](const core::Context& ctx) {
      CommandRun run = RunCommand(ctx, command);
      ProbeValue value{run.ok, run.ok ? extract(run.output) : ""};
      if (run.finished) {
        cache->Put(slot, stamp, value);
        cache->Save();
      }
      std::lock_guard lock(pending->mu);
      pending->value = std::move(value);
      pending->done.notify_all();
    });
    if (wait && *wait <= std::chrono::nanoseconds::zero()) return ProbeValue{};
    // Declared before the lock: its destructor may wait for the callback,
    // which takes the lock.
    auto wake = ctx_.OnDone([pending] {
      std::lock_guard lock(pending->mu);
      pending->done.notify_all();
    });
    std::unique_lock lock(pending->mu);
    auto ready = [&] { return pending->value.has_value() || ctx_.Done(); };
    if (wait) {
      pending->done.wait_for(lock, *wait, ready);
    } else {
      pending->done.wait(lock, ready);
    }
    return pending->value.value_or(ProbeValue{});
  }

  core::Context ctx_;
  core::EnvLookup env_lookup_;
  std::shared_ptr<ProbeCache> cache_;
  bool every_;
  std::optional<std::chrono::nanoseconds> unremembered_wait_;
  std::string path_;
  std::vector<std::string> env_;
};

const Args kKubectlVersion = {"version", "--client=true", "-o", "yaml"};
const Args kKubectlContext = {"config", "current-context"};
const Args kKubectlNamespace = {"config", "view", "--minify", "-o",
                                "jsonpath={.contexts[0].context.namespace}"};
const Args kGCloudProject = {"config", "get-value", "project", "--quiet"};
const Args kGCloudAccount = {"config", "get-value", "account", "--quiet"};

std::string KubectlVersion(std::string_view out) {
  return extractYAMLField(out, "gitVersion:");
}

// The first non-empty of two variables.
std::string EitherVariable(const core::EnvLookup& env, const char* first, const char* second) {
  std::string value = env(first).value_or("");
  return value.empty() ? env(second).value_or("") : value;
}

std::optional<KubectlContext> gatherKubectl(const Prober& p) {
  auto kubectl = p.Find("kubectl");
  if (!kubectl) return std::nullopt;
  KubectlContext k;
  auto identity = p.Identity(*kubectl);
  std::optional<std::string> config_stamp;
  if (identity) {
    if (auto files = KubectlConfigStamp(p.Env())) config_stamp = *identity + "\n" + *files;
  }
  auto version = [&] { k.Version = p.Version(*kubectl, kKubectlVersion, KubectlVersion).value; };
  auto context = [&] {
    k.CurrentContext = p.Field(*kubectl, kKubectlContext, Trimmed, config_stamp).value;
  };
  auto name_space = [&] {
    k.Namespace = p.Field(*kubectl, kKubectlNamespace, Trimmed, config_stamp).value;
  };
  if (p.EveryCommand()) {
    version();
    context();
    name_space();
  } else {
    RunAtOnce({version, context, name_space});
  }
  if (k.Version.empty() && k.CurrentContext.empty() && k.Namespace.empty()) return std::nullopt;
  return k;
}

std::optional<AWSContext> gatherAWS(const Prober& p) {
  auto aws = p.Find("aws");
  if (!aws) return std::nullopt;
  AWSContext a;
  a.Profile = EitherVariable(p.Env(), "AWS_PROFILE", "AWS_DEFAULT_PROFILE");
  a.Region = EitherVariable(p.Env(), "AWS_REGION", "AWS_DEFAULT_REGION");
  a.Version = p.Version(*aws, {"--version"}, firstWord).value;
  if (a.Version.empty() && a.Profile.empty() && a.Region.empty()) return std::nullopt;
  return a;
}

std::optional<GCloudContext> gatherGCloud(const Prober& p) {
  auto gcloud = p.Find("gcloud");
  if (!gcloud) return std::nullopt;
  GCloudContext g;
  auto identity = p.Identity(*gcloud);
  // For the commands, when the files cannot be read directly.
  std::optional<std::string> settings_stamp;
  auto version = [&] { g.Version = p.Version(*gcloud, {"--version"}, firstLine).value; };
  auto project = [&] {
    g.Project = p.Field(*gcloud, kGCloudProject, detail::GCloudValue, settings_stamp).value;
  };
  auto account = [&] {
    g.Account = p.Field(*gcloud, kGCloudAccount, detail::GCloudValue, settings_stamp).value;
  };
  if (p.EveryCommand()) {
    version();
    project();
    account();
  } else if (auto settings = ReadGCloudSettings(p.Env(), *gcloud)) {
    g.Project = settings->Project;
    g.Account = settings->Account;
    version();
  } else {
    if (identity) {
      if (auto files = GCloudSettingsStamp(p.Env(), *gcloud)) {
        settings_stamp = *identity + "\n" + *files;
      }
    }
    RunAtOnce({version, project, account});
  }
  if (g.Version.empty() && g.Project.empty() && g.Account.empty()) return std::nullopt;
  return g;
}

std::optional<HelmContext> gatherHelm(const Prober& p) {
  auto helm = p.Find("helm");
  if (!helm) return std::nullopt;
  ProbeValue v = p.Version(*helm, {"version", "--short"}, Trimmed);
  if (!v.ok) return std::nullopt;
  return HelmContext{v.value};
}

std::optional<TerraformContext> gatherTerraform(const Prober& p) {
  auto terraform = p.Find("terraform");
  if (!terraform) return std::nullopt;
  ProbeValue v = p.Version(*terraform, {"version"}, detail::TerraformVersion);
  if (!v.ok) return std::nullopt;
  return TerraformContext{v.value};
}

std::optional<GitContext> gatherGit(const Prober& p) {
  auto git = p.Find("git");
  if (!git) return std::nullopt;
  GitContext g;
  // The branch depends on the working directory and the repository: never remembered.
  auto version = [&] { g.Version = p.Version(*git, {"--version"}, Trimmed).value; };
  auto branch = [&] {
    std::optional<std::string> read;
    if (!p.EveryCommand()) read = ReadGitHead(core::WorkingFolder(), p.Environment());
    std::string name =
        read ? *read : p.Field(*git, {"rev-parse", "--abbrev-ref", "HEAD"}, Trimmed).value;
    if (name != "HEAD") g.Branch = name;
  };
  if (p.EveryCommand()) {
    version();
    branch();
  } else {
    RunAtOnce({version, branch});
  }
  if (g.Version.empty() && g.Branch.empty()) return std::nullopt;
  return g;
}

OSContext gatherOS(const core::EnvLookup& env) {
  OSContext os;
  os.OS = core::TargetOS();
  os.Arch = core::TargetArch();
  if (std::string shell = env("SHELL").value_or(""); !shell.empty()) os.Shell = BaseName(shell);
  os.CWD = BaseName(core::WorkingFolder());
  return os;
}

void PutIf(nlohmann::ordered_json& obj, const char* key, const std::string& value) {
  if (!value.empty()) obj[key] = value;
}

}  // namespace

nlohmann::ordered_json LocalToolContext::ToOrderedJSON() const {
  using nlohmann::ordered_json;
  ordered_json out = ordered_json::object();
  ordered_json os = ordered_json::object();
  os["os"] = OS.OS;
  os["arch"] = OS.Arch;
  PutIf(os, "shell", OS.Shell);
  PutIf(os, "cwd", OS.CWD);
  out["os"] = std::move(os);
  if (Kubectl) {
    ordered_json k = ordered_json::object();
    PutIf(k, "version", Kubectl->Version);
    PutIf(k, "current_context", Kubectl->CurrentContext);
    PutIf(k, "namespace", Kubectl->Namespace);
    out["kubectl"] = std::move(k);
  }
  if (AWS) {
    ordered_json a = ordered_json::object();
    PutIf(a, "version", AWS->Version);
    PutIf(a, "profile", AWS->Profile);
    PutIf(a, "region", AWS->Region);
    out["aws"] = std::move(a);
  }
  if (GCloud) {
    ordered_json g = ordered_json::object();
    PutIf(g, "version", GCloud->Version);
    PutIf(g, "project", GCloud->Project);
    PutIf(g, "account", GCloud->Account);
    out["gcloud"] = std::move(g);
  }
  if (Helm) {
    ordered_json h = ordered_json::object();
    PutIf(h, "version", Helm->Version);
    out["helm"] = std::move(h);
  }
  if (Terraform) {
    ordered_json t = ordered_json::object();
    PutIf(t, "version", Terraform->Version);
    out["terraform"] = std::move(t);
  }
  if (Git) {
    ordered_json g = ordered_json::object();
    PutIf(g, "version", Git->Version);
    PutIf(g, "branch", Git->Branch);
    out["git"] = std::move(g);
  }
  return out;
}

std::string LocalToolContext::ToJSON() const {
  // Tool output may hold any bytes; replace what is not UTF-8 instead of failing.
  return ToOrderedJSON().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

LocalToolContext GatherLocalToolContext(const core::Context& ctx,
                                        const ToolContextOptions& options) {
  core::EnvLookup env = options.getenv ? options.getenv : ProcessEnv;
  auto [probe_ctx, cancel] = core::WithTimeout(ctx, options.budget);
  LocalToolContext record;
  record.OS = gatherOS(env);
  if (!options.tools) return record;

  std::string cache_file =
      options.every_command ? "" : options.cache_file.value_or(ProbeCacheFile(env));
  auto cache = std::make_shared<ProbeCache>(cache_file);
  Prober prober(probe_ctx, options, env, cache);
  std::mutex mu;
  auto store = [&mu](auto& field, auto value) {
    std::lock_guard lock(mu);
    field = std::move(value);
  };
  std::vector<std::thread> probes;
  probes.emplace_back([&] { store(record.Kubectl, gatherKubectl(prober)); });
  probes.emplace_back([&] { store(record.AWS, gatherAWS(prober)); });
  probes.emplace_back([&] { store(record.GCloud, gatherGCloud(prober)); });
  probes.emplace_back([&] { store(record.Helm, gatherHelm(prober)); });
  probes.emplace_back([&] { store(record.Terraform, gatherTerraform(prober)); });
  probes.emplace_back([&] { store(record.Git, gatherGit(prober)); });
  for (auto& t : probes) t.join();
  cancel();
  cache->Save();
  return record;
}

}  // namespace dozurazi::tool_context
