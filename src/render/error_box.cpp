#include "render/error_box.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <string>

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
constexpr std::string_view kRateLimitHint =
    "You've hit a rate limit. Please wait a moment before trying again.";

constexpr std::string_view kStatusPrefix = "unexpected status ";
// The one line of a status error's body is cut here.
constexpr size_t kBodyLineChars = 120;

std::string_view ReasonPhrase(int status) {
  switch (status) {
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 408:
      return "Request Timeout";
    case 413:
      return "Payload Too Large";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 504:
      return "Gateway Timeout";
    default:
      return "";
  }
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool LooksLikeHTML(std::string_view body) {
  const std::string lower = core::ToLower(body.substr(0, 512));
  return lower.starts_with("<") &&
         (lower.find("<html") != std::string::npos ||
          lower.find("<!doctype") != std::string::npos ||
          lower.find("<head") != std::string::npos || lower.find("<body") != std::string::npos ||
          lower.find("<title") != std::string::npos || lower.find("<h1") != std::string::npos);
}

// The text of an HTML page without its tags, blanks folded.
std::string TextOfHTML(std::string_view html) {
  std::string out;
  bool in_tag = false;
  for (char c : html) {
    if (c == '<') in_tag = true;
    if (!in_tag) out += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
    if (c == '>') {
      in_tag = false;
      out += ' ';
    }
  }
  std::string folded;
  for (char c : out) {
    if (c == ' ' && (folded.empty() || folded.back() == ' ')) continue;
    folded += c;
  }
  return std::string(Trim(folded));
}

// What an HTML page says in a line: its title, else its first text.
std::string LineOfHTML(std::string_view html) {
  const std::string lower = core::ToLower(html);
  size_t open = lower.find("<title");
  if (open != std::string::npos) {
    size_t start = lower.find('>', open);
    size_t end = lower.find("</title", open);
    if (start != std::string::npos && end != std::string::npos && start < end) {
      std::string title = TextOfHTML(html.substr(start + 1, end - start - 1));
      if (!title.empty()) return title;
    }
  }
  size_t body = lower.find("<body");
  return TextOfHTML(body == std::string::npos ? html : html.substr(body));
}

std::string FirstLine(std::string_view text) {
  text = Trim(text);
  return std::string(Trim(text.substr(0, text.find('\n'))));
}

std::string CutChars(std::string text, size_t limit) {
  size_t chars = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (chars++ == limit) return text.substr(0, i) + "…";
  }
  return text;
}

// The status of "unexpected status %d: %s", or 0 for any other message.
int StatusOf(std::string_view message) {
  if (!message.starts_with(kStatusPrefix)) return 0;
  std::string_view rest = message.substr(kStatusPrefix.size());
  int status = 0;
  size_t digits = 0;
  while (digits < rest.size() && digits < 3 &&
         std::isdigit(static_cast<unsigned char>(rest[digits]))) {
    status = status * 10 + (rest[digits] - '0');
    ++digits;
  }
  return digits == 3 && rest.substr(3).starts_with(":") ? status : 0;
}

}  // namespace

std::string ErrorBoxMessage(std::string_view message) {
  const int status = StatusOf(message);
  if (status == 0) return std::string(message);
  std::string_view body = Trim(message.substr(message.find(':') + 1));
  std::string line = LooksLikeHTML(body) ? LineOfHTML(body) : FirstLine(body);
  std::string head = "unexpected status " + std::to_string(status);
  std::string_view reason = ReasonPhrase(status);
  if (!reason.empty()) head += " " + std::string(reason);
  line = CutChars(std::move(line), kBodyLineChars);
  return line.empty() ? head : head + ": " + line;
}

std::string_view getErrorHint(std::string_view message) {
  // A 429 says "Too Many Requests" at best, never the words the table seeks.
  if (StatusOf(message) == 429) return kRateLimitHint;
  const std::string lower = core::ToLower(message);
  for (const HintRule& rule : kHintRules) {
    for (std::string_view needle : rule.needles) {
      if (!needle.empty() && lower.find(needle) != std::string::npos) return rule.hint;
    }
  }
  return kDefaultHint;
}

std::string FormatError(std::string_view raw, ColorProfile profile, int width) {
  const std::string message = ErrorBoxMessage(raw);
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
  std::string_view hint = getErrorHint(raw);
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
