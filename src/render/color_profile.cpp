#include "render/color_profile.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace dozurazi::render {
namespace {

std::string_view Lookup(const EnvMap& env, std::string_view key) {
  auto it = env.find(key);
  return it == env.end() ? std::string_view() : std::string_view(it->second);
}

int SquaredDistance(RGB a, RGB b) {
  int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

constexpr std::array<uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

int NearestCubeIndex(uint8_t v) {
  int best = 0;
  for (int i = 1; i < 6; ++i) {
    if (std::abs(v - kCubeLevels[i]) < std::abs(v - kCubeLevels[best])) best = i;
  }
  return best;
}

}  // namespace

ColorProfile DetectColorProfile(bool is_terminal, const EnvMap& env) {
  if (!Lookup(env, "NO_COLOR").empty()) return ColorProfile::kNone;
  std::string_view force = Lookup(env, "CLICOLOR_FORCE");
  bool forced = !force.empty() && force != "0";
  std::string_view term = Lookup(env, "TERM");
  if ((!is_terminal || term == "dumb") && !forced) return ColorProfile::kNone;
  std::string_view colorterm = Lookup(env, "COLORTERM");
  if (colorterm == "truecolor" || colorterm == "24bit") return ColorProfile::kTrueColor;
  if (term.find("256color") != std::string_view::npos) return ColorProfile::kANSI256;
  return ColorProfile::kANSI16;
}

std::optional<RGB> ParseHexColor(std::string_view hex) {
  if (hex.size() != 7 || hex[0] != '#') return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::array<uint8_t, 3> channels{};
  for (size_t i = 0; i < 3; ++i) {
    int hi = digit(hex[1 + 2 * i]);
    int lo = digit(hex[2 + 2 * i]);
    if (hi < 0 || lo < 0) return std::nullopt;
    channels[i] = static_cast<uint8_t>(hi * 16 + lo);
  }
  return RGB{channels[0], channels[1], channels[2]};
}

int NearestANSI256(RGB c) {
  int ri = NearestCubeIndex(c.r), gi = NearestCubeIndex(c.g), bi = NearestCubeIndex(c.b);
  RGB cube{kCubeLevels[ri], kCubeLevels[gi], kCubeLevels[bi]};
  int cube_index = 16 + 36 * ri + 6 * gi + bi;
  // Greys 232..255 run from 8 to 238 in steps of 10.
  int average = (c.r + c.g + c.b) / 3;
  int grey_step = average < 8 ? 0 : std::min(23, (average - 8 + 5) / 10);
  auto level = static_cast<uint8_t>(8 + 10 * grey_step);
  RGB grey{level, level, level};
  return SquaredDistance(c, grey) < SquaredDistance(c, cube) ? 232 + grey_step : cube_index;
}

int NearestANSI16(RGB c) {
  // Plain distance sends light tints (#FF6E6E) to grey, so hue is decided
  // first: each channel is on or off, and bright terminals' variants take the
  // strong colours. Greys are matched by lightness.
  int hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  if (hi - lo < 40) {
    int light = (c.r + c.g + c.b) / 3;
    if (light < 64) return 0;
    if (light < 160) return 8;
    if (light < 224) return 7;
    return 15;
  }
  int threshold = (hi + lo) / 2;
  int index = (c.r > threshold ? 1 : 0) | (c.g > threshold ? 2 : 0) | (c.b > threshold ? 4 : 0);
  return hi > 210 ? index + 8 : index;
}

std::string ColorParams(RGB c, ColorProfile profile, bool background) {
  switch (profile) {
    case ColorProfile::kNone:
      return "";
    case ColorProfile::kTrueColor:
      return fmt::format("{};2;{};{};{}", background ? 48 : 38, c.r, c.g, c.b);
    case ColorProfile::kANSI256:
      return fmt::format("{};5;{}", background ? 48 : 38, NearestANSI256(c));
    case ColorProfile::kANSI16: {
      int index = NearestANSI16(c);
      int base = index < 8 ? (background ? 40 : 30) : (background ? 100 : 90);
      return std::to_string(base + index % 8);
    }
  }
  return "";
}

}  // namespace dozurazi::render
