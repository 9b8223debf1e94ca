#include "tui/runtime/command.h"

namespace dozurazi::tui {

using detail::CmdNode;

Cmd Cmd::FromFn(Fn fn) {
  if (!fn) return {};
  auto node = std::make_shared<CmdNode>();
  node->kind = CmdNode::Kind::kRun;
  node->fn = std::move(fn);
  return FromNode(std::move(node));
}

Cmd Subscribe(Cmd::Fn next) {
  if (!next) return {};
  auto node = std::make_shared<CmdNode>();
  node->kind = CmdNode::Kind::kSubscribe;
  node->fn = std::move(next);
  return Cmd::FromNode(std::move(node));
}

Cmd Batch(std::vector<Cmd> cmds) {
  std::vector<Cmd> kept;
  for (auto& cmd : cmds) {
    if (cmd) kept.push_back(std::move(cmd));
  }
  if (kept.empty()) return {};
  if (kept.size() == 1) return kept.front();
  auto node = std::make_shared<CmdNode>();
  node->kind = CmdNode::Kind::kBatch;
  node->batch = std::move(kept);
  return Cmd::FromNode(std::move(node));
}

Cmd Tick(Clock::duration delay, TickFn fn) {
  auto node = std::make_shared<CmdNode>();
  node->kind = CmdNode::Kind::kTick;
  node->delay = delay;
  node->tick = std::move(fn);
  return Cmd::FromNode(std::move(node));
}

Cmd Quit() {
  auto node = std::make_shared<CmdNode>();
  node->kind = CmdNode::Kind::kQuit;
  return Cmd::FromNode(std::move(node));
}

}  // namespace dozurazi::tui
