#include "chat/screen/slash/slash.h"

#include <fmt/format.h>

#include <algorithm>

#include "chat/screen/slash/commands_notice.h"
#include "chat/screen/slash/transcript_export.h"
#include "chat/screen/view/layout.h"
#include "chat/screen/view/transcript.h"
#include "client/client.h"
#include "core/unicode_text.h"
#include "core/utf8.h"
#include "render/style.h"

namespace dozurazi::chat {
namespace {

// Words that never reach the input history: the line would hold a token.
bool IsUnrecorded(std::string_view word) {
  return word == "/login";
}

render::Style CommandStyle() {
  return render::Style().Foreground("#5FFFD2").Bold();
}

// The text in double quotes with backslash escapes for quotes, backslashes,
// control characters and bytes that are not UTF-8, so that whatever was
// typed shows as one readable word.
std::string QuoteText(std::string_view text) {
  std::string out = "\"";
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    size_t n = c < 0x80 ? 1 : core::ValidUTF8PrefixLength(text.substr(i));
    if (n == 0) {
      out += fmt::format("\\x{:02x}", c);
      ++i;
      continue;
    }
    if (n == 2 && c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned char>(text[i + 1]));
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F) {
      out += fmt::format("\\x{:02x}", c);
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  return out + "\"";
}

// The first `count` characters (not bytes) of `text`.
std::string_view FirstCharacters(std::string_view text, size_t count) {
  size_t end = 0;
  for (size_t taken = 0; taken < count && end < text.size(); ++taken) {
    size_t n = core::ValidUTF8PrefixLength(text.substr(end));
    end += n == 0 ? 1 : n;
  }
  return text.substr(0, end);
}

// The stored text of a notice is plain (it is what copying takes); the screen
// draws the styled one through the notice's own drawing function.
constexpr render::ColorProfile kNoticeProfile = render::ColorProfile::kNone;

// A notice's Markdown-like text as the screen shows it: its first line, a
// "**title**", in bold, the rest (already styled by the caller) as it is.
std::string BoldTitle(std::string text, render::ColorProfile profile) {
  if (!text.starts_with("**")) return text;
  size_t end = text.find("**", 2);
  if (end == std::string::npos) return text;
  return render::Style().Bold().Render(text.substr(2, end - 2), profile) + text.substr(end + 2);
}

std::string DrawSlashHelp(render::ColorProfile profile) {
  return BoldTitle(renderSlashHelp(profile), profile);
}

std::string DrawLoginUsage(render::ColorProfile profile) {
  return BoldTitle(loginUsageMessage(profile), profile);
}

// The keys /help lists after the commands.
const std::vector<std::pair<std::string, std::string>>& HelpKeys() {
  static const std::vector<std::pair<std::string, std::string>> keys = {
      {"Enter", "Send (during a reply: send when it ends)"},
#ifdef _WIN32
      // The Windows console and Windows Terminal take Alt+Enter themselves.
      {"Ctrl+J", "New line"},
#else
      {"Alt+Enter", "New line"},
#endif
      {"Esc", "Cancel the reply; Esc twice leaves the chat"},
      {"Ctrl+D", "Leave the chat (on an empty input)"},
      {"\u2191\u2193", "Walk the input history"},
      {"Tab", "Scroll mode: j/k line, u/d page, g/G top/bottom"},
      {"y", "Copy the last reply (scroll mode)"},
      {"o", "A command's whole output (scroll mode)"},
      {"y/n/a/e", "Answer the confirmation row: run, decline, allow for the session, why"},
  };
  return keys;
}

void ClearTranscript(Model& m) {
  m.thread.messages.clear();
  m.turn.currentTurnTools.clear();
  m.turn.err.reset();
  appendSystemMessage(m, "Transcript cleared. Thread history on the server is unchanged.");
}

}  // namespace

const std::vector<SlashCommand>& SlashCommands() {
  static const std::vector<SlashCommand> table = {
      {"/help", "Show available commands and shortcuts"},
      {"/clear", "Clear the on-screen transcript"},
      {"/commands", "List this session's local commands and what became of them"},
      {"/login", "Re-authenticate with an API token (usage: /login <token>)"},
      {"/save", "Save the conversation as Markdown (usage: /save [file])"},
      {"/exit", "Exit the chat session"},
      {"/quit", "Alias for /exit"},
  };
  return table;
}

std::pair<std::string, std::string> parseSlashCommand(std::string_view text) {
  std::string_view t = core::TrimSpace(text);
  if (t.empty() || t.front() != '/') return {"", ""};
  size_t space = t.find(' ');
  if (space == std::string_view::npos) return {core::ToLower(t), ""};
  return {core::ToLower(t.substr(0, space)), std::string(core::TrimSpace(t.substr(space + 1)))};
}

std::pair<bool, tui::Cmd> handleSlashCommand(Model& m, std::string_view text) {
  std::string_view t = core::TrimSpace(text);
  if (t.size() < 2 || t.front() != '/') return {false, {}};
  auto [word, arguments] = parseSlashCommand(t);
  if (!IsUnrecorded(word)) m.view.cmdHistory.Add(t);
  m.view.textarea.Reset();

  if (word == "/exit" || word == "/quit") {
    m.view.quitting = true;
    return {true, tui::Quit()};
  }
  if (word == "/help" || word == "/?") {
    appendSystemMessage(m, renderSlashHelp(kNoticeProfile), DrawSlashHelp);
  } else if (word == "/clear") {
    ClearTranscript(m);
  } else if (word == "/commands") {
    appendSystemMessage(
        m, FormatSessionCommands(m.session.consent.log->Records(),
                                 config::LocalCommandModeName(m.session.consent.mode)));
  } else if (word == "/login") {
    return {true, handleLogin(m, arguments)};
  } else if (word == "/save") {
    appendSystemMessage(m, SaveTranscript(m, arguments, Clock::now()));
  } else {
    appendSystemMessage(m, fmt::format("Unknown command {}. Type /help for the list of commands.",
                                       QuoteText(word)));
  }
  return {true, {}};
}

tui::Cmd handleLogin(Model& m, std::string_view arguments) {
  std::string token(core::TrimSpace(arguments));
  if (token.empty()) {
    appendSystemMessage(m, loginUsageMessage(kNoticeProfile), DrawLoginUsage);
    return {};
  }
  if (!token.starts_with(kTokenPrefix) || token.size() < 16) {
    appendSystemMessage(m, std::string("That doesn't look like a VEXlar API token (expected `") +
                               std::string(kTokenPrefix) +
                               "<account>_<key>`). Run `dozurazi auth login` outside the chat "
                               "for the guided flow.");
    return {};
  }
  // Only the prefix and four characters of the token are ever shown.
  appendSystemMessage(m, fmt::format("Validating token ({}…) against {}…",
                                     FirstCharacters(token, 8), m.session.endpoint));
  return ValidateLoginCmd(m.session.endpoint, std::move(token));
}

tui::Cmd CheckLoginCmd(const Model& m) {
  return [client = m.session.client]() -> tui::Msg {
    LoginCheckedMsg checked;
    // Only the client's own request limit applies, as before the chat opened.
    if (auto validated = client->ValidateToken(core::Context::Background())) {
      checked.enabledCLITools = std::move(validated->EnabledCLITools);
    }
    return checked;
  };
}

void ApplyLoginCheck(Model& m, const LoginCheckedMsg& checked) {
  m.session.checkingLogin = false;
  m.session.enabledCLITools = checked.enabledCLITools;
  RebuildHeader(m);
}

tui::Cmd ValidateLoginCmd(std::string endpoint, std::string token, CredentialSaver save,
                          std::chrono::milliseconds deadline) {
  return [endpoint = std::move(endpoint), token = std::move(token), save = std::move(save),
          deadline]() -> tui::Msg {
    client::Client candidate = client::NewClient(endpoint, token);
    auto [ctx, release] = core::WithTimeout(core::Context::Background(), deadline);
    auto validated = candidate.ValidateToken(ctx);
    if (!validated) return loginValidatedMsg{std::nullopt, validated.error()};
    config::Credentials creds{token, validated->UserEmail, validated->AccountUUID,
                              validated->AccountName};
    // A token that cannot be kept is not used either.
    if (core::Status saved = save(creds); !saved) {
      return loginValidatedMsg{std::nullopt, core::Wrap("saving credentials", saved.error())};
    }
    return loginValidatedMsg{std::move(creds), std::nullopt};
  };
}

void handleLoginValidated(Model& m, const std::optional<config::Credentials>& creds,
                          const std::optional<core::Error>& err) {
  if (err || !creds) {
    std::string cause = err ? err->message() : std::string("no credentials");
    appendSystemMessage(m, fmt::format("Login failed: {}", cause) +
                               "\n\nTry again with `/login <token>` or run `dozurazi auth login` "
                               "outside the chat.");
    return;
  }
  m.session.client = std::make_shared<const client::Client>(
      client::NewClient(m.session.endpoint, creds->APIToken));
  // The new token is scrubbed from command output too.
  if (m.session.executor) {
    m.session.executor =
        std::make_shared<const executor::Executor>(m.session.executor->WithSecret(creds->APIToken));
  }
  m.session.accountName = creds->AccountName;
  RebuildHeader(m);
  appendSystemMessage(m, fmt::format("✓ Logged in as **{}** — account: **{}**.", creds->UserEmail,
                                     creds->AccountName));
}

std::string loginUsageMessage(render::ColorProfile profile) {
  render::Style cmd = CommandStyle();
  return "**Re-authenticate**\n\n"
         "Paste your API token directly:\n\n"
         "  " +
         cmd.Render(std::string("/login ") + std::string(kTokenPrefix) + "<account>_<key>",
                    profile) +
         "\n\n"
         "Or — recommended for security — exit the chat and run:\n\n"
         "  " +
         cmd.Render("dozurazi auth login", profile) +
         "\n\n"
         "which prompts for the token without echoing it to the screen.\n";
}

std::string renderSlashHelp(render::ColorProfile profile) {
  std::vector<SlashCommand> sorted = SlashCommands();
  std::sort(sorted.begin(), sorted.end(),
            [](const SlashCommand& a, const SlashCommand& b) { return a.Name < b.Name; });
  render::Style name = CommandStyle();
  std::string out = "**Available commands**\n\n";
  for (const SlashCommand& row : sorted) {
    out += "  " + name.Render(row.Name, profile) + "  " + row.Summary + "\n";
  }
  out += "\nKeys\n\n";
  for (const auto& [keys, what] : HelpKeys()) {
    out += "  " + name.Render(keys, profile) + "  " + what + "\n";
  }
  out +=
      "\nLocal commands: with local_commands: ask (or --local-commands ask) each one waits\n"
      "for your answer above the input; off refuses them all; auto runs what the\n"
      "policy allows.\n";
  return out + "\nAny other input is sent to VEXlar AI.";
}

void appendSystemMessage(Model& m, std::string text, NoticeDrawer draw) {
  m.thread.messages.push_back(Message{MessageRole::kAssistant, std::move(text), {}, Clock::now()});
  m.thread.messages.back().drawNotice = draw;
  m.thread.messages.back().notice = true;
  if (!m.view.ready) return;
  RefreshTranscript(m);
  // A notice is always brought into view, even when the user scrolled away.
  m.view.viewport.GotoBottom();
}

}  // namespace dozurazi::chat
