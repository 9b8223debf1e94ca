#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/environment.h"

namespace dozurazi::render {

// How many colours the output terminal can show. kNone drops colour and
// attribute sequences altogether; layout (padding, borders) stays.
enum class ColorProfile { kNone, kANSI16, kANSI256, kTrueColor };

using EnvMap = core::EnvMap;

// The profile for an output stream: a pure function of whether it is a
// terminal and of the environment, so it can be tested without touching
// either. Each front end detects it once for the stream it draws on and
// hands it to every drawing function.
ColorProfile DetectColorProfile(bool is_terminal, const EnvMap& env);

struct RGB {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const RGB&, const RGB&) = default;
};

// "#RRGGBB" in either case; anything else is no colour.
std::optional<RGB> ParseHexColor(std::string_view hex);

// SGR parameters selecting `color` as foreground (or background) in
// `profile`, e.g. "38;2;95;255;210"; empty for kNone.
std::string ColorParams(RGB color, ColorProfile profile, bool background);

// Nearest entries of the xterm palettes.
int NearestANSI256(RGB color);
int NearestANSI16(RGB color);

}  // namespace dozurazi::render
