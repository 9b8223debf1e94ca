#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "chat/screen/model/model.h"
#include "config/credentials.h"
#include "config/token_format.h"
#include "core/error.h"
#include "render/color_profile.h"
#include "tui/runtime/command.h"

namespace dozurazi::chat {

struct SlashCommand {
  std::string Name;
  std::string Summary;
};

// The commands as stored (not sorted); "/?" is a synonym of "/help" and not listed.
const std::vector<SlashCommand>& SlashCommands();

using config::kTokenPrefix;

// (command word in lower case, arguments trimmed); ("", "") for a text that
// is not a slash command. Only a space separates the word from its arguments.
std::pair<std::string, std::string> parseSlashCommand(std::string_view text);

// (handled, command). Lines shorter than two bytes or not starting with "/"
// are not handled and go to the assistant. Every handled line but "/login"
// is recorded in the input history, and the input is cleared.
std::pair<bool, tui::Cmd> handleSlashCommand(Model& m, std::string_view text);

// "/login <arguments>": the usage, the shape notice, or the validation.
tui::Cmd handleLogin(Model& m, std::string_view arguments);

// Applies the outcome of an in-chat login.
void handleLoginValidated(Model& m, const std::optional<config::Credentials>& creds,
                          const std::optional<core::Error>& err);

std::string loginUsageMessage(render::ColorProfile profile);
std::string renderSlashHelp(render::ColorProfile profile);

// Adds a notice of the chat to the transcript as an assistant message and,
// once the window size is known, shows it at the bottom. The text is
// Markdown and drawn as service text is, unless the program's own `draw`
// is given: that draws it in its colours (see Message::drawNotice).
using NoticeDrawer = std::string (*)(render::ColorProfile);
void appendSystemMessage(Model& m, std::string text, NoticeDrawer draw = nullptr);

// The check of the stored token at start, in the background: the tools the
// account enables, none when it fails.
tui::Cmd CheckLoginCmd(const Model& m);
// Its answer: the header names the tools, and "Checking your login…" goes.
void ApplyLoginCheck(Model& m, const LoginCheckedMsg& checked);

// How a validated login is stored; tests pass their own.
using CredentialSaver = std::function<core::Status(const config::Credentials&)>;

// The background validation of a new token against `endpoint`: a fresh
// client, a 30 second deadline, and the credentials saved on success.
tui::Cmd ValidateLoginCmd(std::string endpoint, std::string token,
                          CredentialSaver save = config::SaveCredentials,
                          std::chrono::milliseconds deadline = std::chrono::seconds(30));

}  // namespace dozurazi::chat
