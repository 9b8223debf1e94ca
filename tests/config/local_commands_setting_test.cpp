#include "config/local_commands_setting.h"
#include "config/local_context_setting.h"

#include <gtest/gtest.h>

namespace dozurazi::config {
namespace {

using Mode = LocalCommandMode;

struct ModeCase {
  const char* name;
  std::string flag;
  Environment env;
  std::optional<std::string> global;   // YAML; nullopt: no file
  std::optional<std::string> project;  // YAML; nullopt: no file
  std::optional<Mode> want;            // nullopt: an error
  std::string error_part{};
};

SettingsSources Sources(const ModeCase& c) {
  SettingsSources sources;
  sources.env = c.env;
  if (c.global) sources.global = ParseSettingsYAML(*c.global).value();
  if (c.project) sources.project = ParseSettingsYAML(*c.project);
  return sources;
}

TEST(LocalCommandsSetting, ResolutionAndTheProjectFileOnlyStricter) {
  const Environment ask_env = {{"VEXLAR_LOCAL_COMMANDS", "ask"}};
  const std::vector<ModeCase> cases = {
      {"nothing set", "", {}, std::nullopt, std::nullopt, Mode::kAuto},
      {"global file", "", {}, "local_commands: ask", std::nullopt, Mode::kAsk},
      {"case and spaces", "", {}, "local_commands: ' OFF '", std::nullopt, Mode::kOff},
      {"variable beats global", "", ask_env, "local_commands: off", std::nullopt, Mode::kAsk},
      {"flag beats variable", "auto", ask_env, "local_commands: off", std::nullopt, Mode::kAuto},
      {"empty variable is unset",
       "",
       {{"VEXLAR_LOCAL_COMMANDS", ""}},
       "local_commands: ask",
       std::nullopt,
       Mode::kAsk},
      {"project makes it stricter", "", {}, std::nullopt, "local_commands: ask", Mode::kAsk},
      {"project stricter than the flag",
       "auto",
       {},
       std::nullopt,
       "local_commands: off",
       Mode::kOff},
      {"project never looser", "", {}, "local_commands: off", "local_commands: auto", Mode::kOff},
      {"project never looser than the flag",
       "ask",
       {},
       std::nullopt,
       "local_commands: auto",
       Mode::kAsk},
      {"bad flag",
       "yes",
       {},
       std::nullopt,
       std::nullopt,
       std::nullopt,
       "invalid --local-commands value \"yes\": want auto, ask or off"},
      {"bad variable",
       "",
       {{"VEXLAR_LOCAL_COMMANDS", "never"}},
       std::nullopt,
       std::nullopt,
       std::nullopt,
       "VEXLAR_LOCAL_COMMANDS value \"never\""},
      {"bad global value",
       "",
       {},
       "local_commands: [ask]",
       std::nullopt,
       std::nullopt,
       "local_commands in the global settings"},
      {"bad project value",
       "",
       {},
       std::nullopt,
       "local_commands: false",
       std::nullopt,
       "local_commands in the project settings: \"false\""},
      {"unreadable project", "", {}, std::nullopt, "a: [", std::nullopt, "reading project config"},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto mode = ResolveLocalCommandMode(c.flag, Sources(c));
    if (c.want) {
      ASSERT_TRUE(mode) << mode.error().message();
      EXPECT_EQ(*mode, *c.want);
    } else {
      ASSERT_FALSE(mode);
      EXPECT_NE(mode.error().message().find(c.error_part), std::string::npos)
          << mode.error().message();
    }
  }
}

TEST(LocalCommandsSetting, ALoginRewriteKeepsTheModeAsWritten) {
  std::string text = EncodeGlobalConfig({.Endpoint = "https://e"}, {.local_commands = "ask"});
  auto parsed = ParseSettingsYAML(text);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(LocalCommandsText(*parsed), "ask");
  EXPECT_FALSE(LocalCommandsText(ParseSettingsYAML(EncodeGlobalConfig({})).value()));
}

}  // namespace
}  // namespace dozurazi::config

namespace dozurazi::config {
namespace {

// `local_context: false` in either file stops the tools being described; a
// project file can turn it off, never back on.
TEST(LocalContextSetting, EitherFileTurnsItOffNeitherTurnsItOn) {
  struct Case {
    const char* name;
    std::optional<std::string> global;
    std::optional<std::string> project;
    bool want;
  };
  const Case cases[] = {
      {"nothing set", std::nullopt, std::nullopt, true},
      {"global off", "local_context: false", std::nullopt, false},
      {"global off, other spelling", "local_context: OFF", std::nullopt, false},
      {"global on", "local_context: yes", std::nullopt, true},
      {"not a yes or no", "local_context: sometimes", std::nullopt, true},
      {"project off", std::nullopt, "local_context: false", false},
      {"project cannot turn it on", "local_context: false", "local_context: true", false},
      {"an unreadable project file decides nothing", std::nullopt, "local_context: [", true},
  };
  for (const Case& c : cases) {
    SettingsSources sources;
    if (c.global) sources.global = ParseSettingsYAML(*c.global).value();
    if (c.project) sources.project = ParseSettingsYAML(*c.project);
    EXPECT_EQ(ResolveLocalContext(sources), c.want) << c.name;
  }
}

}  // namespace
}  // namespace dozurazi::config
