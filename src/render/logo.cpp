#include "render/logo.h"

#include <fmt/format.h>

#include <optional>
#include <variant>

#include "core/utf8.h"
#include "render/style.h"

namespace dozurazi::render {
namespace {

constexpr std::string_view kMarkColor = "#FF6E6E";
constexpr std::string_view kBrandColor = "#5FFFD2";
constexpr std::string_view kAIColor = "#E6E6E6";

constexpr std::array<std::string_view, 3> kLogoMark = {" ░ ▒ ", " ▄▀▄ ", "▀▀▀▀▀"};

struct Glyph {
  std::array<std::string_view, 3> rows;
  std::string_view color;
};
struct Gap {
  int spaces;
};
using LetterEntry = std::variant<Glyph, Gap>;

constexpr std::array<std::string_view, 3> kV = {"█  █", "▀▄▄▀", " ▀▀ "};
constexpr std::array<std::string_view, 3> kE = {"█▀▀▀", "█▀▀ ", "▀▀▀▀"};
constexpr std::array<std::string_view, 3> kX = {"▀▄▄▀", "▄▀▀▄", "▀  ▀"};
constexpr std::array<std::string_view, 3> kL = {"█   ", "█   ", "▀▀▀▀"};
constexpr std::array<std::string_view, 3> kA = {"▄▀▀▄", "█▀▀█", "▀  ▀"};
constexpr std::array<std::string_view, 3> kR = {"█▀▀█", "█▀█ ", "▀ ▀▀"};
constexpr std::array<std::string_view, 3> kI = {"▀█▀", " █ ", "▀▀▀"};

const std::array<LetterEntry, 9> kLetters = {
    Glyph{kV, kBrandColor},
    Glyph{kE, kBrandColor},
    Glyph{kX, kBrandColor},
    Glyph{kL, kBrandColor},
    Glyph{kA, kBrandColor},
    Glyph{kR, kBrandColor},
    Gap{2},
    Glyph{kA, kAIColor},
    Glyph{kI, kAIColor},
};

std::string BuildLogoRow(size_t r, const LogoColorizer& colorize) {
  std::string row = colorize(kLogoMark[r], kMarkColor);
  row += "  ";
  bool first_glyph = true;
  for (const LetterEntry& entry : kLetters) {
    if (const auto* gap = std::get_if<Gap>(&entry)) {
      // The glyph after a gap still gets its own separating space.
      row.append(static_cast<size_t>(gap->spaces), ' ');
      continue;
    }
    const auto& glyph = std::get<Glyph>(entry);
    if (!first_glyph) row += ' ';
    row += colorize(glyph.rows[r], glyph.color);
    first_glyph = false;
  }
  return row;
}

std::string JoinRows(const std::array<std::string, 3>& rows, std::string_view prefix) {
  std::string out;
  for (size_t r = 0; r < rows.size(); ++r) {
    if (r > 0) out += '\n';
    out += prefix;
    out += rows[r];
  }
  return out;
}

}  // namespace

std::array<std::string, 3> buildLogoRows(const LogoColorizer& colorize) {
  return {BuildLogoRow(0, colorize), BuildLogoRow(1, colorize), BuildLogoRow(2, colorize)};
}

std::string FormatLogoTUI(ColorProfile profile) {
  auto colorize = [profile](std::string_view text, std::string_view color) {
    return Style().Foreground(color).Bold().Render(text, profile);
  };
  return JoinRows(buildLogoRows(colorize), "");
}

std::string LogoANSI(std::string_view prefix) {
  auto colorize = [](std::string_view text, std::string_view color) {
    HexRGB rgb = hexColorRGB(color);
    if (!rgb.ok) return std::string(text);
    return fmt::format("\x1b[1m\x1b[38;2;{};{};{}m{}\x1b[0m", rgb.r, rgb.g, rgb.b, text);
  };
  return JoinRows(buildLogoRows(colorize), prefix);
}

HexRGB hexColorRGB(std::string_view color) {
  std::optional<RGB> rgb = ParseHexColor(color);
  if (!rgb) return {};
  return HexRGB{rgb->r, rgb->g, rgb->b, true};
}

std::string RenderExitBanner(std::string_view thread_id, std::string_view title) {
  if (thread_id.empty()) return "";
  std::string out = "\n" + LogoANSI("  ") + "\n\n";
  if (!title.empty()) {
    std::string shown;
    if (title.size() > 60) {
      // Cut on a character boundary so the terminal never gets half a character.
      shown = std::string(core::TruncateUTF8(title, 59)) + "…";
    } else {
      shown = std::string(title);
    }
    out += fmt::format("  \x1b[2m{}\x1b[0m\x1b[1m{}\x1b[0m\n", "Session ", shown);
  }
  out += fmt::format("  \x1b[2m{}\x1b[0m\x1b[1mdozurazi chat start --thread {}\x1b[0m\n",
                     "Resume  ", thread_id);
  return out;
}

}  // namespace dozurazi::render
