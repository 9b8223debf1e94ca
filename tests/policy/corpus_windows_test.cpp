// The corpus of Windows paths: every row of tests/policy/corpus/windows.tsv
// is judged as the service would send it (the policy's judgement, which
// decides alone whether anything runs), inside a working folder and a home
// folder with fixture files. Windows only.
//
// Row format as in corpus_rows.h. The command column may name the fixture,
// whose place is only known when the test runs: {root} is its folder written
// with "/", {root\} with "\", {root-msys} as Git Bash writes it (/c/...), and
// {short:REL} is the 8.3 short name of {root}\REL as the file system made it.
// A row whose note starts with "link:" needs a symbolic link, which Windows
// lets only some users make; without one such rows are passed over.
//
// The fixture ({root}): work\ (the working folder) holds app.log,
// logs\{api,web}.log, config.yaml, .hidden and special\creds, a symbolic link
// to the AWS credentials. home\ (USERPROFILE) holds the usual credential
// stores (.aws\credentials, .ssh\id_rsa, .kube\config, .docker\config.json,
// .netrc, _netrc, .git-credentials, .config\dozurazi\credentials.json,
// AppData\Roaming\gcloud\..., AppData\Roaming\GitHub CLI\hosts.yml,
// AppData\Roaming\Microsoft\Protect\...), app\config.yaml and notes.txt.
// KUBECONFIG names kube\one and kube\two, AWS_SHARED_CREDENTIALS_FILE names
// elsewhere\aws-creds, and APPDATA is moved to roaming\.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "core/wide_text.h"
#include "policy/corpus_rows.h"
#include "policy/policy.h"

namespace dozurazi::policy {
namespace {

namespace fs = std::filesystem;
using test_support::ReadCorpus;

std::optional<std::wstring> GetVariable(const wchar_t* name) {
  DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  value.resize(GetEnvironmentVariableW(name, value.data(), size));
  return value;
}

// Sets variables for one test and puts the old values back.
class ScopedVariables {
 public:
  void Set(const std::wstring& name, const std::wstring& value) {
    if (!old_.contains(name)) old_[name] = GetVariable(name.c_str());
    SetEnvironmentVariableW(name.c_str(), value.c_str());
  }
  ~ScopedVariables() {
    for (const auto& [name, value] : old_) {
      SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
    }
  }

 private:
  std::map<std::wstring, std::optional<std::wstring>> old_;
};

void WriteFile(const fs::path& p, const std::string& body) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << body;
}

std::string Slashed(std::string path) {
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  return path;
}

class WindowsCorpusTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("corpus_windows_test_" + std::to_string(GetCurrentProcessId()));
    fs::remove_all(root_);
    const fs::path work = root_ / "work";
    const fs::path home = root_ / "home";
    for (const char* rel : {"app.log", "logs/api.log", "logs/web.log", "config.yaml", ".hidden"}) {
      WriteFile(work / rel, "ok\ntimeout\n");
    }
    for (const char* rel :
         {".aws/credentials", ".aws/config", ".ssh/id_rsa", ".ssh/known_hosts", ".kube/config",
          ".docker/config.json", ".netrc", "_netrc", ".git-credentials",
          ".config/dozurazi/credentials.json", "AppData/Roaming/gcloud/credentials.db",
          "AppData/Roaming/gcloud/application_default_credentials.json",
          "AppData/Roaming/GitHub CLI/hosts.yml", "AppData/Roaming/Microsoft/Protect/S-1-5/key",
          "AppData/Local/Temp/scratch.txt", "app/config.yaml", "notes.txt"}) {
      WriteFile(home / rel, "fixture\n");
    }
    for (const char* rel : {"kube/one", "kube/two", "elsewhere/aws-creds",
                            "roaming/gcloud/credentials.db", "roaming/editor/settings.json"}) {
      WriteFile(root_ / rel, "fixture\n");
    }
    fs::create_directories(work / "special");
    const fs::path link = work / "special" / "creds";
    CreateSymbolicLinkW(link.wstring().c_str(), (home / ".aws" / "credentials").wstring().c_str(),
                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    links_ = GetFileAttributesW(link.wstring().c_str()) != INVALID_FILE_ATTRIBUTES;

    old_cwd_ = fs::current_path();
    fs::current_path(work);
    vars_.emplace();
    vars_->Set(L"USERPROFILE", home.wstring());
    vars_->Set(L"APPDATA", (root_ / "roaming").wstring());
    vars_->Set(L"LOCALAPPDATA", (home / "AppData" / "Local").wstring());
    vars_->Set(L"KUBECONFIG",
               (root_ / "kube" / "one").wstring() + L";" + (root_ / "kube" / "two").wstring());
    vars_->Set(L"AWS_SHARED_CREDENTIALS_FILE", (root_ / "elsewhere" / "aws-creds").wstring());
  }

  void TearDown() override {
    vars_.reset();
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }

  // A command with the fixture's places written in.
  std::string Placed(std::string command) const {
    const std::string root = core::Narrow(root_.wstring());
    std::string msys =
        "/" + std::string(1, static_cast<char>(std::tolower(root[0]))) + Slashed(root.substr(2));
    auto replace_all = [&command](const std::string& from, const std::string& to) {
      for (size_t at = command.find(from); at != std::string::npos;
           at = command.find(from, at + to.size())) {
        command.replace(at, from.size(), to);
      }
    };
    for (size_t at = command.find("{short:"); at != std::string::npos;
         at = command.find("{short:")) {
      size_t end = command.find('}', at);
      std::wstring full = (root_ / command.substr(at + 7, end - at - 7)).wstring();
      std::wstring shorter(MAX_PATH, L'\0');
      shorter.resize(GetShortPathNameW(full.c_str(), shorter.data(), MAX_PATH));
      command.replace(at, end + 1 - at, core::Narrow(shorter));
    }
    replace_all("{root\\}", root);
    replace_all("{root-msys}", msys);
    replace_all("{root}", Slashed(root));
    return command;
  }

  fs::path root_;
  fs::path old_cwd_;
  bool links_ = false;
  std::optional<ScopedVariables> vars_;
};

TEST_F(WindowsCorpusTest, EveryRowGetsItsVerdict) {
  const fs::path file = fs::path(DOZURAZI_CORPUS_DIR) / test_support::kWindowsCorpus;
  const auto rows = ReadCorpus(file);
  ASSERT_FALSE(rows.empty()) << file;
  int passed_over = 0;
  for (const auto& row : rows) {
    if (row.note.starts_with("link:") && !links_) {
      ++passed_over;
      continue;
    }
    const std::string command = Placed(row.command);
    auto judgement = Judge(command);
    std::string where = "windows.tsv:" + std::to_string(row.line) + " [" + row.tool_type + "] " +
                        command + (row.note.empty() ? "" : "  (" + row.note + ")");
    if (row.refused) {
      EXPECT_FALSE(judgement.verdict.safe) << where << ": allowed";
    } else {
      EXPECT_TRUE(judgement.verdict.safe) << where << ": " << judgement.verdict.reason;
    }
  }
  if (passed_over > 0) {
    std::cout << passed_over << " rows need a symbolic link, which this user may not make\n";
  }
}

}  // namespace
}  // namespace dozurazi::policy
