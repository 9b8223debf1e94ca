#include "cli/cmdline/parser.h"

#include <gtest/gtest.h>

#include "cli/tree.h"

namespace dozurazi::cli {
namespace {

using Values = std::vector<std::pair<std::string Options::*, std::string>>;

struct ParseCase {
  const char* name;
  std::vector<std::string> args;
  std::string command_path;
  std::vector<std::string> words;
  Options options;
  bool help;
  std::string error;
};

ParseCase Ok(const char* name, std::vector<std::string> args, std::string command_path,
             std::vector<std::string> words, const Values& values = {}, bool help = false) {
  Options options;
  for (const auto& [member, value] : values) options.*member = value;
  return {name, std::move(args), std::move(command_path), std::move(words), options, help, ""};
}

ParseCase Err(const char* name, std::vector<std::string> args, std::string command_path,
              std::string error) {
  return {name, std::move(args), std::move(command_path), {}, {}, false, std::move(error)};
}

class ParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParserTest, SelectsCommandOptionsAndWords) {
  static const auto root = NewRootCommand();
  const ParseCase& c = GetParam();
  ParsedCommandLine parsed = ParseCommandLine(*root, c.args);
  ASSERT_NE(parsed.command, nullptr);
  EXPECT_EQ(parsed.command->Path(), c.command_path);
  if (!c.error.empty()) {
    ASSERT_TRUE(parsed.error.has_value());
    EXPECT_EQ(parsed.error->message(), c.error);
    return;
  }
  ASSERT_FALSE(parsed.error.has_value()) << parsed.error->message();
  EXPECT_EQ(parsed.words, c.words);
  EXPECT_EQ(parsed.help, c.help);
  EXPECT_EQ(parsed.options.config, c.options.config);
  EXPECT_EQ(parsed.options.endpoint, c.options.endpoint);
  EXPECT_EQ(parsed.options.account_uuid, c.options.account_uuid);
  EXPECT_EQ(parsed.options.prompt, c.options.prompt);
  EXPECT_EQ(parsed.options.token, c.options.token);
  EXPECT_EQ(parsed.options.thread, c.options.thread);
  EXPECT_EQ(parsed.options.entity, c.options.entity);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParserTest,
    ::testing::Values(
        Ok("Empty", {}, "dozurazi", {}),
        Ok("RootWords", {"why", "is", "the", "api", "slow"}, "dozurazi",
           {"why", "is", "the", "api", "slow"}),
        // Only the first word may name a sub-command.
        Ok("LaterWordIsNoCommand", {"why", "chat"}, "dozurazi", {"why", "chat"}),
        Ok("PromptShortSeparate", {"-p", "why?", "more"}, "dozurazi", {"more"},
           {{&Options::prompt, "why?"}}),
        Ok("PromptShortJoined", {"-pwhy"}, "dozurazi", {}, {{&Options::prompt, "why"}}),
        Ok("PromptShortEquals", {"-p=why"}, "dozurazi", {}, {{&Options::prompt, "why"}}),
        Ok("PromptLongEquals", {"--prompt=a=b"}, "dozurazi", {}, {{&Options::prompt, "a=b"}}),
        Ok("EmptyValueWithEquals", {"--prompt="}, "dozurazi", {}),
        Ok("ValueMayLookLikeAnOption", {"--prompt", "--help"}, "dozurazi", {},
           {{&Options::prompt, "--help"}}),
        Ok("AskAnyWordsAndOptionsAnywhere",
           {"chat", "ask", "one", "--thread", "t1", "two", "--entity=svc", "three"},
           "dozurazi chat ask", {"one", "two", "three"},
           {{&Options::thread, "t1"}, {&Options::entity, "svc"}}),
        // A persistent option before the sub-command: its value is not taken
        // for a command name.
        Ok("InheritedBeforeCommand",
           {"--config", "chat", "chat", "start", "--endpoint", "http://x"}, "dozurazi chat start",
           {}, {{&Options::config, "chat"}, {&Options::endpoint, "http://x"}}),
        Ok("InheritedAccount", {"auth", "status", "--account-uuid", "a1"}, "dozurazi auth status",
           {}, {{&Options::account_uuid, "a1"}}),
        Ok("DoubleDashEndsOptions", {"chat", "ask", "--", "--thread", "-p", "x"},
           "dozurazi chat ask", {"--thread", "-p", "x"}),
        Ok("DoubleDashStopsCommandSearch", {"--", "chat"}, "dozurazi", {"chat"}),
        Ok("SingleDashIsAWord", {"chat", "ask", "-"}, "dozurazi chat ask", {"-"}),
        Ok("HelpLong", {"auth", "--help"}, "dozurazi auth", {}, {}, true),
        Ok("HelpShortInCluster", {"-hp", "x"}, "dozurazi", {}, {{&Options::prompt, "x"}}, true),
        Ok("HelpFalse", {"--help=false"}, "dozurazi", {}),
        Ok("LoginToken", {"auth", "login", "--token", " vxl_a_b "}, "dozurazi auth login", {},
           {{&Options::token, " vxl_a_b "}}),
        Err("UndeclaredOption", {"chat", "ask", "--execute", "x"}, "dozurazi chat ask",
            "unknown flag: --execute"),
        Err("PromptNotInherited", {"chat", "ask", "-p", "x"}, "dozurazi chat ask",
            "unknown shorthand flag: 'p' in -p"),
        Err("TokenOnlyOnLogin", {"auth", "status", "--token=x"}, "dozurazi auth status",
            "unknown flag: --token"),
        Err("MissingLongValue", {"auth", "login", "--token"}, "dozurazi auth login",
            "flag needs an argument: --token"),
        Err("MissingShortValue", {"-p"}, "dozurazi", "flag needs an argument: 'p' in -p"),
        Err("UnknownShorthandInCluster", {"-hx"}, "dozurazi", "unknown shorthand flag: 'x' in -hx"),
        Err("BadBoolValue", {"--help=maybe"}, "dozurazi",
            "invalid argument \"maybe\" for \"-h, --help\" flag")),
    [](const auto& info) { return std::string(info.param.name); });

// `--version` and `-v` are switches of the root command alone.
TEST(ParserVersionTest, RootSwitch) {
  static const auto root = NewRootCommand();
  struct Case {
    std::vector<std::string> args;
    bool version;
    bool help;
    std::string error;
  } cases[] = {
      {{"--version"}, true, false, ""},
      {{"-v"}, true, false, ""},
      {{"-vh"}, true, true, ""},
      {{"why", "-v"}, true, false, ""},
      {{"--version=false"}, false, false, ""},
      {{"version"}, false, false, ""},
      {{"chat", "--version"}, false, false, "unknown flag: --version"},
      {{"--version=maybe"}, false, false, "invalid argument \"maybe\" for \"-v, --version\" flag"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ParsedCommandLine parsed = ParseCommandLine(*root, c.args);
    if (!c.error.empty()) {
      ASSERT_TRUE(parsed.error.has_value());
      EXPECT_EQ(parsed.error->message(), c.error);
      continue;
    }
    ASSERT_FALSE(parsed.error.has_value()) << parsed.error->message();
    EXPECT_EQ(parsed.options.version, c.version);
    EXPECT_EQ(parsed.help, c.help);
  }
}

}  // namespace
}  // namespace dozurazi::cli
