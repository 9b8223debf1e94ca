#include "config/stream_idle_setting.h"

#include <charconv>
#include <string_view>

#include "config/file_io.h"
#include "config/settings.h"

namespace dozurazi::config {

core::Result<std::optional<std::chrono::seconds>> StreamIdleTimeoutSetting(
    const FileSettings& file) {
  auto it = file.find(std::string(kStreamIdleTimeoutKey));
  if (it == file.end()) return std::nullopt;
  std::string_view text = it->second.text;
  if (text.ends_with('s')) text.remove_suffix(1);
  // A day is far more than any reply needs; past it the number is a mistake.
  constexpr long long kMostSeconds = 24LL * 60 * 60;
  long long seconds = -1;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (it->second.kind != FileValue::Kind::kText || text.empty() || ec != std::errc() ||
      end != text.data() + text.size() || seconds < 0 || seconds > kMostSeconds) {
    return core::Fail(std::string(kStreamIdleTimeoutKey) +
                      ": not a number of seconds from 0 to 86400");
  }
  return std::chrono::seconds(seconds);
}

std::chrono::seconds StreamIdleTimeout() {
  auto path = GetConfigPath();
  if (!path) return kDefaultStreamIdleTimeout;
  auto text = ReadWholeFile(*path);
  if (!text) return kDefaultStreamIdleTimeout;
  auto parsed = ParseSettingsYAML(*text);
  if (!parsed) return kDefaultStreamIdleTimeout;
  auto setting = StreamIdleTimeoutSetting(*parsed);
  if (!setting || !*setting) return kDefaultStreamIdleTimeout;
  return **setting;
}

}  // namespace dozurazi::config
