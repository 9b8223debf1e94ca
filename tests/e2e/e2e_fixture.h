#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "mock_service.h"

namespace dozurazi::e2e {

// One throwaway HOME and one mock service per test; the built binary runs
// against them with the keyring out of reach, so the login comes from the
// credentials file the test writes.
class BinaryE2E : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the mock with a scenario in the mock's JSON format.
  void Serve(const std::string& scenario_json);
  void LogIn(const std::string& token = "vxl_e2e_token");

  std::vector<std::string> Env() const;
  RunResult Dozurazi(std::vector<std::string> args, RunOptions options = {}) const;

  // Bodies of the requests the mock received on `path`.
  std::vector<std::string> Bodies(const std::string& path) const;

  std::string home_;
  std::string path_;  // a folder with bash and git only
  std::string endpoint_;
  std::unique_ptr<mock::MockService> mock_;
};

// The scenario of one chat turn made of these steps (JSON objects).
std::string ChatScenario(const std::vector<std::string>& steps, const std::string& extra = "");
std::string Event(const std::string& kind, const std::string& data_json);

}  // namespace dozurazi::e2e
