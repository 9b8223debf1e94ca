#include "client/event_kind.h"

#include <gtest/gtest.h>

#include "client/event.h"

namespace dozurazi::client {
namespace {

TEST(EventKindTest, EveryKnownNameParsesToItsKindAndBack) {
  const struct {
    std::string_view name;
    EventKind kind;
  } cases[] = {
      {"connected", EventKind::kConnected}, {"token", EventKind::kToken},
      {"response", EventKind::kResponse},   {"tool_start", EventKind::kToolStart},
      {"tool_end", EventKind::kToolEnd},    {"execute_local_tool", EventKind::kExecuteLocalTool},
      {"error", EventKind::kError},         {"tool_error", EventKind::kToolError},
      {"done", EventKind::kDone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseEventKind(c.name), c.kind) << c.name;
    EXPECT_EQ(EventKindName(c.kind), c.name) << c.name;
  }
}

TEST(EventKindTest, OtherNamesAreUnknown) {
  // The service's names are matched exactly: no case folding, no trimming.
  for (std::string_view name : {"", "Done", "TOKEN", "done ", " token", "tool-start", "tokens",
                                "execute_local", "heartbeat"}) {
    EXPECT_EQ(ParseEventKind(name), EventKind::kUnknown) << '"' << name << '"';
  }
  EXPECT_EQ(EventKindName(EventKind::kUnknown), "");
}

TEST(EventKindTest, AnEventKeepsItsNameAndKindTogether) {
  Event event{"token", std::nullopt};
  EXPECT_EQ(event.Kind, EventKind::kToken);
  event.SetType("heartbeat");
  EXPECT_EQ(event.Type, "heartbeat");
  EXPECT_EQ(event.Kind, EventKind::kUnknown);
  event.SetType("done");
  EXPECT_EQ(event.Kind, EventKind::kDone);

  Event done(EventKind::kDone);
  EXPECT_EQ(done.Type, "done");
  EXPECT_FALSE(done.Data.has_value());
  EXPECT_EQ(Event().Kind, EventKind::kUnknown);
}

}  // namespace
}  // namespace dozurazi::client
