#include "executor/kubectl_config.h"

#include "core/paths.h"

namespace dozurazi::executor {

std::optional<std::string> KubectlConfigStamp(const EnvLookup& env) {
  auto kubeconfig = env("KUBECONFIG").value_or("");
  auto home = env("HOME").value_or("");
  auto kuberc = env("KUBERC").value_or("");
  std::string stamp = "KUBECONFIG=" + kubeconfig + "\nHOME=" + home + "\nKUBERC=" + kuberc +
                      "\nKUBECTL_KUBERC=" + env("KUBECTL_KUBERC").value_or("") + "\n";
  auto add = [&stamp](const std::string& path) { stamp += path + "=" + FileStamp(path) + "\n"; };
  if (!kubeconfig.empty()) {
    size_t start = 0;
    while (start <= kubeconfig.size()) {
      size_t end = kubeconfig.find(':', start);
      if (end == std::string::npos) end = kubeconfig.size();
      if (end > start) add(kubeconfig.substr(start, end - start));
      start = end + 1;
    }
  } else if (!home.empty()) {
    add(core::JoinPath(home, ".kube/config"));
    add(core::JoinPath(home, ".kube/.kubeconfig"));
  } else {
    return std::nullopt;
  }
  if (!kuberc.empty()) {
    add(kuberc);
  } else if (!home.empty()) {
    add(core::JoinPath(home, ".kube/kuberc"));
  }
  return stamp;
}

}  // namespace dozurazi::executor
