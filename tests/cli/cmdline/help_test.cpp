#include "cli/cmdline/help.h"

#include <gtest/gtest.h>

#include "cli/tree.h"

namespace dozurazi::cli {
namespace {

// The default settings file as the help names it on this platform.
#ifdef _WIN32
#define DEFAULT_CONFIG_FILE "%USERPROFILE%\\.config\\dozurazi\\config.yaml"
#else
#define DEFAULT_CONFIG_FILE "$HOME/.config/dozurazi/config.yaml"
#endif

const Command& Find(const Command& root, std::initializer_list<const char*> path) {
  const Command* command = &root;
  for (const char* name : path) command = command->FindChild(name);
  return *command;
}

TEST(HelpTest, RunnableLeafWithOwnAndInheritedOptions) {
  auto root = NewRootCommand();
  EXPECT_EQ(
      RenderUsage(Find(*root, {"chat", "ask"})),
      "Usage:\n"
      "  dozurazi chat ask [message] [flags]\n"
      "\n"
      "Flags:\n"
      "  -c, --continue              Continue the most recent conversation\n"
      "      --entity string         Focus on a specific entity\n"
      "  -h, --help                  help for ask\n"
      "      --json                  Write the turn as JSON lines on stdout\n"
      "      --local-commands mode   Run the service's local commands per mode: auto, ask "
      "or off\n"
      "      --raw                   Print the reply's Markdown as sent, without rendering it\n"
      "      --thread string         Continue an existing conversation thread\n"
      "\n"
      "Global Flags:\n"
      "      --account-uuid string   Account UUID to use\n"
      "      --config string         config file (default is " DEFAULT_CONFIG_FILE
      ")\n"
      "      --debug                 trace each request on stderr (also VEXLAR_DEBUG=1)\n"
      "      --endpoint string       VEXlar AI API endpoint\n");
}

TEST(HelpTest, CommandWithoutHandlerListsItsSubCommands) {
  auto root = NewRootCommand();
  EXPECT_EQ(RenderHelp(Find(*root, {"auth"})),
            "Manage authentication with VEXlar AI. Login with your API token to start using "
            "the CLI.\n"
            "\n"
            "Usage:\n"
            "  dozurazi auth [command]\n"
            "\n"
            "Available Commands:\n"
            "  login       Log in to VEXlar AI\n"
            "  logout      Log out from VEXlar AI\n"
            "  status      Show authentication status\n"
            "\n"
            "Flags:\n"
            "  -h, --help   help for auth\n"
            "\n"
            "Global Flags:\n"
            "      --account-uuid string   Account UUID to use\n"
            "      --config string         config file (default is " DEFAULT_CONFIG_FILE
            ")\n"
            "      --debug                 trace each request on stderr (also VEXLAR_DEBUG=1)\n"
            "      --endpoint string       VEXlar AI API endpoint\n"
            "\n"
            "Use \"dozurazi auth [command] --help\" for more information about a command.\n");
}

// The root shows both use lines, the built-in commands, and the back-quoted
// phrase of --prompt as its value name.
TEST(HelpTest, RootUsage) {
  auto root = NewRootCommand();
  EXPECT_EQ(
      RenderUsage(*root),
      "Usage:\n"
      "  dozurazi [flags]\n"
      "  dozurazi [command]\n"
      "\n"
      "Available Commands:\n"
      "  auth        Manage authentication\n"
      "  chat        Interactive chat with VEXlar AI\n"
      "  completion  Generate the autocompletion script for the specified shell\n"
      "  doctor      Check CLI health and configuration\n"
      "  help        Help about any command\n"
      "  version     Print the version number\n"
      "\n"
      "Flags:\n"
      "      --account-uuid string        Account UUID to use\n"
      "      --config string              config file (default is " DEFAULT_CONFIG_FILE
      ")\n"
      "  -c, --continue                   Continue the most recent conversation\n"
      "      --debug                      trace each request on stderr (also VEXLAR_DEBUG=1)\n"
      "      --endpoint string            VEXlar AI API endpoint\n"
      "  -h, --help                       help for dozurazi\n"
      "      --local-commands mode        Run the service's local commands per mode: auto, "
      "ask or off\n"
      "  -p, --prompt dozurazi chat ask   Send a one-shot prompt (alias for dozurazi chat "
      "ask)\n"
      "      --raw                        Print the reply's Markdown as sent, without "
      "rendering it\n"
      "  -v, --version                    version for dozurazi\n"
      "\n"
      "Use \"dozurazi [command] --help\" for more information about a command.\n");
}

TEST(HelpTest, LongTextFallsBackToShortText) {
  Command bare("bare", "Short only");
  bare.SetHandler([](const Invocation&) -> core::Status { return {}; });
  EXPECT_EQ(RenderHelp(bare),
            "Short only\n\nUsage:\n  bare [flags]\n\nFlags:\n  -h, --help   help for bare\n");
}

}  // namespace
}  // namespace dozurazi::cli
