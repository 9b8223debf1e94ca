// Service text through the chat's drawing: a streamed reply fed in pieces and
// a tool activity built from the input. Promises checked: with the plain
// profile no escape byte reaches the screen and the text stays valid UTF-8;
// the open-code-block and cache paths never crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "chat/screen/stream/streaming.h"
#include "chat/screen/view/tool_lines.h"
#include "core/utf8.h"

namespace {

using namespace dozurazi;
constexpr auto kPlain = render::ColorProfile::kNone;

void check(bool ok) {
  if (!ok) std::abort();
}

void checkScreenSafe(std::string_view s) {
  check(s.find('\x1b') == std::string_view::npos);
  check(core::IsValidUTF8(s));
}

std::vector<std::string_view> pieces(std::string_view s) {
  std::vector<std::string_view> out;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == '\0') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int64_t width = static_cast<int64_t>(data[0]) - 20;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto parts = pieces(text);

  chat::StreamingState s;
  s.Start();
  for (std::string_view p : parts) {
    s.Append(p);
    checkScreenSafe(s.RenderStreamingContent(width, kPlain));
  }
  s.Stop();
  checkScreenSafe(s.RenderStreamingContent(width, kPlain));

  chat::ToolStatus t;
  t.Location = parts.size() % 2 == 0 ? "cli" : "service";
  t.Status = parts.size() % 3 == 0 ? chat::ToolState::kRunning : chat::ToolState::kDone;
  t.Tool = std::string(parts[0]);
  if (parts.size() > 1) t.Description = std::string(parts[1]);
  if (parts.size() > 2) t.Command = std::string(parts[2]);
  if (parts.size() > 3) t.Output = std::string(parts[3]);
  if (parts.size() > 4) t.Query = core::ToValidUTF8(parts[4]);
  checkScreenSafe(chat::FormatToolLine(&t, width, kPlain));
  // Its cuts fall on character boundaries.
  check(core::IsValidUTF8(chat::localOutputPreview(core::ToValidUTF8(text), width, 6)));
  return 0;
}
