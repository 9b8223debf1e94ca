#pragma once

#include <optional>
#include <string>

#include "core/files/file_stamp.h"

namespace dozurazi::tool_context {

// One stamp for everything `kubectl config current-context` and `kubectl
// config view --minify` read: the kubeconfig files named by KUBECONFIG (or
// ~/.kube/config and the older ~/.kube/.kubeconfig it is migrated from), the
// kubectl preferences file, and the variables that choose them. Their
// results may be reused while it is unchanged. Nothing when the files cannot
// be named (no KUBECONFIG and no home).
std::optional<std::string> KubectlConfigStamp(const core::EnvLookup& env);

}  // namespace dozurazi::tool_context
