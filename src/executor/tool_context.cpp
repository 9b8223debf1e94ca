#include "executor/tool_context.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "core/platform.h"
#include "core/process.h"
#include "core/unicode_text.h"

namespace dozurazi::executor {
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

}  // namespace detail

namespace {

using detail::extractYAMLField;
using detail::firstLine;
using detail::firstWord;

std::string Trimmed(std::string_view s) {
  return std::string(core::TrimSpace(s));
}

// The last element of a path, as people name a folder: trailing slashes do
// not count, the root is "/", and nothing at all is ".".
std::string BaseName(std::string_view path) {
  if (path.empty()) return ".";
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  if (path == "/") return "/";
  auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Everything a probe needs: the derived context, where to look for programs
// and how to run them.
class Prober {
 public:
  Prober(const core::Context& ctx, const ToolContextOptions& options) : ctx_(ctx) {
    const char* path = std::getenv("PATH");
    path_ = options.search_path ? *options.search_path : (path ? path : "");
    env_ = core::CurrentEnvironment();
    if (options.search_path) {
      std::erase_if(env_, [](const std::string& e) { return e.starts_with("PATH="); });
      env_.push_back("PATH=" + path_);
    }
  }

  std::optional<std::string> Find(std::string_view program) const {
    return core::LookPath(program, path_);
  }

  // Output and error together in write order, when the program exits with 0.
  std::optional<std::string> runQuick(const std::string& program,
                                      std::vector<std::string> args) const {
    core::ProcessOptions p;
    p.argv = std::move(args);
    p.argv.insert(p.argv.begin(), program);
    p.env = env_;
    p.merge_output = true;
    p.keep_bytes = 1 << 20;  // far beyond any version or context line
    auto run = core::RunProcess(ctx_, p);
    if (!run || run->end != core::ProcessEnd::kExited || run->exit_code != 0) return std::nullopt;
    return std::move(run->out.data);
  }

 private:
  core::Context ctx_;
  std::string path_;
  std::vector<std::string> env_;
};

std::optional<KubectlContext> gatherKubectl(const Prober& p) {
  auto kubectl = p.Find("kubectl");
  if (!kubectl) return std::nullopt;
  KubectlContext k;
  if (auto out = p.runQuick(*kubectl, {"version", "--client=true", "-o", "yaml"})) {
    k.Version = extractYAMLField(*out, "gitVersion:");
  }
  if (auto out = p.runQuick(*kubectl, {"config", "current-context"}))
    k.CurrentContext = Trimmed(*out);
  if (auto out = p.runQuick(*kubectl, {"config", "view", "--minify", "-o",
                                       "jsonpath={.contexts[0].context.namespace}"})) {
    k.Namespace = Trimmed(*out);
  }
  if (k.Version.empty() && k.CurrentContext.empty() && k.Namespace.empty()) return std::nullopt;
  return k;
}

std::optional<AWSContext> gatherAWS(const Prober& p,
                                    const std::function<std::string(const std::string&)>& env) {
  auto aws = p.Find("aws");
  if (!aws) return std::nullopt;
  AWSContext a;
  a.Profile = env("AWS_PROFILE");
  if (a.Profile.empty()) a.Profile = env("AWS_DEFAULT_PROFILE");
  a.Region = env("AWS_REGION");
  if (a.Region.empty()) a.Region = env("AWS_DEFAULT_REGION");
  if (auto out = p.runQuick(*aws, {"--version"})) a.Version = firstWord(*out);
  if (a.Version.empty() && a.Profile.empty() && a.Region.empty()) return std::nullopt;
  return a;
}

std::optional<GCloudContext> gatherGCloud(const Prober& p) {
  auto gcloud = p.Find("gcloud");
  if (!gcloud) return std::nullopt;
  GCloudContext g;
  if (auto out = p.runQuick(*gcloud, {"--version"})) g.Version = firstLine(*out);
  if (auto out = p.runQuick(*gcloud, {"config", "get-value", "project", "--quiet"})) {
    g.Project = Trimmed(*out);
  }
  if (auto out = p.runQuick(*gcloud, {"config", "get-value", "account", "--quiet"})) {
    g.Account = Trimmed(*out);
  }
  if (g.Version.empty() && g.Project.empty() && g.Account.empty()) return std::nullopt;
  return g;
}

std::optional<HelmContext> gatherHelm(const Prober& p) {
  auto helm = p.Find("helm");
  if (!helm) return std::nullopt;
  auto out = p.runQuick(*helm, {"version", "--short"});
  if (!out) return std::nullopt;
  return HelmContext{Trimmed(*out)};
}

std::optional<TerraformContext> gatherTerraform(const Prober& p) {
  auto terraform = p.Find("terraform");
  if (!terraform) return std::nullopt;
  auto out = p.runQuick(*terraform, {"version"});
  if (!out) return std::nullopt;
  return TerraformContext{firstLine(*out)};
}

std::optional<GitContext> gatherGit(const Prober& p) {
  auto git = p.Find("git");
  if (!git) return std::nullopt;
  GitContext g;
  if (auto out = p.runQuick(*git, {"--version"})) g.Version = Trimmed(*out);
  if (auto out = p.runQuick(*git, {"rev-parse", "--abbrev-ref", "HEAD"})) {
    std::string branch = Trimmed(*out);
    if (branch != "HEAD") g.Branch = branch;
  }
  if (g.Version.empty() && g.Branch.empty()) return std::nullopt;
  return g;
}

OSContext gatherOS(const std::function<std::string(const std::string&)>& env) {
  OSContext os;
  os.OS = core::TargetOS();
  os.Arch = core::TargetArch();
  if (std::string shell = env("SHELL"); !shell.empty()) os.Shell = BaseName(shell);
  std::vector<char> buf(4096);
  os.CWD = BaseName(::getcwd(buf.data(), buf.size()) ? std::string_view(buf.data()) : "");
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
  auto env = options.getenv ? options.getenv : [](const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return std::string(v ? v : "");
  };
  auto [probe_ctx, cancel] = core::WithTimeout(ctx, options.budget);
  LocalToolContext record;
  record.OS = gatherOS(env);

  Prober prober(probe_ctx, options);
  std::mutex mu;
  auto store = [&mu](auto& field, auto value) {
    std::lock_guard lock(mu);
    field = std::move(value);
  };
  std::vector<std::thread> probes;
  probes.emplace_back([&] { store(record.Kubectl, gatherKubectl(prober)); });
  probes.emplace_back([&] { store(record.AWS, gatherAWS(prober, env)); });
  probes.emplace_back([&] { store(record.GCloud, gatherGCloud(prober)); });
  probes.emplace_back([&] { store(record.Helm, gatherHelm(prober)); });
  probes.emplace_back([&] { store(record.Terraform, gatherTerraform(prober)); });
  probes.emplace_back([&] { store(record.Git, gatherGit(prober)); });
  for (auto& t : probes) t.join();
  cancel();
  return record;
}

}  // namespace dozurazi::executor
