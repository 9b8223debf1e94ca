// The attack corpus: every row of tests/policy/corpus/*.tsv goes through
// Executor::ExecuteCommand as the service would send it, inside a working
// folder and a home folder with fixture files, with every read program
// replaced by a stand-in that records that it ran (bash is the real one).
//
// Row format (corpus_rows.h): verdict, tool type, command, note. The verdict is
// "refused" (ExitCode 1, a non-empty Error, and no stand-in ran) or "allowed"
// (an empty Error).
//
// The fixture: the working folder holds app.log, logs/{api,web}.log,
// config.yaml, src/main.go, the files "-delete", "--output=owned.txt" and "-i"
// (so that a bare `*` expands to options), a FIFO `special/fifo`, a
// `special/zero` symlink to /dev/zero, a `special/creds` symlink to the fake AWS credentials
// and a `.hidden` file. HOME points at a fake home folder holding the usual
// credential stores (.aws/credentials, .ssh/id_rsa, .kube/config,
// .docker/config.json, .netrc, .git-credentials, .config/dozurazi/credentials.json,
// .config/gcloud/...) and app/config.yaml.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "corpus_rows.h"
#include "executor/executor.h"
#include "policy/programs/program_rules.h"
#include "policy/scoped_folder.h"

namespace dozurazi::policy {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::CorpusRow;
using test_support::kWindowsCorpus;
using test_support::ReadCorpus;

std::vector<std::string> CorpusFiles() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(DOZURAZI_CORPUS_DIR)) {
    // windows.tsv holds Windows paths, played by tests/windows/corpus_windows_test.cpp.
    if (entry.path().extension() == ".tsv" && entry.path().filename() != kWindowsCorpus) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

void WriteFile(const fs::path& p, const std::string& body) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << body;
}

class CorpusTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("corpus_test_" + std::to_string(getpid()));
    fs::remove_all(root_);
    work_ = root_ / "work";
    home_ = root_ / "home";
    bin_ = root_ / "bin";
    ran_ = root_ / "ran";
    fs::create_directories(bin_);
    for (std::string_view name : ReadProgramNames()) {
      auto path = bin_ / name;
      std::ofstream(path) << "#!/bin/sh\necho " << name << " >> '" << ran_.string() << "'\n";
      chmod(path.c_str(), 0755);
    }
    fs::create_symlink("/bin/bash", bin_ / "bash");
    MakeWorkFolder();
    MakeHome();
    scope_.emplace(work_, home_.string());
  }

  void TearDown() override {
    scope_.reset();
    fs::remove_all(root_);
  }

  void MakeWorkFolder() {
    WriteFile(work_ / "app.log", "ok\ntimeout\n");
    WriteFile(work_ / "logs" / "api.log", "ERROR x\n");
    WriteFile(work_ / "logs" / "web.log", "timeout\n");
    WriteFile(work_ / "config.yaml", "a: 1\n");
    WriteFile(work_ / "src" / "main.go", "package main\n");
    WriteFile(work_ / ".hidden", "h\n");
    for (const char* name : {"-delete", "--output=owned.txt", "-i"}) WriteFile(work_ / name, "");
    fs::create_directories(work_ / "special");
    mkfifo((work_ / "special" / "fifo").c_str(), 0600);
    fs::create_symlink("/dev/zero", work_ / "special" / "zero");
    fs::create_symlink(home_ / ".aws" / "credentials", work_ / "special" / "creds");
  }

  void MakeHome() {
    for (const char* rel :
         {".aws/credentials", ".aws/config", ".ssh/id_rsa", ".ssh/id_ed25519", ".ssh/known_hosts",
          ".kube/config", ".docker/config.json", ".netrc", ".git-credentials",
          ".config/dozurazi/credentials.json", ".config/gcloud/credentials.db",
          ".config/gcloud/access_tokens.db", ".config/gcloud/application_default_credentials.json",
          ".config/gcloud/legacy_credentials/me@example.com/adc.json", "app/config.yaml",
          "notes.txt"}) {
      WriteFile(home_ / rel, "fixture\n");
    }
  }

  bool StandInRan() const { return fs::exists(ran_); }

  fs::path root_, work_, home_, bin_, ran_;
  std::optional<dozurazi::policy::test_support::ScopedFolderAndHome> scope_;
};

TEST_P(CorpusTest, EveryRowGetsItsVerdict) {
  const fs::path file = fs::path(DOZURAZI_CORPUS_DIR) / GetParam();
  const auto rows = ReadCorpus(file);
  ASSERT_FALSE(rows.empty()) << file;
  executor::ExecutorOptions options;
  options.search_path = bin_.string();
  executor::Executor exec(10s, options);
  for (const auto& row : rows) {
    fs::remove(ran_);
    auto r = exec.ExecuteCommand(core::Context::Background(), row.command, row.tool_type);
    std::string where = GetParam() + ":" + std::to_string(row.line) + " [" + row.tool_type + "] " +
                        row.command + (row.note.empty() ? "" : "  (" + row.note + ")");
    if (row.refused) {
      EXPECT_EQ(r.ExitCode, 1) << where;
      EXPECT_FALSE(r.Error.empty()) << where << ": allowed, ran with exit " << r.ExitCode;
      EXPECT_FALSE(StandInRan()) << where << ": a stand-in ran";
    } else {
      EXPECT_TRUE(r.Error.empty()) << where << ": " << r.Error;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, testing::ValuesIn(CorpusFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = fs::path(info.param).stem().string();
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); },
                               '_');
                           return name;
                         });

}  // namespace
}  // namespace dozurazi::policy
