#include "executor/sandbox/route.h"

namespace dozurazi::executor {

Route RouteOf(std::string_view program) {
  if (program == "kubectl") return Route::kKubectl;
  if (program == "helm") return Route::kHelm;
  if (program == "aws") return Route::kAws;
  if (program == "gcloud") return Route::kGcloud;
  if (program == "terraform") return Route::kTerraform;
  if (program == "git") return Route::kGit;
  return Route::kBash;
}

bool RouteUsesNetwork(Route route) {
  return route != Route::kBash && route != Route::kGit;
}

}  // namespace dozurazi::executor
