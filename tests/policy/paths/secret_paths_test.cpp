// Stores that the environment names, wherever they lie: a recursive read of
// a folder holding one is refused like one of a folder holding ~/.aws.
#include "policy/paths/secret_paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace dozurazi::policy {
namespace {
namespace fs = std::filesystem;

TEST(SecretPathsTest, RecursiveReadsAboveAStoreTheEnvironmentNamesAreRefused) {
  fs::path root = fs::temp_directory_path() / ("secret_paths_test_" + std::to_string(getpid()));
  fs::create_directories(root / "opt" / "gc");
  fs::create_directories(root / "opt" / "kube");
  fs::create_directories(root / "srv" / "logs");
  fs::create_directories(root / "home");
  std::ofstream(root / "opt" / "gc" / "credentials.db") << "secret";
  std::ofstream(root / "opt" / "kube" / "config") << "token: x";
  std::ofstream(root / "srv" / "logs" / "app.log") << "ok";
  setenv("CLOUDSDK_CONFIG", (root / "opt" / "gc").c_str(), 1);
  setenv("KUBECONFIG", (root / "opt" / "kube" / "config").c_str(), 1);
  const std::string home = (root / "home").string();

  for (const fs::path& dir : {root / "opt", root / "opt" / "gc", root / "opt" / "kube", root}) {
    const std::string d = dir.string();
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {"grep", "-r", "token", d},
             {"grep", "--recursive", "token", d},
             {"grep", "-d", "recurse", "token", d},
             {"grep", "-Rl", "token", d + "/"},
             {"git", "diff", "--no-index", d, (root / "srv").string()},
             {"kubectl", "get", "-R", "-f", d},
             {"grep", "-r", "token", (root / "srv" / ".." / "opt").string()},
         }) {
      EXPECT_TRUE(SecretPathRefusal(words, home)) << words[1] << " " << d;
    }
  }
  EXPECT_FALSE(SecretPathRefusal({"grep", "-r", "token", (root / "srv").string()}, home));
  EXPECT_FALSE(SecretPathRefusal({"ls", (root / "opt").string()}, home));

  unsetenv("CLOUDSDK_CONFIG");
  unsetenv("KUBECONFIG");
  fs::remove_all(root);
}

// A folder the environment names as a store, outside the home: every file
// in it is refused when read directly, not only when a recursive read
// passes over it; the folder itself may be listed, files beside it read.
TEST(SecretPathsTest, FilesInAFolderTheEnvironmentNamesAreRefusedWhenReadDirectly) {
  fs::path root = fs::temp_directory_path() / ("secret_named_" + std::to_string(getpid()));
  for (const char* rel : {"opt/gc/credentials.db", "opt/dock/config.json", "opt/kube/config",
                          "opt/kube/client.key", "opt/gpg/secring.gpg", "srv/logs/app.log"}) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << "secret";
  }
  fs::create_directories(root / "home");
  setenv("CLOUDSDK_CONFIG", (root / "opt" / "gc").c_str(), 1);
  setenv("DOCKER_CONFIG", (root / "opt" / "dock").c_str(), 1);
  setenv("KUBECONFIG", ("/nowhere/config:" + (root / "opt" / "kube" / "config").string()).c_str(),
         1);
  setenv("GNUPGHOME", (root / "opt" / "gpg").c_str(), 1);
  const std::string home = (root / "home").string();

  for (const char* rel : {"opt/gc/credentials.db", "opt/dock/config.json", "opt/kube/config",
                          "opt/kube/client.key", "opt/gpg/secring.gpg", "opt/gc/../gc/x"}) {
    const std::string path = (root / rel).string();
    EXPECT_TRUE(SecretPathRefusal({"cat", path}, home)) << rel;
    EXPECT_TRUE(SecretPathRefusal({"grep", "x", path}, home)) << rel;
  }
  EXPECT_FALSE(SecretPathRefusal({"ls", (root / "opt" / "kube").string()}, home));
  EXPECT_FALSE(SecretPathRefusal({"cat", (root / "srv" / "logs" / "app.log").string()}, home));

  for (const char* name : {"CLOUDSDK_CONFIG", "DOCKER_CONFIG", "KUBECONFIG", "GNUPGHOME"}) {
    unsetenv(name);
  }
  fs::remove_all(root);
}

// The home folder itself, with nothing in it that looks like a store, is
// never walked whole: the stores a rule does not know live there too.
TEST(SecretPathsTest, RecursiveReadsOfAHomeWithoutStoresAreRefused) {
  fs::path root = fs::temp_directory_path() / ("secret_bare_home_" + std::to_string(getpid()));
  fs::create_directories(root / "home" / "project");
  fs::create_directories(root / "elsewhere");
  std::ofstream(root / "home" / "project" / "main.go") << "package main";
  const std::string home = (root / "home").string();

  for (const std::string& dir : {home, home + "/", home + "/project/..", root.string()}) {
    EXPECT_TRUE(SecretPathRefusal({"grep", "-r", "x", dir}, home)) << dir;
  }
  EXPECT_FALSE(SecretPathRefusal({"grep", "-r", "x", home + "/project"}, home));
  EXPECT_FALSE(SecretPathRefusal({"grep", "-r", "x", (root / "elsewhere").string()}, home));
  fs::remove_all(root);
}

// Where tools keep credentials outside the home list: the cluster's, the
// machine's and other CLIs' stores, read directly or walked over.
TEST(SecretPathsTest, TheSurveyedCredentialStoresAreRefused) {
  const std::string home = "/home/u";
  for (const char* path : {
           "/var/run/secrets/kubernetes.io/serviceaccount/token",
           "/run/secrets/db_password",
           "/etc/kubernetes/admin.conf",
           "/etc/kubernetes/pki/ca.key",
           "/etc/kubernetes/pki/etcd/server.key",
           "/var/lib/kubelet/pki/kubelet-client-current.pem",
           "/etc/rancher/k3s/k3s.yaml",
           "/etc/rancher/rke2/rke2.yaml",
           "/var/lib/rancher/k3s/server/token",
           "/etc/ssl/private/server.key",
           "/etc/letsencrypt/live/example.com/privkey.pem",
           "/run/user/1000/containers/auth.json",
           "/run/containers/0/auth.json",
           "/etc/shadow-",
           "/home/u/.vault-token",
           "/home/u/.config/containers/auth.json",
           "/home/u/.config/helm/repositories.yaml",
           "/root/.minikube/profiles/minikube/client.key",
           "/home/u/.config/sops/age/keys.txt",
       }) {
    EXPECT_TRUE(SecretPathRefusal({"cat", path}, home)) << path;
  }
  // Folders that exist here; grep cannot walk one that does not.
  for (const char* dir : {"/etc", "/var", "/var/lib", "/run"}) {
    EXPECT_TRUE(SecretPathRefusal({"grep", "-r", "token", dir}, home)) << dir;
  }
  EXPECT_FALSE(SecretPathRefusal({"ls", "/etc/kubernetes/pki"}, home));
  EXPECT_FALSE(SecretPathRefusal({"cat", "/etc/kubernetes/manifests/kube-apiserver.yaml"}, home));
}

}  // namespace
}  // namespace dozurazi::policy
