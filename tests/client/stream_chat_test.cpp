#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "service_fixture.h"

namespace dozurazi::client {
namespace {

using testing::EventStep;
using testing::ServiceTest;
using testing::Step;
using Kind = StreamItem::Kind;
using StepKind = mock::StreamStep::Kind;
using Clock = std::chrono::steady_clock;
const core::Context kBackground = core::Context::Background();

mock::Scenario Chat(std::vector<mock::StreamStep> steps) {
  mock::Scenario s;
  mock::ChatScript chat;
  chat.steps = std::move(steps);
  s.chats.push_back(std::move(chat));
  return s;
}

// Every item up to the end, as "kind" for events and "!message" for errors.
std::vector<std::string> Collect(EventStream& stream, const core::Context& ctx = kBackground) {
  std::vector<std::string> out;
  for (;;) {
    StreamItem item = stream.Next(ctx);
    if (item.kind == Kind::kEnd) return out;
    out.push_back(item.kind == Kind::kEvent ? item.event.Type : "!" + item.error.message());
  }
}

class StreamChatTest : public ServiceTest {};

TEST_F(StreamChatTest, DeliversATurnInOrderAndSendsTheRequestAsSpecified) {
  Serve(Chat({EventStep("connected", R"({"thread_id":"T1"})"),
              EventStep("token", R"({"content":"Hi","accumulated":"Hi"})"),
              Step(StepKind::kDelay, 20), EventStep("token", R"({"content":" there"})"),
              EventStep("done", "{}")}));
  ChatRequest request{
      .Message = "hello", .ThreadID = "T0", .LocalToolContext = R"({"os":"linux"})"};
  auto stream = MakeClient("tok").StreamChat(kBackground, request);
  ASSERT_TRUE(stream) << stream.error().message();

  StreamItem first = (*stream)->Next(kBackground);
  ASSERT_EQ(first.kind, Kind::kEvent);
  EXPECT_EQ(first.event.ConnectedData()->ThreadID, "T1");
  StreamItem token = (*stream)->Next(kBackground);
  EXPECT_EQ(token.event.TokenData()->Content, "Hi");
  EXPECT_EQ(Collect(**stream), (std::vector<std::string>{"token", "done"}));

  auto sent = OnlyRequest();
  EXPECT_EQ(sent.method, "POST");
  EXPECT_EQ(sent.path, "/cli/chat");
  EXPECT_EQ(sent.Header("Authorization"), "Bearer tok");
  EXPECT_EQ(sent.Header("Content-Type"), "application/json");
  EXPECT_EQ(sent.Header("Accept"), "text/event-stream");
  EXPECT_EQ(sent.Header("Cache-Control"), "no-cache");
  EXPECT_EQ(
      sent.body,
      R"({"message":"hello","thread_id":"T0","cli_mode":true,"local_tool_context":{"os":"linux"}})");
}

TEST_F(StreamChatTest, NonOkAnswerGivesNoStream) {
  mock::Scenario s;
  mock::ChatScript refused;
  refused.status = 429;
  refused.body = "slow down";
  s.chats.push_back(refused);
  Serve(s);
  auto stream = MakeClient().StreamChat(kBackground, {.Message = "q"});
  ASSERT_FALSE(stream);
  EXPECT_EQ(stream.error().message(), "unexpected status 429: slow down");
}

TEST_F(StreamChatTest, FaultsInTheBody) {
  struct Case {
    const char* name;
    std::vector<mock::StreamStep> steps;
    std::vector<std::string> want;
  };
  std::vector<Case> cases = {
      {"malformed data costs one event",
       {EventStep("token", "{not json"), EventStep("token", R"({"content":"a"})"),
        EventStep("done", "{}")},
       {"!parsing event data: ", "token", "done"}},
      {"partial last line ends quietly",
       {EventStep("token", R"({"content":"a"})"),
        Step(StepKind::kRaw, 0, "event: token\ndata: {\"con")},
       {"token"}},
  };
  for (auto& c : cases) {
    Serve(Chat(c.steps));
    auto stream = MakeClient().StreamChat(kBackground, {.Message = "q"});
    ASSERT_TRUE(stream) << c.name;
    auto got = Collect(**stream);
    ASSERT_EQ(got.size(), c.want.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(got[i].starts_with(c.want[i])) << c.name << ": " << got[i];
  }
}

TEST_F(StreamChatTest, DroppedConnectionIsAReadFailure) {
  if (!testing::CutChunkedBodyIsReported()) {
    GTEST_SKIP() << "Wine's WinHTTP takes a chunked body cut short for a complete one";
  }
  Serve(Chat({EventStep("token", R"({"content":"a"})"), Step(StepKind::kDrop)}));
  auto stream = MakeClient().StreamChat(kBackground, {.Message = "q"});
  ASSERT_TRUE(stream);
  auto got = Collect(**stream);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "token");
  EXPECT_TRUE(got[1].starts_with("!reading SSE stream: ")) << got[1];
}

TEST_F(StreamChatTest, CancellingMidStreamEndsTheTurnAtOnce) {
  Serve(Chat({EventStep("token", R"({"content":"a"})"), Step(StepKind::kStall)}));
  auto [ctx, cancel] = core::WithCancel(kBackground);
  auto stream = MakeClient().StreamChat(ctx, {.Message = "q"});
  ASSERT_TRUE(stream);
  EXPECT_EQ((*stream)->Next(kBackground).event.Type, "token");
  auto start = Clock::now();
  cancel();
  StreamItem item = (*stream)->Next(kBackground);
  auto took = Clock::now() - start;
  ASSERT_EQ(item.kind, Kind::kError);
  EXPECT_TRUE(item.error.IsCanceled()) << item.error.message();
  EXPECT_TRUE(item.error.message().starts_with("reading SSE stream: ")) << item.error.message();
  EXPECT_EQ((*stream)->Next(kBackground).kind, Kind::kEnd);
  EXPECT_LT(took, std::chrono::milliseconds(600));  // woken, not left to curl's one-second wait
}

TEST_F(StreamChatTest, StallPastTheTurnDeadline) {
  Serve(Chat({EventStep("token", R"({"content":"a"})"), Step(StepKind::kStall)}));
  auto [ctx, cancel] = core::WithTimeout(kBackground, std::chrono::milliseconds(150));
  auto stream = MakeClient().StreamChat(ctx, {.Message = "q"});
  ASSERT_TRUE(stream);
  auto got = Collect(**stream);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].substr(0, 20), "!reading SSE stream:");
  EXPECT_TRUE(got[1].ends_with("context deadline exceeded")) << got[1];
}

TEST_F(StreamChatTest, HeadersThatNeverComeEndWithTheContext) {
  mock::Scenario s;
  mock::ChatScript silent;
  silent.headers_never = true;
  s.chats.push_back(silent);
  Serve(s);
  auto [ctx, cancel] = core::WithTimeout(kBackground, std::chrono::milliseconds(100));
  auto stream = MakeClient().StreamChat(ctx, {.Message = "q"});
  ASSERT_FALSE(stream);
  EXPECT_TRUE(stream.error().IsDeadlineExceeded());
  EXPECT_TRUE(stream.error().message().starts_with("sending request: "))
      << stream.error().message();
}

TEST_F(StreamChatTest, StreamWaitsForTheToolResultPostedWhileItIsOpen) {
  Serve(Chat({EventStep("execute_local_tool",
                        R"({"tool_call_id":"c1","command":"ls","tool_type":"bash"})"),
              Step(StepKind::kWaitToolResult, 5000, "c1"),
              EventStep("response", R"({"content":"ok"})"), EventStep("done", "{}")}));
  Client client = MakeClient();
  auto stream = client.StreamChat(kBackground, {.Message = "q"});
  ASSERT_TRUE(stream);
  StreamItem ask = (*stream)->Next(kBackground);
  auto tool = ask.event.ExecuteLocalToolData();
  ASSERT_TRUE(tool);
  ASSERT_TRUE(
      client.SubmitToolResult(kBackground, NewToolResultRequest(tool->ToolCallID, "a b", 0, "")));
  EXPECT_EQ(Collect(**stream), (std::vector<std::string>{"response", "done"}));
  auto requests = mock_->Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(requests[1].body)["tool_call_id"], "c1");
}

TEST_F(StreamChatTest, DroppingAStreamNobodyReadsReleasesTheReader) {
  std::vector<mock::StreamStep> many;
  for (int i = 0; i < 300; ++i) many.push_back(EventStep("token", R"({"content":"x"})"));
  many.push_back(Step(StepKind::kStall));
  Serve(Chat(many));
  auto opened = MakeClient().StreamChat(kBackground, {.Message = "q"});
  ASSERT_TRUE(opened);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let the reader fill the queue
  // Dropped on a thread of its own that owns it, so a reader that stays
  // blocked on the full queue fails this test instead of hanging it.
  auto stream = std::make_shared<std::unique_ptr<EventStream>>(std::move(*opened));
  auto released = std::make_shared<std::promise<void>>();
  std::future<void> done = released->get_future();
  std::thread dropper([stream, released] {
    stream->reset();  // joins the reader
    released->set_value();
  });
  const bool in_time = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (in_time) {
    dropper.join();
  } else {
    dropper.detach();
  }
  EXPECT_TRUE(in_time) << "the reader was still blocked 5 s after the stream was dropped";
}

// A service that sends its headers and some events, then nothing while the
// connection stays open: the turn ends after the idle limit, with what came
// before it kept.
TEST_F(StreamChatTest, AStalledStreamEndsAfterTheIdleLimit) {
  Serve(Chat({EventStep("connected", R"({"thread_id":"T1"})"),
              EventStep("token", R"({"content":"Hi"})"), Step(StepKind::kStall)}));
  ClientOptions options;
  options.stream_idle_limit = std::chrono::milliseconds(300);
  Client client = NewClient(mock_->BaseURL(), "tok", options);
  auto stream = client.StreamChat(kBackground, {.Message = "q"});
  ASSERT_TRUE(stream) << stream.error().message();
  EXPECT_EQ(Collect(**stream),
            (std::vector<std::string>{"connected", "token",
                                      "!the service stopped sending (no data for 1 s)"}));
}

// The limit is on silence, not on the length of the turn: a slow reply whose
// pauses are each shorter than it goes on to its end.
TEST_F(StreamChatTest, PausesShorterThanTheIdleLimitDoNotEndTheTurn) {
  std::vector<mock::StreamStep> steps;
  for (int i = 0; i < 6; ++i) {
    steps.push_back(EventStep("token", R"({"content":"x"})"));
    steps.push_back(Step(StepKind::kDelay, 150));
  }
  steps.push_back(EventStep("done", "{}"));
  Serve(Chat(steps));
  ClientOptions options;
  options.stream_idle_limit = std::chrono::milliseconds(400);
  Client client = NewClient(mock_->BaseURL(), "tok", options);
  auto stream = client.StreamChat(kBackground, {.Message = "q"});
  ASSERT_TRUE(stream) << stream.error().message();
  std::vector<std::string> items = Collect(**stream);
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.size(), 7u);
  EXPECT_EQ(items.back(), "done");
}

}  // namespace
}  // namespace dozurazi::client
