#pragma once

// Drives the chat's Update without the terminal runtime: background commands
// run on the test's thread, one after another, and their messages go back
// into Update, so a whole turn against the mock service plays out in order.

#include <deque>
#include <string>
#include <vector>

#include "chat/screen/model/model.h"
#include "chat/screen/update.h"
#include "tui/runtime/command.h"
#include "tui/runtime/keys.h"

namespace dozurazi::chat::testing {

struct CmdParts {
  // Background commands and subscriptions (a subscription's function is
  // called again until it returns nothing).
  std::vector<tui::Cmd::Fn> runs;
  std::vector<bool> subscribed;
  int ticks = 0;
  bool quit = false;
};

inline void Collect(const tui::Cmd& cmd, CmdParts& parts) {
  const tui::detail::CmdNode* node = cmd.node();
  if (node == nullptr) return;
  using Kind = tui::detail::CmdNode::Kind;
  switch (node->kind) {
    case Kind::kRun:
    case Kind::kSubscribe:
      parts.runs.push_back(node->fn);
      parts.subscribed.push_back(node->kind == Kind::kSubscribe);
      break;
    case Kind::kBatch:
      for (const tui::Cmd& part : node->batch) Collect(part, parts);
      break;
    case Kind::kTick:
      ++parts.ticks;
      break;
    case Kind::kQuit:
      parts.quit = true;
      break;
  }
}

inline CmdParts Parts(const tui::Cmd& cmd) {
  CmdParts parts;
  Collect(cmd, parts);
  return parts;
}

// Runs every background command that `cmd` starts, and those that the
// resulting updates start, until none is left; a subscription goes on after
// each of its messages was handled. Timers are not fired.
inline void Pump(Model& m, const tui::Cmd& cmd, int limit = 200) {
  struct Job {
    tui::Cmd::Fn fn;
    bool repeat;
  };
  std::deque<Job> pending;
  auto add = [&](const tui::Cmd& from) {
    CmdParts parts = Parts(from);
    for (size_t i = 0; i < parts.runs.size(); ++i)
      pending.push_back({parts.runs[i], parts.subscribed[i]});
  };
  add(cmd);
  while (!pending.empty() && limit-- > 0) {
    Job job = std::move(pending.front());
    pending.pop_front();
    tui::Msg msg = job.fn();
    if (msg.empty()) continue;
    add(Update(m, msg));
    if (job.repeat) pending.push_back(std::move(job));
  }
}

inline tui::Key KeyNamed(tui::KeyType type, bool alt = false) {
  tui::Key key;
  key.type = type;
  key.alt = alt;
  return key;
}
inline tui::Key Rune(std::string text) {
  tui::Key key;
  key.runes = std::move(text);
  return key;
}
inline tui::Key Ctrl(std::string letter) {
  tui::Key key;
  key.type = tui::KeyType::kCtrl;
  key.runes = std::move(letter);
  return key;
}

inline tui::Cmd Press(Model& m, const tui::Key& key) {
  return Update(m, tui::Msg(key));
}

}  // namespace dozurazi::chat::testing
