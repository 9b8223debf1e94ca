#include "client/event.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "client/json_scan.h"

namespace dozurazi::client {
namespace {

Event Make(std::string type, std::string_view data) {
  auto decoded = DecodeEventData(data);
  EXPECT_TRUE(decoded.has_value()) << data;
  return Event{std::move(type), decoded ? std::move(*decoded) : std::nullopt};
}

TEST(EventData, NullGivesAbsentDataAndAccessorsStillMatchTheKind) {
  Event e = Make("token", "null");
  EXPECT_FALSE(e.Data.has_value());
  auto token = e.TokenData();
  ASSERT_TRUE(token);
  EXPECT_EQ(token->Content, "");
}

TEST(EventData, NonObjectsAndBrokenJsonAreErrors) {
  for (std::string_view bad : {"[1,2]", "\"text\"", "42", "", "{\"a\":", "{\"a\":1} x", "nul"}) {
    EXPECT_FALSE(DecodeEventData(bad).has_value()) << bad;
  }
}

TEST(EventData, FastPathAgreesWithTheGeneralParser) {
  // Accepted by the scanner: must equal what nlohmann makes of it.
  for (std::string_view text : {
           R"({"type":"token","content":"x"})",
           R"( { "a" : "b" , "c":true,"d":false,"e":null } )",
           R"({})",
           R"({"esc":"q\"b\\s\/n\nt\tr\rb\bf\f","u":"\u00e9\u20ac\ud83d\ude00"})",
           "{\"utf8\":\"caf\xC3\xA9\"}",
           R"({"dup":"first","dup":"last"})",
           // More members than fit inline, and a repeat after they moved out.
           R"({"a":"1","b":true,"c":null,"d":"4","e":"5","a":"6"})",
       }) {
    auto fast = ScanFlatObject(text);
    ASSERT_TRUE(fast) << text;
    EXPECT_EQ(fast->ToJson(), nlohmann::json::parse(text)) << text;
  }
  // Left to the general parser: numbers, nesting, and anything invalid.
  for (std::string_view text : {R"({"n":1})", R"({"o":{}})", R"({"a":[]})", "{\"c\":\"a\x01\"}",
                                R"({"u":"\ud800"})", R"({"u":"\udc00x"})", R"({"e":"\x"})",
                                "{\"bad\":\"\xC3\"}", R"({"a":"b",})", R"({"a" "b"})", "{'a':1}"}) {
    EXPECT_FALSE(ScanFlatObject(text)) << text;
  }
}

TEST(JsonObject, CopiesAndMovesKeepEveryMemberOnBothSidesOfTheInlineLimit) {
  for (size_t n = 0; n <= 2 * JsonObject::kInlineMembers; ++n) {
    JsonObject original;
    nlohmann::json want = nlohmann::json::object();
    std::vector<std::string> order;
    for (size_t i = 0; i < n; ++i) {
      // Long texts, so a shallow copy or a double free would show.
      std::string key = "key" + std::to_string(i) + std::string(40, 'k');
      std::string value(50, static_cast<char>('a' + i));
      original.Append(key, JsonValue(value));
      want[key] = value;
      order.push_back(key);
    }
    JsonObject copy = original;
    JsonObject assigned;
    assigned.Append("old", JsonValue(true));
    assigned = copy;
    JsonObject moved = std::move(copy);
    JsonObject move_assigned;
    move_assigned.Append("old", JsonValue(false));
    move_assigned = std::move(assigned);
    for (const JsonObject* o : {&original, &moved, &move_assigned}) {
      EXPECT_EQ(o->size(), n);
      EXPECT_EQ(o->ToJson(), want) << n << " members";
      std::vector<std::string> keys;
      for (const auto& [key, value] : *o) keys.push_back(key);
      EXPECT_EQ(keys, order) << n << " members";
    }
    if (n > 0) {
      EXPECT_EQ(*moved.Find("key0" + std::string(40, 'k'))->AsString(), std::string(50, 'a'));
    }
  }
}

TEST(EventData, InvalidUTF8InsideTextsIsRepairedNotRejected) {
  auto decoded = DecodeEventData("{\"content\":\"a\xFF\"}");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*(*decoded)->Find("content")->AsString(), "a\xEF\xBF\xBD");
}

TEST(EventAccessors, KindMismatchGivesNothing) {
  Event e = Make("token", R"({"thread_id":"t","content":"c","message":"m"})");
  EXPECT_FALSE(e.ConnectedData());
  EXPECT_FALSE(e.ResponseData());
  EXPECT_FALSE(e.ExecuteLocalToolData());
  EXPECT_FALSE(e.ToolStartData());
  EXPECT_FALSE(e.ToolEndData());
  EXPECT_FALSE(e.ErrorData());
}

TEST(EventAccessors, ConnectedNeedsANonEmptyThreadId) {
  auto ok =
      Make("connected", R"({"thread_id":"T","chat_url":"u","chat_title":"t"})").ConnectedData();
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->ThreadID, "T");
  EXPECT_EQ(ok->ChatURL, "u");
  EXPECT_EQ(ok->ChatTitle, "t");
  EXPECT_FALSE(Make("connected", R"({"thread_id":"","chat_url":"u"})").ConnectedData());
  EXPECT_FALSE(Make("connected", R"({"thread_id":5})").ConnectedData());
}

TEST(EventAccessors, KeysOfAnotherKindCountAsMissing) {
  auto tool = Make("execute_local_tool",
                   R"({"tool_call_id":"c1","command":["ls"],"description":"d","tool_type":"bash"})")
                  .ExecuteLocalToolData();
  ASSERT_TRUE(tool);
  EXPECT_EQ(tool->ToolCallID, "c1");
  EXPECT_EQ(tool->Command, "");
  EXPECT_EQ(tool->ToolType, "bash");

  auto start = Make("tool_start", R"({"tool":"q","input":{"description":"x","n":1},"timestamp":3})")
                   .ToolStartData();
  ASSERT_TRUE(start);
  ASSERT_TRUE(start->Input);
  EXPECT_EQ((*start->Input)["description"], "x");
  EXPECT_EQ(start->Timestamp, "");
  EXPECT_FALSE(Make("tool_start", R"({"input":"text"})").ToolStartData()->Input);

  auto token = Make("token", R"({"content":1,"accumulated":"ab"})").TokenData();
  ASSERT_TRUE(token);
  EXPECT_EQ(token->Content, "");
  EXPECT_EQ(token->Accumulated, "ab");

  auto response = Make("response", R"({"content":"# Hi","thread_id":"T"})").ResponseData();
  ASSERT_TRUE(response);
  EXPECT_EQ(response->Content, "# Hi");
}

TEST(EventAccessors, TokenContentIsWhatTokenDataGives) {
  struct {
    const char* type;
    const char* data;
  } cases[] = {
      {"token", R"({"content":"Hi","accumulated":"Hi"})"},
      {"token", R"({"content":"first","content":"last"})"},
      {"token", R"({"content":1})"},
      {"token", R"({"accumulated":"ab"})"},
      {"token", "null"},
      {"token", R"({"content":"a\nb\u00e9"})"},
  };
  for (const auto& c : cases) {
    Event e = Make(c.type, c.data);
    EXPECT_EQ(e.TokenContent(), e.TokenData()->Content) << c.data;
  }
  EXPECT_EQ(Make("response", R"({"content":"x"})").TokenContent(), "");
}

TEST(EventAccessors, ToolEndSuccessIsFalseOnlyForBooleanFalse) {
  struct {
    const char* data;
    bool success;
  } cases[] = {{R"({"tool":"t"})", true},
               {R"({"success":"false"})", true},
               {R"({"success":0})", true},
               {R"({"success":true})", true},
               {R"({"success":false})", false}};
  for (const auto& c : cases) {
    auto end = Make("tool_end", c.data).ToolEndData();
    ASSERT_TRUE(end) << c.data;
    EXPECT_EQ(end->Success, c.success) << c.data;
  }
}

TEST(EventAccessors, ErrorPrefersATextMessageEvenWhenEmpty) {
  struct {
    const char* kind;
    const char* data;
    std::optional<std::string> want;
  } cases[] = {{"error", R"({"message":"boom","error":"e"})", "boom"},
               {"error", R"({"message":"","error":"e"})", ""},
               {"error", R"({"message":5,"error":"e"})", "e"},
               {"tool_error", R"({"error":"e"})", "e"},
               {"error", R"({"message":5,"error":false})", std::nullopt},
               {"error", "null", std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(Make(c.kind, c.data).ErrorData(), c.want) << c.kind << " " << c.data;
  }
}

}  // namespace
}  // namespace dozurazi::client
