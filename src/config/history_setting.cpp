#include "config/history_setting.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "config/file_io.h"

namespace dozurazi::config {

std::optional<bool> BoolSetting(const FileSettings& file, std::string_view key) {
  auto it = file.find(std::string(key));
  if (it == file.end() || it->second.kind != FileValue::Kind::kText) return std::nullopt;
  std::string text = it->second.text;
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (text == "true" || text == "yes" || text == "on") return true;
  if (text == "false" || text == "no" || text == "off") return false;
  return std::nullopt;
}

std::optional<bool> HistorySetting(const FileSettings& file) {
  return BoolSetting(file, kHistoryKey);
}

bool ThreadHistoryEnabled() {
  auto path = GetConfigPath();
  if (!path) return true;
  auto text = ReadWholeFile(*path);
  // A file that is there but cannot be read may say `history: false`: the
  // user's privacy wins over remembering a thread.
  if (!text) return text.error().IsNotFound();
  auto parsed = ParseSettingsYAML(*text);
  if (!parsed) return false;
  return HistorySetting(*parsed).value_or(true);
}

}  // namespace dozurazi::config
