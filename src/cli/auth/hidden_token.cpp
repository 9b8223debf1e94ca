#include "cli/auth/hidden_token.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "cli/cmdline/output.h"
#include "executor/secret_scrub.h"

namespace dozurazi::cli {

void HideTokenInOutput(std::string token) {
  static std::mutex mu;
  static std::vector<std::string> tokens;
  std::lock_guard lock(mu);
  if (token.empty() || std::find(tokens.begin(), tokens.end(), token) != tokens.end()) return;
  tokens.push_back(std::move(token));
  auto hidden = std::make_shared<const std::vector<std::string>>(tokens);
  SetOutputFilter(
      [hidden](std::string_view text) { return executor::ScrubOwnSecrets(text, *hidden); });
}

}  // namespace dozurazi::cli
