#include "tool_context/kubectl_config.h"

#include "core/environment.h"
#include "core/paths.h"
#include "tool_context/tool_folders.h"

namespace dozurazi::tool_context {

std::optional<std::string> KubectlConfigStamp(const core::EnvLookup& env) {
  auto kubeconfig = env("KUBECONFIG").value_or("");
  auto home = env("HOME").value_or("");
  auto kuberc = env("KUBERC").value_or("");
  std::string stamp = "KUBECONFIG=" + kubeconfig + "\nHOME=" + home + "\nKUBERC=" + kuberc +
                      "\nKUBECTL_KUBERC=" + env("KUBECTL_KUBERC").value_or("") + "\n";
  // kubectl takes the first home that holds its configuration, so a change in
  // any of them may change what it reads.
  const std::vector<std::string> homes = ToolHomes(env);
  for (size_t i = 1; i < homes.size(); ++i) stamp += "home=" + homes[i] + "\n";
  auto add = [&stamp](const std::string& path) {
    stamp += path + "=" + core::FileStamp(path) + "\n";
  };
  if (!kubeconfig.empty()) {
    size_t start = 0;
    while (start <= kubeconfig.size()) {
      size_t end = kubeconfig.find(core::kPathListSeparator, start);
      if (end == std::string::npos) end = kubeconfig.size();
      if (end > start) add(kubeconfig.substr(start, end - start));
      start = end + 1;
    }
  } else if (!homes.empty()) {
    for (const auto& h : homes) {
      add(core::JoinPath(h, ".kube/config"));
      add(core::JoinPath(h, ".kube/.kubeconfig"));
    }
  } else {
    return std::nullopt;
  }
  if (!kuberc.empty()) {
    add(kuberc);
  } else {
    for (const auto& h : homes) add(core::JoinPath(h, ".kube/kuberc"));
  }
  return stamp;
}

}  // namespace dozurazi::tool_context
