#include "chat/turn/thread_history.h"
#include "cli/chat/thread_list.h"
#include "cli/cmdline/output.h"
#include "cli/handlers.h"
#include "config/history_setting.h"
#include "core/environment.h"

namespace dozurazi::cli {

// `chat history`: the local history of threads, or with --clear none.
core::Status RunChatHistory(const Invocation& inv) {
  auto path = chat::ThreadHistoryPath(core::ProcessEnvironment());
  if (!path) return core::Fail(path.error());
  chat::ThreadHistory history(*path);
  if (inv.options.clear) {
    if (auto cleared = history.Clear(); !cleared) {
      return core::Fail(core::Wrap("clearing the thread history", cleared.error()));
    }
    Write(inv.io.err, "Thread history cleared.\n");
    return {};
  }
  auto threads = history.Load();
  if (!threads) return core::Fail(core::Wrap("reading the thread history", threads.error()));
  if (inv.options.json) {
    for (const auto& thread : *threads) Write(inv.io.out, ThreadJsonLine(thread));
    return {};
  }
  if (threads->empty()) {
    Write(inv.io.err, config::ThreadHistoryEnabled()
                          ? "No conversations yet.\n"
                          : "No conversations: the setting 'history: false' turns the history "
                            "off.\n");
    return {};
  }
  Write(inv.io.out, RenderThreadList(*threads, inv.io.stdout_tty));
  return {};
}

}  // namespace dozurazi::cli
