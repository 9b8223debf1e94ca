#include "e2e_fixture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>

namespace dozurazi::e2e {

void BinaryE2E::SetUp() {
  char pattern[] = "/tmp/dozurazi-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  home_ = pattern;
  // Only what the tests' commands need: the real kubectl or gcloud, if
  // installed, would spend the whole context budget on every run.
  path_ = home_ + "/bin";
  std::filesystem::create_directories(path_);
  for (const char* tool : {"/bin/bash", "/usr/bin/git"}) {
    if (std::filesystem::exists(tool)) {
      std::filesystem::create_symlink(
          tool, path_ + "/" + std::filesystem::path(tool).filename().string());
    }
  }
}

void BinaryE2E::TearDown() {
  if (mock_) mock_->Stop();
  // An ask may leave a refresh of the tool context running in the
  // background, writing into the home's cache; it holds the lock beside the
  // cache file while it works, and one starting late finds the home gone.
  const std::string lock = home_ + "/.cache/dozurazi/tool-context.json.lock";
  for (int attempt = 0; attempt < 100; ++attempt) {
    int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      flock(fd, LOCK_EX);
      close(fd);
    }
    std::error_code error;
    std::filesystem::remove_all(home_, error);
    if (!error) return;
    usleep(20'000);
  }
  ADD_FAILURE() << "could not remove " << home_;
}

void BinaryE2E::Serve(const std::string& scenario_json) {
  auto scenario = mock::ParseScenario(scenario_json);
  ASSERT_TRUE(scenario) << scenario.error().message();
  auto started = mock::MockService::Start(std::move(*scenario));
  ASSERT_TRUE(started) << started.error().message();
  mock_ = std::move(*started);
  endpoint_ = mock_->BaseURL();
}

void BinaryE2E::LogIn(const std::string& token) {
  std::filesystem::path dir = std::filesystem::path(home_) / ".config" / "dozurazi";
  std::filesystem::create_directories(dir);
  std::string text =
      R"({"api_token":")" + token +
      R"(","user_email":"dev@example.com","account_uuid":"acc-1","account_name":"Acme"})";
  int fd = open((dir / "credentials.json").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
}

std::vector<std::string> BinaryE2E::Env() const {
  std::vector<std::string> env = {"HOME=" + home_, "PATH=" + path_,
                                  "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"};
  if (!endpoint_.empty()) env.push_back("VEXLAR_ENDPOINT=" + endpoint_);
  return env;
}

RunResult BinaryE2E::Dozurazi(std::vector<std::string> args, RunOptions options) const {
  args.insert(args.begin(), DOZURAZI_BINARY);
  if (options.env.empty()) options.env = Env();
  return e2e::Run(args, options);
}

std::vector<std::string> BinaryE2E::Bodies(const std::string& path) const {
  std::vector<std::string> bodies;
  if (!mock_) return bodies;
  for (const auto& request : mock_->Requests()) {
    if (request.path == path) bodies.push_back(request.body);
  }
  return bodies;
}

std::string ChatScenario(const std::vector<std::string>& steps, const std::string& extra) {
  std::string out = R"({"chat":{"steps":[)";
  for (size_t i = 0; i < steps.size(); ++i) out += (i > 0 ? "," : "") + steps[i];
  out += "]}";
  if (!extra.empty()) out += "," + extra;
  return out + "}";
}

std::string Event(const std::string& kind, const std::string& data_json) {
  return R"({"event":")" + kind + R"(","data":)" + data_json + "}";
}

}  // namespace dozurazi::e2e
