// How the one-shot turn writes tokens: the bytes of one write per token, in
// fewer writes, and never a token kept back while the turn waits for more.
#include "cli/ask/chat_ask_turn.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "client/event.h"

namespace dozurazi::cli {
namespace {

using client::Event;
using client::EventQueue;
using client::StreamItem;

// A stream whose every write is recorded, so the test sees each write call.
class RecordingOutput {
 public:
  RecordingOutput() {
    cookie_io_functions_t io{};
    io.write = [](void* self, const char* data, size_t size) -> ssize_t {
      static_cast<RecordingOutput*>(self)->Add(std::string(data, size));
      return static_cast<ssize_t>(size);
    };
    file_ = fopencookie(this, "w", io);
    setvbuf(file_, nullptr, _IOFBF, 1 << 20);
  }
  ~RecordingOutput() { std::fclose(file_); }
  std::FILE* file() const { return file_; }

  void Add(std::string write) {
    std::lock_guard lock(mu_);
    writes_.push_back(std::move(write));
    changed_.notify_all();
  }
  std::vector<std::string> Writes() {
    std::lock_guard lock(mu_);
    return writes_;
  }
  std::string All() {
    std::string all;
    for (const auto& w : Writes()) all += w;
    return all;
  }
  // Waits until `text` has been written in all, or a few seconds passed.
  bool WaitFor(const std::string& text) {
    std::unique_lock lock(mu_);
    return changed_.wait_for(lock, std::chrono::seconds(5), [&] {
      std::string all;
      for (const auto& w : writes_) all += w;
      return all == text;
    });
  }

 private:
  std::FILE* file_ = nullptr;
  std::mutex mu_;
  std::condition_variable changed_;
  std::vector<std::string> writes_;
};

Event Make(const std::string& kind, nlohmann::json data) {
  auto decoded = client::DecodeEventData(data.dump());
  return Event{kind, std::move(*decoded)};
}
Event Token(const std::string& text) {
  return Make("token", {{"content", text}});
}

class AskTurnWritesTest : public ::testing::Test {
 protected:
  AskTurnWritesTest()
      : client_(client::NewClient("http://127.0.0.1:9", "vxl_test")),
        executor_(executor::NewExecutor(std::chrono::seconds(5))),
        queue_(std::make_shared<EventQueue>()),
        stream_(queue_, core::CancelFunc(), std::thread()) {}

  core::Status Run() {
    AskOutput output{out_.file(), err_.file(), false, false, render::ColorProfile::kNone};
    AskTurn turn(client_, executor_, output, core::Context::Background());
    return turn.Run(stream_);
  }
  void Push(Event e) { ASSERT_TRUE(queue_->PushEvent(core::Context::Background(), std::move(e))); }

  client::Client client_;
  executor::Executor executor_;
  std::shared_ptr<EventQueue> queue_;
  client::EventStream stream_;
  RecordingOutput out_;
  RecordingOutput err_;
};

TEST_F(AskTurnWritesTest, WaitingTokensGoOutTogetherUpToAnotherKindOfEvent) {
  std::string expected;
  for (int i = 0; i < 60; ++i) {
    Push(Token("t" + std::to_string(i) + " "));
    expected += "t" + std::to_string(i) + " ";
  }
  Push(Make("tool_start", {{"tool", "search"}}));
  Push(Token("after"));
  Push(Make("done", nlohmann::json::object()));
  queue_->Close();
  ASSERT_TRUE(Run());
  // The tokens before the notice in one write, the one after it in another,
  // then the closing line end.
  EXPECT_EQ(out_.Writes(), (std::vector<std::string>{expected, "after", "\n"}));
  EXPECT_EQ(err_.All(), "\n[Server running search...]\n");
}

TEST_F(AskTurnWritesTest, ATokenIsWrittenBeforeTheTurnWaitsForTheNext) {
  std::thread turn([this] { EXPECT_TRUE(Run()); });
  Push(Token("first"));
  EXPECT_TRUE(out_.WaitFor("first"));
  Push(Token(" second"));
  EXPECT_TRUE(out_.WaitFor("first second"));
  Push(Make("done", nlohmann::json::object()));
  turn.join();
  EXPECT_EQ(out_.All(), "first second\n");
}

TEST_F(AskTurnWritesTest, AStreamWithoutDoneRepeatsEveryToken) {
  // More than one write's worth, so the reply spans several gathered writes.
  const std::string piece(1000, 'x');
  for (int i = 0; i < 99; ++i) Push(Token(piece));
  queue_->Close();
  ASSERT_TRUE(Run());
  std::string reply;
  for (int i = 0; i < 99; ++i) reply += piece;
  EXPECT_EQ(out_.All(), reply + reply + "\n");
  EXPECT_GT(out_.Writes().size(), 2u);  // the size cap splits the gathered tokens
}

}  // namespace
}  // namespace dozurazi::cli
