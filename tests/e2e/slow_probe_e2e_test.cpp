// The one-shot ask beside a slow tool: the answer does not wait for its
// probe, the process ends with the answer, the probe is killed and not
// remembered as failed, and a detached refresh tries it again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "e2e_fixture.h"

namespace dozurazi::e2e {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SlowProbeE2E : public BinaryE2E {
 protected:
  // A stand-in terraform whose `version` notes its pid, then waits while the
  // file `slow` exists (up to 30 s) before answering.
  void AddSlowTerraform() {
    const std::string tool = path_ + "/terraform";
    std::ofstream(tool) << "#!/bin/bash\n"
                        << "[ \"$1\" = version ] || exit 9\n"
                        << "echo $$ >> '" << home_ << "/pids'\n"
                        << "for ((i = 0; i < 300; i++)); do [ -e '" << home_
                        << "/slow' ] || break; /bin/sleep 0.1; done\n"
                        << "echo 'Terraform v9.9.9'\n";
    chmod(tool.c_str(), 0755);
    std::ofstream(home_ + "/slow") << "";
  }

  // Whether any stand-in noted in `pids` still runs.
  bool StandInRuns() const {
    std::istringstream pids(ReadAll(home_ + "/pids"));
    for (pid_t pid; pids >> pid;) {
      if (kill(pid, 0) == 0) return true;
    }
    return false;
  }

  std::string Cache() const { return ReadAll(home_ + "/.cache/dozurazi/tool-context.json"); }

  json LastRecord() const {
    auto bodies = Bodies("/cli/chat");
    if (bodies.empty()) return json();
    return json::parse(bodies.back())["local_tool_context"];
  }
};

// Polls `done` for up to `limit`.
template <typename Fn>
bool Eventually(Fn done, std::chrono::milliseconds limit = 8000ms) {
  for (auto until = std::chrono::steady_clock::now() + limit;
       std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(20ms)) {
    if (done()) return true;
  }
  return done();
}

TEST_F(SlowProbeE2E, TheAskEndsWithItsAnswerAndTheSlowToolIsRememberedLater) {
  LogIn();
  AddSlowTerraform();
  Serve(ChatScenario({Event("token", R"({"content":"answer"})"), Event("done", "{}")}));

  RunResult first = Dozurazi({"-p", "q"});
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(first.out, "answer\n");
  // The stand-in would take 30 s; the ask ends with its answer, its request
  // without the version, and nothing is remembered as failed.
  EXPECT_LT(first.elapsed, 5s);
  EXPECT_FALSE(LastRecord().contains("terraform"));
  EXPECT_EQ(Cache().find("\"ok\":false"), std::string::npos) << Cache();

  // A detached refresh tries it again; once the tool answers, the version is
  // remembered and the next ask sends it.
  std::filesystem::remove(home_ + "/slow");
  EXPECT_TRUE(Eventually([&] { return Cache().find("Terraform v9.9.9") != std::string::npos; }))
      << Cache();
  RunResult next = Dozurazi({"-p", "q"});
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(LastRecord()["terraform"]["version"], "Terraform v9.9.9");
  // No stand-in outlives it all.
  EXPECT_TRUE(Eventually([&] { return !StandInRuns(); }));
}

TEST_F(SlowProbeE2E, AProbeCutAtTheBackgroundLimitIsNotRememberedAsFailed) {
  LogIn();
  AddSlowTerraform();  // stays slow
  Serve(ChatScenario({Event("token", R"({"content":"answer"})"), Event("done", "{}")}));
  RunResult ask = Dozurazi({"-p", "q"});
  ASSERT_EQ(ask.status, 0) << ask.err;
  EXPECT_LT(ask.elapsed, 5s);
  // The refresh tries it again, gives it the background limit, then kills it.
  EXPECT_TRUE(Eventually([&] { return StandInRuns(); }));
  EXPECT_TRUE(Eventually([&] { return !StandInRuns(); }, 12000ms));
  EXPECT_EQ(Cache().find("terraform"), std::string::npos) << Cache();
}

}  // namespace
}  // namespace dozurazi::e2e
