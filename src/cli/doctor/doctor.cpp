#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "cli/ask/terminal_text.h"
#include "cli/auth/hidden_token.h"
#include "cli/doctor/doctor_checks.h"
#include "cli/endpoint_choice.h"
#include "cli/handlers.h"
#include "client/client.h"
#include "config/credentials.h"
#include "config/settings.h"
#include "config/token_override.h"
#include "core/build_info.h"
#include "core/platform.h"
#include "executor/bash_location.h"
#include "executor/executor.h"
#ifndef _WIN32
#include "config/sandbox_setting.h"
#include "core/process/confinement.h"
#include "executor/sandbox/command_sandbox.h"
#endif

namespace dozurazi::cli {
namespace {

// Token validation and the health check share this much time.
constexpr auto kNetworkDeadline = std::chrono::seconds(10);

void AddConfigChecks(std::vector<checkResult>& checks) {
  if (auto dir = config::GetConfigDir(); !dir) {
    checks.push_back({"Config directory", "error", "Cannot determine: " + dir.error().message()});
  } else {
    checks.push_back({"Config directory", "ok", *dir});
  }
  if (std::optional<std::string> problem = config::GlobalSettingsProblem()) {
    // Every lookup skips such a file, so what the user set there is not in force.
    checks.push_back({"Configuration", "error", "Ignored: " + *problem});
  } else if (auto loaded = config::Load(); !loaded) {
    checks.push_back({"Configuration", "warning", "Error loading: " + loaded.error().message()});
  } else {
    checks.push_back({"Configuration", "ok", "Endpoint: " + loaded->Endpoint});
  }
}

void AddServiceChecks(std::vector<checkResult>& checks, const std::string& endpoint,
                      const std::string& token) {
  client::Client client = client::NewClient(endpoint, token);
  auto [ctx, release] = core::WithTimeout(core::Context::Background(), kNetworkDeadline);
  if (client::TokenCheck valid = client.CheckToken(ctx); !valid.answer) {
    // A network fault says nothing about the token: it is not called invalid.
    if (valid.failure == client::TokenFailure::kUnreachable) {
      checks.push_back({"Token validation", "error", valid.reason, valid.reason});
    } else {
      checks.push_back(
          {"Token validation", "error", "Token invalid: " + valid.answer.error().message()});
    }
  } else {
    checks.push_back({"Token validation", "ok", "Token is valid"});
  }
  if (auto health = client.HealthCheck(ctx); !health) {
    checks.push_back(
        {"API connectivity", "error", "Cannot reach API: " + health.error().message()});
  } else {
    checks.push_back({"API connectivity", "ok", "Connected to " + endpoint});
  }
}

void AddLoginChecks(std::vector<checkResult>& checks, const Invocation& inv) {
  auto first = config::LoadCredentials();
  if (!first || first->APIToken.empty()) {
    checks.push_back({"Authentication", "warning", "Not logged in. Run 'vexlarai auth login'"});
    return;
  }
  auto login = config::LoadCredentials();
  if (!login) {
    checks.push_back(
        {"Authentication", "warning", "Logged in but error loading: " + login.error().message()});
    return;
  }
  std::string who = config::TokenOverride()
                        ? "Using the token in " + std::string(config::kTokenOverrideVariable)
                        : "Logged in as " + login->UserEmail;
  checks.push_back({"Authentication", "ok", who});
  HideTokenInOutput(login->APIToken);
  AddServiceChecks(checks, EffectiveEndpoint(inv).endpoint, login->APIToken);
}

void AddToolChecks(std::vector<checkResult>& checks) {
  // The executor's table order, so the lines come out the same on every run.
  for (std::string_view type : executor::ToolTypes()) {
    std::string name = "Tool: " + std::string(type);
    if (type == "bash") {
      // Which bash runs matters: on Windows it may be Git's, found off the Path.
      if (std::optional<std::string> bash = executor::FindBash()) {
        checks.push_back({name, "ok", "Available (" + *bash + ")"});
        continue;
      }
    }
    if (executor::IsToolAvailable(type)) {
      checks.push_back({name, "ok", "Available"});
    } else {
      checks.push_back({name, "warning", "Not found (optional)"});
    }
  }
}

// Which parts of the kernel's wall around local commands this kernel gives,
// so a missing one is never silent; under `sandbox: required` a missing
// part refuses every command, so it is an error.
void AddSandboxCheck(std::vector<checkResult>& checks) {
#ifndef _WIN32
  const auto& support = core::KernelConfinementSupport();
  std::string summary = executor::WallSummary(support);
  if (!executor::MissingWallRefusal(support)) {
    checks.push_back({"Local commands", "ok", summary});
  } else if (config::SandboxRequired()) {
    checks.push_back(
        {"Local commands", "error", summary + "; sandbox: required refuses every command"});
  } else {
    checks.push_back({"Local commands", "warning", summary});
  }
#else
  (void)checks;
#endif
}

}  // namespace

core::Status runDoctor(const Invocation& inv) {
  // Shown before the checks run, so it is there while the network is asked.
  if (!inv.options.json) WriteNow(inv.io.out, "VEXlar AI CLI Doctor\n====================\n\n");

  std::vector<checkResult> checks;
  checks.push_back({"Version", "ok", std::string(core::kVersion) + " (" + core::kCommit + ")"});
  checks.push_back({"Platform", "ok", std::string(core::TargetOS()) + "/" + core::TargetArch()});
  AddConfigChecks(checks);
  AddLoginChecks(checks, inv);
  AddToolChecks(checks);
  AddSandboxCheck(checks);

  // Messages can quote the service's answers; the output layer neutralises
  // them on a terminal.
  WriteNow(inv.io.out, inv.options.json ? FormatReportJson(checks) : FormatReport(checks));

  CheckCounts counts = CountChecks(checks);
  if (counts.errors > 0) return core::Fail(std::to_string(counts.errors) + " error(s) found");
  return {};
}

}  // namespace dozurazi::cli
