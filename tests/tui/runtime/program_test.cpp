#include "tui/runtime/program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace dozurazi::tui {
namespace {

using namespace std::chrono_literals;

// A model made of lambdas that records the messages it saw by name.
class ScriptModel : public ProgramModel {
 public:
  std::function<Cmd()> init = [] { return Cmd(); };
  std::function<Cmd(const Msg&)> update = [](const Msg&) { return Cmd(); };
  std::vector<std::string> seen;
  std::string text;
  int views = 0;

  Cmd Init() override { return init(); }
  Cmd Update(const Msg& msg) override {
    if (auto* key = msg.As<KeyMsg>()) {
      seen.push_back(key->String());
      if (key->String() == "ctrl+c") return Quit();
      if (key->type == KeyType::kRunes) text += key->runes;
    } else if (auto* size = msg.As<WindowSizeMsg>()) {
      seen.push_back("size " + std::to_string(size->width) + "x" + std::to_string(size->height));
    } else if (auto* s = msg.As<std::string>()) {
      seen.push_back(*s);
    }
    return update(msg);
  }
  std::string View() override {
    ++views;
    return "typed: " + text;
  }
};

struct Pipe {
  Pipe() { EXPECT_EQ(pipe(fds), 0); }
  ~Pipe() {
    CloseWrite();
    close(fds[0]);
  }
  void Write(std::string_view s) {
    EXPECT_EQ(write(fds[1], s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  void CloseWrite() {
    if (fds[1] >= 0) close(fds[1]);
    fds[1] = -1;
  }
  int fds[2];
};

ProgramOptions TestOptions(int input_fd, Output& out) {
  ProgramOptions options;
  options.input_fd = input_fd;
  options.output = &out;
  options.handle_signals = false;
  options.default_width = 30;
  options.default_height = 4;
  options.frame_interval = 1ms;
  options.esc_timeout = 5ms;
  return options;
}

TEST(ProgramTest, KeysFromInputReachTheModelAndTheScreen) {
  Pipe input;
  StringOutput out;
  ScriptModel model;
  input.Write("hi\x1b");  // the lone Esc is delivered after the short wait
  model.update = [&](const Msg& msg) {
    if (auto* key = msg.As<KeyMsg>(); key && key->String() == "esc") input.Write("\x03");
    return Cmd();
  };
  Program program(model, TestOptions(input.fds[0], out));
  ASSERT_TRUE(program.Run());
  EXPECT_EQ(model.seen, (std::vector<std::string>{"size 30x4", "h", "i", "esc", "ctrl+c"}));
  EXPECT_NE(out.data().find("typed: hi"), std::string::npos);
}

TEST(ProgramTest, AnEscWhoseSequenceFollowsInALaterReadIsStillTheSequence) {
  Pipe input;
  StringOutput out;
  ScriptModel model;
  ProgramOptions options = TestOptions(input.fds[0], out);
  options.esc_timeout = 2s;
  input.Write("\x1b");
  std::thread rest([&] {
    std::this_thread::sleep_for(30ms);
    input.Write("[A\x03");
  });
  Program program(model, options);
  ASSERT_TRUE(program.Run());
  rest.join();
  EXPECT_EQ(model.seen, (std::vector<std::string>{"size 30x4", "up", "ctrl+c"}));
}

TEST(ProgramTest, AKeyIsAnsweredWithAFrameAtOnce) {
  Pipe input;
  StringOutput out;
  ScriptModel model;
  ProgramOptions options = TestOptions(input.fds[0], out);
  options.frame_interval = std::chrono::hours(1);
  std::vector<int> views_at;
  model.update = [&](const Msg& msg) -> Cmd {
    auto* key = msg.As<KeyMsg>();
    if (!key) return {};
    views_at.push_back(model.views);
    if (key->runes == "a") input.Write("b");
    if (key->runes == "b") input.Write("\x03");
    return {};
  };
  input.Write("a");
  Program program(model, options);
  ASSERT_TRUE(program.Run());
  // The first frame, then one after "a" before "b" came, though the frame
  // interval is an hour.
  EXPECT_EQ(views_at, (std::vector<int>{1, 2}));
  EXPECT_NE(out.data().find("typed: ab"), std::string::npos);
}

TEST(ProgramTest, CommandsBatchesAndTimersEachDeliverTheirMessage) {
  StringOutput out;
  ScriptModel model;
  model.init = [] {
    return Batch({
        Cmd([] { return Msg(std::string("from command")); }),
        Tick(30ms, [](Clock::time_point) { return Msg(std::string("slow timer")); }),
        Tick(1ms, [](Clock::time_point) { return Msg(std::string("fast timer")); }),
        Cmd([] { return Msg(); }),  // fire-and-forget: nothing is delivered
    });
  };
  model.update = [&](const Msg& msg) {
    auto* s = msg.As<std::string>();
    return s && *s == "slow timer" ? Quit() : Cmd();
  };
  Program program(model, TestOptions(-1, out));
  ASSERT_TRUE(program.Run());
  ASSERT_EQ(model.seen.size(), 4u);
  EXPECT_EQ(model.seen[0], "size 30x4");
  // The command runs on its own thread, so only the timers' order is fixed.
  std::vector<std::string> rest(model.seen.begin() + 1, model.seen.end());
  EXPECT_EQ(rest.back(), "slow timer");
  EXPECT_NE(std::find(rest.begin(), rest.end(), "from command"), rest.end());
  EXPECT_LT(std::find(rest.begin(), rest.end(), "fast timer"), rest.end() - 1);
}

TEST(ProgramTest, QuitsWhileACommandOrASubscriptionBlocksForever) {
  for (bool subscribe : {false, true}) {
    StringOutput out;
    ScriptModel model;
    auto never = std::make_shared<std::promise<void>>();
    auto blocks = [never] {
      never->get_future().wait();  // a stream that never ends
      return Msg();
    };
    model.init = [&] {
      return Batch({subscribe ? Subscribe(blocks) : Cmd(blocks),
                    Tick(1ms, [](Clock::time_point) { return Msg(std::string("go")); })});
    };
    model.update = [](const Msg& msg) { return msg.Is<std::string>() ? Quit() : Cmd(); };
    Program program(model, TestOptions(-1, out));
    EXPECT_TRUE(program.Run()) << "subscribe " << subscribe;
  }
}

// A source of numbered messages, counting how many it was asked for.
struct Counter {
  std::atomic<int> made{0};
  std::mutex mu;
  std::set<std::thread::id> threads;
  Cmd::Fn Source(int limit) {
    return [this, limit]() -> Msg {
      {
        std::lock_guard lock(mu);
        threads.insert(std::this_thread::get_id());
      }
      int n = made.fetch_add(1);
      return n < limit ? Msg(n) : Msg();
    };
  }
};

TEST(ProgramTest, ASubscriptionDeliversInOrderFromOneThreadWithoutRunningAhead) {
  StringOutput out;
  ScriptModel model;
  Counter counter;
  constexpr int kCount = 5000;
  int handled = 0;
  int most_ahead = 0;
  bool in_order = true;
  model.init = [&] { return Subscribe(counter.Source(kCount)); };
  model.update = [&](const Msg& msg) -> Cmd {
    const int* n = msg.As<int>();
    if (!n) return {};
    in_order = in_order && *n == handled;
    ++handled;
    // Slower than the source, so an unbounded one would run far ahead.
    if (handled % 100 == 0) std::this_thread::sleep_for(1ms);
    most_ahead = std::max(most_ahead, counter.made.load() - handled);
    return handled == kCount ? Quit() : Cmd();
  };
  Program program(model, TestOptions(-1, out));
  ASSERT_TRUE(program.Run());
  EXPECT_EQ(handled, kCount);
  EXPECT_TRUE(in_order);
  EXPECT_EQ(counter.threads.size(), 1u);
  EXPECT_LT(most_ahead, 100);
}

TEST(ProgramTest, ASubscriptionIsNotAskedForMoreOnceTheProgramEnded) {
  StringOutput out;
  ScriptModel model;
  Counter counter;
  model.init = [&] { return Subscribe(counter.Source(1 << 30)); };
  model.update = [&](const Msg& msg) {
    return msg.Is<int>() && *msg.As<int>() == 10 ? Quit() : Cmd();
  };
  Program program(model, TestOptions(-1, out));
  ASSERT_TRUE(program.Run());
  std::this_thread::sleep_for(20ms);
  int after_run = counter.made.load();
  std::this_thread::sleep_for(20ms);
  EXPECT_EQ(counter.made.load(), after_run);
  EXPECT_LT(after_run, 100);
}

TEST(ProgramTest, ManyCommandsShareAFewThreads) {
  StringOutput out;
  ScriptModel model;
  constexpr int kCommands = 200;
  std::mutex mu;
  std::set<std::thread::id> threads;
  int results = 0;
  model.init = [&] {
    std::vector<Cmd> cmds;
    for (int i = 0; i < kCommands; ++i) {
      cmds.push_back(Cmd([&] {
        std::lock_guard lock(mu);
        threads.insert(std::this_thread::get_id());
        return Msg(1);
      }));
    }
    return Batch(std::move(cmds));
  };
  model.update = [&](const Msg& msg) {
    return msg.Is<int>() && ++results == kCommands ? Quit() : Cmd();
  };
  Program program(model, TestOptions(-1, out));
  ASSERT_TRUE(program.Run());
  EXPECT_EQ(results, kCommands);
  std::lock_guard lock(mu);
  EXPECT_LE(threads.size(), 8u);
}

TEST(ProgramTest, CommandsBeyondTheBusyThreadsStillRun) {
  // More commands blocked at once than the pool has threads: each must still
  // run once another finishes, and none is lost.
  StringOutput out;
  ScriptModel model;
  constexpr int kBlocked = 12;
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  int results = 0;
  model.init = [&] {
    std::vector<Cmd> cmds;
    for (int i = 0; i < kBlocked; ++i) {
      cmds.push_back(Cmd([released] {
        released.wait_for(20ms);
        return Msg(1);
      }));
    }
    return Batch(std::move(cmds));
  };
  model.update = [&](const Msg& msg) {
    return msg.Is<int>() && ++results == kBlocked ? Quit() : Cmd();
  };
  Program program(model, TestOptions(-1, out));
  ASSERT_TRUE(program.Run());
  EXPECT_EQ(results, kBlocked);
}

TEST(ProgramTest, SendAndQuitWorkFromOtherThreads) {
  StringOutput out;
  ScriptModel model;
  Program program(model, TestOptions(-1, out));
  program.Send(std::string("before run"));
  std::thread sender([&] {
    program.Send(std::string("from thread"));
    program.Quit();
  });
  ASSERT_TRUE(program.Run());
  sender.join();
  EXPECT_EQ(model.seen, (std::vector<std::string>{"size 30x4", "before run", "from thread"}));
}

TEST(ProgramTest, ExceptionsEndTheRunAsErrors) {
  struct Case {
    std::function<void(ScriptModel&)> arm;
    std::string error;
  };
  const Case cases[] = {
      {[](ScriptModel& m) {
         m.update = [](const Msg&) -> Cmd { throw std::runtime_error("boom"); };
       },
       "terminal program: boom"},
      {[](ScriptModel& m) {
         m.init = [] { return Cmd([]() -> Msg { throw std::runtime_error("bad command"); }); };
       },
       "terminal program: command failed: bad command"},
  };
  for (const Case& c : cases) {
    StringOutput out;
    ScriptModel model;
    c.arm(model);
    Program program(model, TestOptions(-1, out));
    auto status = program.Run();
    ASSERT_FALSE(status);
    EXPECT_EQ(status.error().message(), c.error);
  }
}

TEST(ProgramTest, DrawsAtMostOncePerFrameInterval) {
  StringOutput out;
  ScriptModel model;
  int count = 0;
  model.init = [] { return Cmd([] { return Msg(std::string("tick")); }); };
  model.update = [&](const Msg& msg) -> Cmd {
    if (!msg.Is<std::string>()) return {};
    if (++count == 200) return Quit();
    return Cmd([] { return Msg(std::string("tick")); });
  };
  ProgramOptions options = TestOptions(-1, out);
  options.frame_interval = std::chrono::hours(1);
  Program program(model, options);
  ASSERT_TRUE(program.Run());
  EXPECT_EQ(count, 200);
  EXPECT_EQ(model.views, 2);  // the first frame and the last
}

}  // namespace
}  // namespace dozurazi::tui
