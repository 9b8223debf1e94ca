#include "config/sandbox_setting.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "config/file_io.h"
#include "config/settings.h"

namespace dozurazi::config {

bool SandboxRequiredSetting(const FileSettings& file) {
  auto it = file.find(std::string(kSandboxKey));
  if (it == file.end() || it->second.kind != FileValue::Kind::kText) return false;
  std::string text = it->second.text;
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text == "required";
}

bool SandboxRequired() {
  auto path = GetConfigPath();
  if (!path) return false;
  auto text = ReadWholeFile(*path);
  if (!text) return false;
  auto parsed = ParseSettingsYAML(*text);
  if (!parsed) return false;
  return SandboxRequiredSetting(*parsed);
}

}  // namespace dozurazi::config
