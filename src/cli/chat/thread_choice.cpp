#include "cli/chat/thread_choice.h"

#include "chat/turn/thread_history.h"
#include "config/history_setting.h"
#include "config/settings.h"
#include "core/environment.h"

namespace dozurazi::cli {
namespace {

// A one-shot ask needs no account, so a thread may be recorded without one;
// --continue looks for the same empty account then.
std::string EffectiveAccountOrNone(const Invocation& inv) {
  auto account = config::GetEffectiveAccountUUID(inv.options.account_uuid);
  return account ? *account : std::string();
}

}  // namespace

core::Result<std::string> ChooseThread(const Invocation& inv, std::string_view endpoint) {
  if (!inv.options.continue_thread) return inv.options.thread;
  if (!inv.options.thread.empty()) {
    return core::Fail("--continue and --thread cannot be used together");
  }
  if (!config::ThreadHistoryEnabled()) {
    return core::Fail(
        "--continue needs the thread history, which the setting 'history: false' turns off");
  }
  std::string account = EffectiveAccountOrNone(inv);
  auto path = chat::ThreadHistoryPath(core::ProcessEnvironment());
  if (!path) return core::Fail(path.error());
  auto latest = chat::ThreadHistory(*path).Latest(endpoint, account);
  if (!latest) return core::Fail(core::Wrap("reading the thread history", latest.error()));
  if (!*latest) {
    return core::Fail("no earlier conversation to continue for " + std::string(endpoint) +
                      (account.empty() ? std::string() : " and account " + account));
  }
  return (*latest)->thread_id;
}

chat::ThreadRecorder RecorderFor(const Invocation& inv, std::string endpoint) {
  return chat::ThreadRecorder::ForProcess(std::move(endpoint), EffectiveAccountOrNone(inv));
}

}  // namespace dozurazi::cli
