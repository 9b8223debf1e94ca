#pragma once

#include <string_view>

#include "render/style.h"

namespace dozurazi::render {

// The palette. Three entries share one value and stay separate so each role
// can change on its own.
inline constexpr std::string_view primaryColor = "#5FFFD2";
inline constexpr std::string_view successColor = "#5FFFD2";
inline constexpr std::string_view accentColor = "#5FFFD2";
inline constexpr std::string_view errorColor = "#FF6E6E";
inline constexpr std::string_view mutedColor = "#6B7280";
inline constexpr std::string_view borderColor = "#1E2023";
inline constexpr std::string_view textColor = "#E6E6E6";

// Colours written directly into single styles.
inline constexpr std::string_view warningColor = "#FFCC00";
inline constexpr std::string_view inlineCodeBackground = "#1a1b1e";
inline constexpr std::string_view userMessageForeground = "#0B0C0D";

// The named styles, built before any handler runs and only read afterwards.
extern const Style markdownH1Style;
extern const Style sectionTitleStyle;
extern const Style markdownH3Style;
extern const Style inlineCodeStyle;
extern const Style boldTextStyle;
extern const Style italicTextStyle;
extern const Style listMarkerStyle;
extern const Style statusCriticalStyle;
extern const Style statusWarningStyle;
extern const Style statusHealthyStyle;
extern const Style tableBorderStyle;
extern const Style tableHeaderStyle;
extern const Style scrollThumbStyle;
extern const Style scrollTrackStyle;
extern const Style toolContextStyle;
// Its width is added where it is used.
extern const Style sectionBoxStyle;
extern const Style threadLinkStyle;
extern const Style toolAvailableStyle;
extern const Style toolMissingStyle;
extern const Style userMessageStyle;
extern const Style inputBoxIdleStyle;
extern const Style inputBoxActiveStyle;
extern const Style spinnerStyle;
extern const Style userLabelStyle;
extern const Style assistantLabelStyle;
extern const Style dividerStyle;

}  // namespace dozurazi::render
