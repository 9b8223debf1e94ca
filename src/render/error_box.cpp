#include "render/error_box.h"

#include <array>

#include "core/unicode_text.h"
#include "render/style.h"
#include "render/wrap.h"

namespace dozurazi::render {
namespace {

struct HintRule {
  std::array<std::string_view, 2> needles;  // either one matches; empty for unused
  std::string_view hint;
};

// Order matters: the first rule that holds wins.
constexpr std::array<HintRule, 6> kHintRules = {{
    {{"connection refused", ""}, "Check if the server is running and the endpoint is correct."},
    {{"unauthorized", "401"}, "Your API token may be invalid or expired. Try: vexlarai auth login"},
    {{"timeout", ""}, "The request timed out. The server may be overloaded. Try again."},
    {{"network", ""}, "Check your internet connection and try again."},
    {{"rate limit", ""}, "You've hit a rate limit. Please wait a moment before trying again."},
    {{"context canceled", ""}, "The request was cancelled. You can send a new message."},
}};
constexpr std::string_view kDefaultHint = "Press Enter to send a new message, or Ctrl+C to exit.";

}  // namespace

std::string_view getErrorHint(std::string_view message) {
  const std::string lower = core::ToLower(message);
  for (const HintRule& rule : kHintRules) {
    for (std::string_view needle : rule.needles) {
      if (!needle.empty() && lower.find(needle) != std::string::npos) return rule.hint;
    }
  }
  return kDefaultHint;
}

std::string FormatError(std::string_view message, ColorProfile profile, int width) {
  // Border and padding take two columns on each side.
  const int inner = width - 4;
  auto fit = [inner](std::string text) {
    if (inner < 1) return text;
    return HardWrap(WordWrap(text, inner), inner);
  };
  std::string content = Style().Foreground("#FF6E6E").Bold().Render("✗ Error", profile);
  content += "\n";
  content += Style().Foreground("#E6E6E6").Render(fit(std::string(message)), profile);
  content += "\n\n";
  std::string_view hint = getErrorHint(message);
  if (!hint.empty()) {
    content +=
        Style().Foreground("#6B7280").Italic().Render(fit("💡 " + std::string(hint)), profile);
  }
  return Style()
      .WithBorder(kRoundedBorder)
      .BorderForeground("#FF6E6E")
      .Padding(0, 1)
      .Render(content, profile);
}

}  // namespace dozurazi::render
