#include "chat/turn/command_record_file.h"
#include "chat/turn/thread_history.h"
#include "cli/chat/command_list.h"
#include "cli/chat/thread_list.h"
#include "cli/cmdline/output.h"
#include "cli/handlers.h"
#include "config/history_setting.h"
#include "core/environment.h"

namespace dozurazi::cli {

namespace {

// `chat history --commands`: the record of local commands.
core::Status ListCommands(const Invocation& inv) {
  auto path = chat::CommandRecordPath(core::ProcessEnvironment());
  if (!path) return core::Fail(path.error());
  auto records = chat::CommandRecordFile(*path).Load();
  if (!records) return core::Fail(core::Wrap("reading the command record", records.error()));
  std::vector<chat::CommandRecord> shown =
      CommandsOfThread(std::move(*records), inv.options.thread);
  if (inv.options.json) {
    for (const auto& record : shown) Write(inv.io.out, chat::EncodeCommandRecord(record));
    return {};
  }
  if (shown.empty()) {
    Write(inv.io.err, !config::ThreadHistoryEnabled()
                          ? "No commands: the setting 'history: false' turns the record off.\n"
                      : inv.options.thread.empty() ? "No local commands yet.\n"
                                                   : "No local commands in this thread.\n");
    return {};
  }
  Write(inv.io.out, RenderCommandList(shown, inv.io.stdout_tty));
  return {};
}

}  // namespace

// `chat history`: the local history of threads, or with --clear none.
core::Status RunChatHistory(const Invocation& inv) {
  if (inv.options.commands) {
    if (inv.options.clear) return core::Fail("--clear forgets threads only; leave out --commands");
    return ListCommands(inv);
  }
  if (!inv.options.thread.empty()) {
    return core::Fail("--thread picks the commands of one thread; add --commands");
  }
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
    Write(inv.io.err, config::ThreadHistoryEnabled() ? "No conversations yet.\n"
                      : config::GlobalSettingsProblem()
                          ? "No conversations: the history is off while the settings file "
                            "cannot be used.\n"
                          : "No conversations: the setting 'history: false' turns the history "
                            "off.\n");
    return {};
  }
  Write(inv.io.out, RenderThreadList(*threads, inv.io.stdout_tty));
  return {};
}

}  // namespace dozurazi::cli
