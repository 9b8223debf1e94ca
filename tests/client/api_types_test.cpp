#include "client/api_types.h"

#include <gtest/gtest.h>

namespace dozurazi::client {
namespace {

TEST(ChatRequestEncoding, KeyOrderAndPresenceRules) {
  ChatRequest bare{.Message = "hi"};
  EXPECT_EQ(EncodeChatRequest(bare).value(), R"({"message":"hi","cli_mode":true})");

  ChatRequest full{.Message = "q",
                   .ThreadID = "T",
                   .EntityName = "svc",
                   .CLIMode = true,
                   .LocalToolContext = R"( {"os": "linux", "arch" : "amd64", "tools": [1, 2]} )"};
  EXPECT_EQ(EncodeChatRequest(full).value(),
            R"({"message":"q","thread_id":"T","entity_name":"svc","cli_mode":true,)"
            R"("local_tool_context":{"os":"linux","arch":"amd64","tools":[1,2]}})");

  ChatRequest empty_thread{.Message = "q", .ThreadID = ""};
  EXPECT_EQ(EncodeChatRequest(empty_thread).value(),
            R"({"message":"q","thread_id":"","cli_mode":true})");
}

TEST(ChatRequestEncoding, BrokenToolContextIsAMarshalingFailure) {
  ChatRequest r{.Message = "q", .LocalToolContext = "{not json"};
  EXPECT_FALSE(EncodeChatRequest(r).has_value());
}

TEST(ChatRequestEncoding, EachInvalidByteBecomesAReplacementCharacter) {
  // A prompt cut inside a three-byte character, and control characters escaped.
  ChatRequest r{.Message = "a\xE2\x82 \xFF\xFE\n\"\x01\xE2\x82\xAC"};
  EXPECT_EQ(EncodeChatRequest(r).value(),
            "{\"message\":\"a\xEF\xBF\xBD\xEF\xBF\xBD "
            "\xEF\xBF\xBD\xEF\xBF\xBD\\n\\\"\\u0001\xE2\x82\xAC\","
            "\"cli_mode\":true}");
}

TEST(ToolResultEncoding, ErrorKeyExactlyWhenThereIsAnErrorText) {
  EXPECT_EQ(EncodeToolResultRequest(NewToolResultRequest("c1", "out\nerr", 0, "")),
            R"({"tool_call_id":"c1","result":"out\nerr","exit_code":0})");
  EXPECT_EQ(EncodeToolResultRequest(NewToolResultRequest("c2", "blocked", -1, "blocked")),
            R"({"tool_call_id":"c2","result":"blocked","exit_code":-1,"error":"blocked"})");
}

TEST(AuthValidateDecoding, KeysMatchWithoutCaseAndExtrasAreIgnored) {
  auto r = DecodeAuthValidateResponse(
      R"({"USER_EMAIL":"a@b.c","Account_Uuid":"u1","account_name":"Acme","permissions":["r"],)"
      R"("enabled_cli_tools":["kubectl","aws"],"extra":{"x":1}} trailing data)");
  ASSERT_TRUE(r) << r.error().message();
  EXPECT_EQ(r->UserEmail, "a@b.c");
  EXPECT_EQ(r->AccountUUID, "u1");
  EXPECT_EQ(r->AccountName, "Acme");
  EXPECT_EQ(r->Permissions, std::vector<std::string>{"r"});
  EXPECT_EQ(r->EnabledCLITools, (std::vector<std::string>{"kubectl", "aws"}));

  auto missing = DecodeAuthValidateResponse(R"({"user_email":null})");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->UserEmail, "");
}

TEST(AuthValidateDecoding, FailuresSayWhy) {
  struct {
    const char* body;
    const char* contains;
  } cases[] = {{"", "unexpected end of JSON input"},  {"  \n", "unexpected end of JSON input"},
               {"{\"user_email\":", "parse error"},   {"[1]", "cannot decode array"},
               {R"({"user_email":5})", "user_email"}, {R"({"permissions":[1]})", "permissions"}};
  for (const auto& c : cases) {
    auto r = DecodeAuthValidateResponse(c.body);
    ASSERT_FALSE(r) << c.body;
    EXPECT_NE(r.error().message().find(c.contains), std::string::npos)
        << c.body << " -> " << r.error().message();
  }
}

}  // namespace
}  // namespace dozurazi::client
