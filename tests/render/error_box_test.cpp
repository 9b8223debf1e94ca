#include "render/error_box.h"

#include <gtest/gtest.h>

namespace dozurazi::render {
namespace {

constexpr std::string_view kServerHint =
    "Check if the server is running and the endpoint is correct.";
constexpr std::string_view kTokenHint =
    "Your API token may be invalid or expired. Try: vexlarai auth login";
constexpr std::string_view kTimeoutHint =
    "The request timed out. The server may be overloaded. Try again.";
constexpr std::string_view kNetworkHint = "Check your internet connection and try again.";
constexpr std::string_view kRateHint =
    "You've hit a rate limit. Please wait a moment before trying again.";
constexpr std::string_view kCancelHint = "The request was cancelled. You can send a new message.";
constexpr std::string_view kDefaultHint = "Press Enter to send a new message, or Ctrl+C to exit.";

TEST(GetErrorHint, FirstMatchingRuleInOrder) {
  struct Case {
    std::string_view message;
    std::string_view hint;
  };
  const Case cases[] = {
      {"dial tcp 127.0.0.1:443: connection refused", kServerHint},
      {"HTTP 401", kTokenHint},
      {"status 14012", kTokenHint},  // a plain substring test
      {"UnAuthorized request", kTokenHint},
      {"client Timeout exceeded", kTimeoutHint},
      {"timeout after 401", kTokenHint},  // token rule comes first
      {"Network unreachable", kNetworkHint},
      {"RATE LIMIT exceeded", kRateHint},
      {"context canceled", kCancelHint},
      {"something else", kDefaultHint},
      {"", kDefaultHint},
  };
  for (const auto& c : cases) EXPECT_EQ(getErrorHint(c.message), c.hint) << c.message;
}

TEST(ErrorBoxMessage, AStatusErrorShowsItsStatusReasonAndOneLine) {
  struct Case {
    std::string message;
    std::string shown;
    std::string_view hint;
  };
  const std::string page =
      "<!DOCTYPE html>\n<html><head><title>502 Bad Gateway</title>\n<style>body{}</style></head>"
      "<body><center><h1>502 Bad Gateway</h1></center><hr><center>nginx</center></body></html>";
  const Case cases[] = {
      {"unexpected status 502: " + page, "unexpected status 502 Bad Gateway: 502 Bad Gateway",
       kDefaultHint},
      {"unexpected status 429: <html><body><h1>Too many requests</h1>\n<p>slow down</p></body>",
       "unexpected status 429 Too Many Requests: Too many requests slow down", kRateHint},
      {"unexpected status 429: ", "unexpected status 429 Too Many Requests", kRateHint},
      {"unexpected status 500: {\"error\":\"db down\"}\nsecond line",
       "unexpected status 500 Internal Server Error: {\"error\":\"db down\"}", kDefaultHint},
      {"unexpected status 418: " + std::string(300, 'x'),
       "unexpected status 418: " + std::string(120, 'x') + "…", kDefaultHint},
      // Not a status error: unchanged.
      {"reading SSE stream: <html>", "reading SSE stream: <html>", kDefaultHint},
      {"unexpected status 5: x", "unexpected status 5: x", kDefaultHint},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorBoxMessage(c.message), c.shown) << c.message;
    EXPECT_EQ(getErrorHint(c.message), c.hint) << c.message;
  }
  // The box holds the short form only.
  const std::string box = FormatError("unexpected status 502: " + page, ColorProfile::kNone);
  EXPECT_EQ(box.find("<"), std::string::npos) << box;
  EXPECT_EQ(std::count(box.begin(), box.end(), '\n'), 5);
}

TEST(FormatError, BoxAroundTitleMessageAndHint) {
  // "💡" takes two columns, so the hint line sets the box width.
  const std::string hint_line = "💡 " + std::string(kDefaultHint);
  const int inner = 3 + static_cast<int>(kDefaultHint.size());
  auto row = [&](std::string_view text, int width) {
    return "│ " + std::string(text) + std::string(static_cast<size_t>(inner - width), ' ') + " │\n";
  };
  std::string rule;
  for (int i = 0; i < inner + 2; ++i) rule += "─";
  EXPECT_EQ(FormatError("boom", ColorProfile::kNone), "╭" + rule + "╮\n" + row("✗ Error", 7) +
                                                          row("boom", 4) + row("", 0) +
                                                          row(hint_line, inner) + "╰" + rule + "╯");
}

TEST(FormatError, MultiLineMessageAndColours) {
  std::string plain = FormatError("one\ntwo", ColorProfile::kNone);
  EXPECT_EQ(std::count(plain.begin(), plain.end(), '\n'), 6);  // 5 content rows + 2 borders
  std::string coloured = FormatError("boom", ColorProfile::kTrueColor);
  EXPECT_NE(coloured.find("\x1b[38;2;255;110;110m╭"), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[1;38;2;255;110;110m✗ Error"), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[38;2;230;230;230mboom"), std::string::npos);
  EXPECT_NE(coloured.find("\x1b[3;38;2;107;114;128m💡 Press"), std::string::npos);
}

}  // namespace
}  // namespace dozurazi::render
