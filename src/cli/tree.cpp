#include "cli/tree.h"

#include <string>

#include "cli/cmdline/completion.h"
#include "cli/handlers.h"
#include "config/token_format.h"

namespace dozurazi::cli {
namespace {

constexpr const char* kRootLong =
    "VEXlar AI CLI is a terminal interface for interacting with the VEXlar AI\n"
    "observability platform. It provides:\n"
    "\n"
    "  - Interactive chat with AI for analyzing metrics, logs, and traces\n"
    "  - Local tool execution (kubectl, AWS CLI, bash) for infrastructure operations\n"
    "  - Seamless integration with your observability stack via Dove proxy\n"
    "\n"
    "Get started:\n"
    "  vexlarai auth login                     # Authenticate with your API token\n"
    "  vexlarai chat start                     # Start interactive chat\n"
    "  vexlarai -p \"show me error logs\"        # One-shot prompt (alias for chat ask)\n"
    "  kubectl logs api | vexlarai -p \"why?\"   # Pipe input directly";

std::string LoginLong() {
  const std::string prefix(config::kTokenPrefix);
  return "Log in to VEXlar AI using your API token.\n"
         "\n"
         "You can get an API token from the VEXlar AI dashboard.\n"
         "The token will be securely stored in your system keychain.\n"
         "\n"
         "Token format: " +
         prefix + "{account_uuid}_{key_uuid}\n" + "Example token: " + prefix +
         "3f2b8c1e-7d4a-4e9b-a6c5-0f1e2d3c4b5a_9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d\n"
         "\n"
         "Examples:\n"
         "  vexlarai auth login                     # Interactive login\n"
         "  vexlarai auth login --token " +
         prefix + "xxx     # Login with token flag\n" + "  echo \"" + prefix +
         "xxx\" | vexlarai auth login    # Login via stdin (for scripts)\n"
         "  vexlarai auth login --token - < token.txt  # From stdin, out of the process list";
}

constexpr const char* kChatLong =
    "Interactive chat with VEXlar AI agent for observability assistance.\n"
    "\n"
    "The chat command provides two modes:\n"
    "  - Interactive TUI mode (default): Full terminal interface with streaming\n"
    "  - Single message mode: Send one message and get a response\n"
    "\n"
    "Examples:\n"
    "  vexlarai chat start                              # Start interactive TUI\n"
    "  vexlarai chat ask \"show me error logs\"           # Single message mode\n"
    "  vexlarai chat ask \"kubectl get pods\" --execute   # Execute suggested commands";

constexpr const char* kChatAskLong =
    "Send a single message to VEXlar AI and get a response.\n"
    "\n"
    "This is useful for scripting or quick questions without entering the TUI.\n"
    "If stdin is piped, its contents are appended to the message so you can\n"
    "feed logs or diagnostics directly into the agent.\n"
    "\n"
    "Examples:\n"
    "  vexlarai chat ask \"show me pod logs for payment-service\"\n"
    "  vexlarai chat ask \"what's the CPU usage of my nodes?\"\n"
    "  kubectl logs pod/api | vexlarai chat ask \"what's wrong?\"";

constexpr const char* kChatStartLong =
    "Start the interactive chat terminal user interface.\n"
    "\n"
    "The TUI provides:\n"
    "  - Real-time streaming responses\n"
    "  - Local tool execution (kubectl, AWS CLI, bash)\n"
    "  - Conversation history within the session\n"
    "\n"
    "Press Ctrl+C to exit.";

constexpr const char* kChatHistoryLong =
    "List the conversations of the local history, newest first: the time of the\n"
    "last turn, the title or first question, and the thread ID to continue.\n"
    "\n"
#ifdef _WIN32
    "The history is kept in %LOCALAPPDATA%\\dozurazi\\threads.jsonl; the setting\n"
#else
    "The history is kept in ~/.local/state/dozurazi/threads.jsonl; the setting\n"
#endif
    "'history: false' in the global settings turns it off.\n"
    "\n"
    "With --commands it lists the local commands the service asked this machine\n"
    "to run, oldest first: whether each ran, who decided (the policy, you, or the\n"
    "local_commands mode) and the command, from ~/.local/state/dozurazi/commands.jsonl.\n"
    "\n"
    "Examples:\n"
    "  vexlarai chat history                       # Recent conversations\n"
    "  vexlarai chat history --commands --json     # Every local command, as JSON lines\n"
    "  vexlarai chat ask \"and now?\" --continue     # Continue the most recent one\n"
    "  vexlarai chat history --clear               # Forget them all";

constexpr const char* kDoctorLong =
    "Run diagnostic checks for the VEXlar AI CLI.\n"
    "\n"
    "Checks performed:\n"
    "  - Configuration files and directories\n"
    "  - Authentication status\n"
    "  - API connectivity\n"
    "  - Local tool availability (kubectl, aws, bash)";

std::unique_ptr<Command> NewCommand(std::string use, std::string short_text, std::string long_text,
                                    Handler handler) {
  auto command =
      std::make_unique<Command>(std::move(use), std::move(short_text), std::move(long_text));
  if (handler) command->SetHandler(std::move(handler));
  return command;
}

Flag ContinueFlag() {
  return {"continue", 'c', "Continue the most recent conversation", nullptr,
          &Options::continue_thread};
}

Flag JsonFlag(std::string help) {
  return {"json", 0, std::move(help), nullptr, &Options::json};
}

Flag RawFlag() {
  return {"raw", 0, "Print the reply's Markdown as sent, without rendering it", nullptr,
          &Options::raw};
}

Flag LocalCommandsFlag() {
  return {"local-commands", 0, "Run the service's local commands per `mode`: auto, ask or off",
          &Options::local_commands};
}

void AddConversationFlags(Command& command) {
  command.AddFlag(LocalCommandsFlag());
  command.AddFlag(ContinueFlag());
  command.AddFlag({"thread", 0, "Continue an existing conversation thread", &Options::thread});
  command.AddFlag({"entity", 0, "Focus on a specific entity", &Options::entity});
}

std::unique_ptr<Command> NewAuthCommand() {
  auto auth = NewCommand(
      "auth", "Manage authentication",
      "Manage authentication with VEXlar AI. Login with your API token to start using the CLI.",
      nullptr);
  Command& login = auth->Add(NewCommand("login", "Log in to VEXlar AI", LoginLong(), runLogin));
  login.AddFlag({"token", 0,
                 "API token (optional, will prompt if not provided); '-' reads it from stdin, "
                 "out of the process list",
                 &Options::token});
  auth->Add(NewCommand("logout", "Log out from VEXlar AI",
                       "Log out from VEXlar AI by removing stored credentials.", runLogout));
  Command& status = auth->Add(NewCommand(
      "status", "Show authentication status",
      "Show the current authentication status, including logged-in user and account information.",
      runStatus));
  status.AddFlag(JsonFlag("Print the status as one JSON object"));
  return auth;
}

std::unique_ptr<Command> NewChatCommand() {
  auto chat = NewCommand("chat", "Interactive chat with VEXlar AI", kChatLong, nullptr);
  AddConversationFlags(
      chat->Add(NewCommand("start", "Start interactive chat TUI", kChatStartLong, runChatStart)));
  Command& ask =
      chat->Add(NewCommand("ask [message]", "Send a single message", kChatAskLong, runChatAsk));
  AddConversationFlags(ask);
  ask.AddFlag(JsonFlag("Write the turn as JSON lines on stdout"));
  ask.AddFlag(RawFlag());
  Command& history = chat->Add(
      NewCommand("history", "List recent conversations", kChatHistoryLong, RunChatHistory));
  history.AddFlag(JsonFlag("Print one JSON object per conversation"));
  history.AddFlag(
      {"clear", 0, "Forget every conversation of the local history", nullptr, &Options::clear});
  history.AddFlag({"commands", 0, "List the local commands the service asked for instead", nullptr,
                   &Options::commands});
  history.AddFlag(
      {"thread", 0, "With --commands: only the commands of this thread", &Options::thread});
  return chat;
}

std::unique_ptr<Command> NewHelpCommand() {
  auto help = NewCommand("help [command]", "Help about any command",
                         "Help provides help for any command in the application.\n"
                         "Simply type dozurazi help [path to command] for full details.",
                         RunHelp);
  help->SetSkipsStartUpHook();
  return help;
}

}  // namespace

std::unique_ptr<Command> NewRootCommand() {
  auto root = NewCommand("dozurazi", "VEXlar AI CLI - AI-Powered Observability Assistant",
                         kRootLong, runRoot);
#ifdef _WIN32
  constexpr const char* kConfigHelp =
      "config file (default is %USERPROFILE%\\.config\\dozurazi\\config.yaml)";
#else
  constexpr const char* kConfigHelp = "config file (default is $HOME/.config/dozurazi/config.yaml)";
#endif
  root->AddPersistentFlag({"config", 0, kConfigHelp, &Options::config});
  root->AddPersistentFlag(
      {"debug", 0, "trace each request on stderr (also VEXLAR_DEBUG=1)", nullptr, &Options::debug});
  root->AddPersistentFlag({"endpoint", 0, "VEXlar AI API endpoint", &Options::endpoint});
  root->AddPersistentFlag({"account-uuid", 0, "Account UUID to use", &Options::account_uuid});
  root->AddFlag(
      {"prompt", 'p', "Send a one-shot prompt (alias for `dozurazi chat ask`)", &Options::prompt});
  root->AddFlag({"version", 'v', "version for dozurazi", nullptr, &Options::version});
  root->AddFlag(ContinueFlag());
  root->AddFlag(RawFlag());
  root->AddFlag(LocalCommandsFlag());

  root->Add(NewAuthCommand());
  root->Add(NewChatCommand());
  root->Add(NewCommand("doctor", "Check CLI health and configuration", kDoctorLong, runDoctor))
      .AddFlag(JsonFlag("Print every check as one JSON object"));
  root->Add(NewCommand("version", "Print the version number",
                       "Print the version number and build information for VEXlar AI CLI.",
                       RunVersion))
      .AddFlag(JsonFlag("Print the version, commit and platform as one JSON object"));
  root->Add(NewHelpCommand());
  AddCompletionCommand(*root);
  return root;
}

}  // namespace dozurazi::cli
