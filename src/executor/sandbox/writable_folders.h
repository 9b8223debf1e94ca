#pragma once

// The cache and state folders each program writes to do its everyday reads
// (found by running them under the wall and seeing what each writes):
// kubectl's discovery and HTTP caches, the AWS CLI's and SSO caches,
// gcloud's configuration folder (token refresh, logs), helm's cache,
// terraform's own folder. The credential plugins kubectl and terraform
// start write their own caches too. Git and the bash route write nothing.

#include <string>
#include <vector>

#include "core/environment.h"
#include "executor/sandbox/route.h"

namespace dozurazi::executor {

std::vector<std::string> WritableFolders(Route route, const std::string& home,
                                         const core::EnvMap& env);

}  // namespace dozurazi::executor
