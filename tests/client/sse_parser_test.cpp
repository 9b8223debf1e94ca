#include "client/sse_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dozurazi::client {
namespace {

struct Dispatched {
  std::string kind;
  std::string data;
  bool operator==(const Dispatched&) const = default;
  friend void PrintTo(const Dispatched& d, std::ostream* os) { *os << d.kind << "|" << d.data; }
};

// Each piece goes through one reused buffer that is scribbled over after
// every Feed, as the reader reuses its chunk: nothing kept may point into it.
std::vector<Dispatched> FeedInPieces(const std::string& stream, size_t piece) {
  SseParser parser;
  std::vector<Dispatched> out;
  std::string buffer;
  for (size_t i = 0; i < stream.size(); i += piece) {
    buffer.assign(stream, i, piece);
    parser.Feed(buffer, [&](std::string_view k, std::string_view d) {
      out.push_back({std::string(k), std::string(d)});
      return true;
    });
    buffer.assign(buffer.size(), '#');
  }
  return out;
}

struct Case {
  const char* name;
  std::string stream;
  std::vector<Dispatched> want;
};

TEST(SseParser, LineAndDispatchRulesHoldForEveryChunking) {
  const std::string long_text(10000, 'x');
  const std::vector<Case> cases = {
      {"one event",
       "event: token\ndata: {\"content\":\"Hi\"}\n\n",
       {{"token", " {\"content\":\"Hi\"}"}}},
      {"data lines joined without separator",
       "event: token\ndata: {\"a\":\ndata: 1}\n\n",
       {{"token", " {\"a\": 1}"}}},
      {"data without event is not delivered", "data: {}\n\n", {}},
      {"event without data is not delivered", "event: token\n\n", {}},
      {"CR LF reads like LF", "event: token\r\ndata: {}\r\n\r\n", {{"token", " {}"}}},
      {"every trailing CR is removed", "event:done \r\r\ndata:{}\r\r\n\r\n", {{"done", "{}"}}},
      {"kind is trimmed, data is not", "event:\t token  \ndata:  x \n\n", {{"token", "  x "}}},
      {"later event line replaces the kind", "event: a\nevent: b\ndata: {}\n\n", {{"b", " {}"}}},
      {"comments and other fields are ignored",
       ": hi\nid: 7\nevent: t\nretry: 5\ndata: {}\n\n",
       {{"t", " {}"}}},
      {"prefix only at line start", " event: t\ndata: {}\n\n", {}},
      {"empty line clears the pending event", "event: a\n\ndata: {}\n\n", {}},
      {"lines of any length",
       "event: token\ndata: " + long_text + "\n\n",
       {{"token", " " + long_text}}},
      {"stream ending without the empty line loses the event", "event: token\ndata: {}\n", {}},
      {"two events in order",
       "event: a\ndata: 1\n\nevent: b\ndata: 2\n\n",
       {{"a", " 1"}, {"b", " 2"}}},
  };
  for (const auto& c : cases) {
    for (size_t piece :
         {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{4096}, c.stream.size()}) {
      EXPECT_EQ(FeedInPieces(c.stream, piece), c.want) << c.name << " in pieces of " << piece;
    }
  }
}

TEST(SseParser, PendingEventOutlivesTheBytesItCameFrom) {
  SseParser parser;
  std::string buffer = "event: token\ndata: {\"a\":\n";
  parser.Feed(buffer, [](auto, auto) { return true; });
  buffer.assign(buffer.size(), '#');
  EXPECT_EQ(parser.PendingKind(), "token");
  EXPECT_EQ(parser.PendingData(), " {\"a\":");
}

// A line or an event's data past its limit stops the parser with a failure;
// what came before is still delivered, and what is exactly at a limit passes.
TEST(SseParser, OverLongLinesAndEventsFailForEveryChunking) {
  const SseLimits limits{.line_bytes = 20, .event_bytes = 10};
  const std::string at_limits = "event: ok\ndata:1234567890\n\n";  // 10 bytes of data
  struct LimitCase {
    const char* name;
    std::string stream;
    std::string want_failure;
  } cases[] = {
      {"all within", at_limits + "event: b\ndata:" + std::string(10, 'y') + "\n", ""},
      {"a line one byte too long", at_limits + "data:" + std::string(16, 'x') + "\n",
       "line longer than 20 bytes"},
      {"a line without end", at_limits + "data:" + std::string(500, 'x'),
       "line longer than 20 bytes"},
      {"data lines past the event limit", at_limits + "event: b\ndata:123456\ndata:78901\n\n",
       "event data longer than 10 bytes"},
      {"endless data lines",
       at_limits + "event: b\n" +
           [] {
             std::string lines;
             for (int i = 0; i < 50; ++i) lines += "data:12\n";
             return lines;
           }(),
       "event data longer than 10 bytes"},
  };
  for (const LimitCase& c : cases) {
    for (size_t piece : {size_t{1}, size_t{3}, c.stream.size()}) {
      SCOPED_TRACE(std::string(c.name) + " in pieces of " + std::to_string(piece));
      SseParser parser(limits);
      std::vector<Dispatched> got;
      bool go_on = true;
      for (size_t i = 0; i < c.stream.size() && go_on; i += piece) {
        go_on = parser.Feed(c.stream.substr(i, piece), [&](std::string_view k, std::string_view d) {
          got.push_back({std::string(k), std::string(d)});
          return true;
        });
      }
      EXPECT_EQ(got, (std::vector<Dispatched>{{"ok", "1234567890"}}));
      EXPECT_EQ(go_on, c.want_failure.empty());
      EXPECT_EQ(parser.Failure(), c.want_failure);
    }
  }
}

TEST(SseParser, SinkReturningFalseStopsAtOnce) {
  SseParser parser;
  int calls = 0;
  bool go_on = parser.Feed("event: a\ndata: 1\n\nevent: b\ndata: 2\n\n", [&](auto, auto) {
    ++calls;
    return false;
  });
  EXPECT_FALSE(go_on);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace dozurazi::client
