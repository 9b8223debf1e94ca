#pragma once

// Where credentials live on this machine, by store, and which program may
// read which: the table the kernel's file rules are made from.

#include <string>
#include <vector>

#include "core/environment.h"
#include "executor/sandbox/route.h"

namespace dozurazi::executor {

enum class Store {
  kKube,         // kubeconfigs and the credential plugins' caches under them
  kAws,          // the AWS CLI's configuration, credentials and SSO caches
  kGcloud,       // gcloud's configuration folder and application credentials
  kAzure,        // the Azure CLI's folder (kubelogin and terraform read it)
  kTerraform,    // terraform's CLI credentials
  kHelm,         // helm's repository and registry logins
  kPersonal,     // keys and tokens no read tool needs: ssh, gpg, git, netrc, docker, ...
  kThisProgram,  // our own settings folder and login: no child, ever
  kSystem,       // cluster admin kubeconfigs, service-account tokens, private keys
};

// The paths of one store, absolute, for the home folder `home` and the
// variables in `env` that move a store (KUBECONFIG, AWS_CONFIG_FILE,
// CLOUDSDK_CONFIG, ...). They need not exist.
std::vector<std::string> StorePaths(Store store, const std::string& home, const core::EnvMap& env);

// Whether `route` may read `store`: kubectl and helm the kube configuration
// and the stores of the credential plugins it names (aws, gcloud, azure),
// helm its own too; aws, gcloud and terraform their own (terraform also the
// clouds' and kube's, which its providers read); git and the bash route none.
bool RouteReadsStore(Route route, Store store);

// Every store, in the table's order.
std::vector<Store> AllStores();

}  // namespace dozurazi::executor
