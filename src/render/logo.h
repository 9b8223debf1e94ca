#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "render/color_profile.h"

namespace dozurazi::render {

// Colours a piece of the logo: (text, "#RRGGBB") -> coloured text.
using LogoColorizer = std::function<std::string(std::string_view text, std::string_view color)>;

// The three rows of the block-letter logo, each piece coloured by `colorize`.
std::array<std::string, 3> buildLogoRows(const LogoColorizer& colorize);

// The logo coloured through the styling layer, for the chat header.
std::string FormatLogoTUI(ColorProfile profile);

// The logo coloured with raw 24-bit escape sequences whatever the terminal
// supports, each row preceded by `prefix`; rows joined by "\n".
std::string LogoANSI(std::string_view prefix);

struct HexRGB {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool ok = false;
};

// "#RRGGBB" (either case) -> its channels; anything else gives {0, 0, 0, not ok}.
HexRGB hexColorRGB(std::string_view color);

// The banner written after an interactive chat; empty when there is no thread.
std::string RenderExitBanner(std::string_view thread_id, std::string_view title);

}  // namespace dozurazi::render
