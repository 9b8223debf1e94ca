#include "config/local_commands_setting.h"

#include <algorithm>
#include <cctype>

#include "core/unicode_text.h"

namespace dozurazi::config {
namespace {

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

core::Result<LocalCommandMode> ParseFrom(std::string_view text, std::string_view where) {
  if (auto mode = ParseLocalCommandMode(text)) return *mode;
  return core::Fail("invalid " + std::string(where) + " " + Quoted(text) +
                    ": want auto, ask or off");
}

}  // namespace

std::optional<LocalCommandMode> ParseLocalCommandMode(std::string_view text) {
  std::string lowered(core::TrimSpace(text));
  std::ranges::transform(lowered, lowered.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lowered == "auto") return LocalCommandMode::kAuto;
  if (lowered == "ask") return LocalCommandMode::kAsk;
  if (lowered == "off") return LocalCommandMode::kOff;
  return std::nullopt;
}

std::string_view LocalCommandModeName(LocalCommandMode mode) {
  switch (mode) {
    case LocalCommandMode::kAuto:
      return "auto";
    case LocalCommandMode::kAsk:
      return "ask";
    case LocalCommandMode::kOff:
      return "off";
  }
  return "auto";
}

LocalCommandMode StricterMode(LocalCommandMode a, LocalCommandMode b) {
  return static_cast<int>(a) >= static_cast<int>(b) ? a : b;
}

std::optional<std::string> LocalCommandsText(const FileSettings& file) {
  auto it = file.find(std::string(kLocalCommandsKey));
  if (it == file.end()) return std::nullopt;
  // A mapping or a list is no mode either; its empty text says so.
  if (it->second.kind != FileValue::Kind::kText) return std::string();
  return it->second.text;
}

core::Result<LocalCommandMode> ResolveLocalCommandMode(std::string_view flag_value,
                                                       const SettingsSources& sources) {
  LocalCommandMode mode = LocalCommandMode::kAuto;
  if (!flag_value.empty()) {
    auto parsed = ParseFrom(flag_value, "--local-commands value");
    if (!parsed) return parsed;
    mode = *parsed;
  } else if (auto it = sources.env.find(std::string(kLocalCommandsVariable));
             it != sources.env.end() && !it->second.empty()) {
    auto parsed = ParseFrom(it->second, std::string(kLocalCommandsVariable) + " value");
    if (!parsed) return parsed;
    mode = *parsed;
  } else if (sources.global) {
    if (auto text = LocalCommandsText(*sources.global)) {
      auto parsed = ParseFrom(*text, "local_commands in the global settings:");
      if (!parsed) return parsed;
      mode = *parsed;
    }
  }
  if (!sources.project) return mode;
  if (!*sources.project) {
    return core::Fail(core::Wrap("reading project config", sources.project->error()));
  }
  if (auto text = LocalCommandsText(**sources.project)) {
    auto parsed = ParseFrom(*text, "local_commands in the project settings:");
    if (!parsed) return parsed;
    mode = StricterMode(mode, *parsed);
  }
  return mode;
}

}  // namespace dozurazi::config
