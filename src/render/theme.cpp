#include "render/theme.h"

namespace dozurazi::render {

// The Markdown, table and error-box styles write the colour values directly,
// as the look was designed; they equal the palette entries.
const Style markdownH1Style = Style().Foreground("#5FFFD2").Bold();
const Style sectionTitleStyle = Style().Foreground("#5FFFD2").Bold();
const Style markdownH3Style = Style().Foreground("#E6E6E6").Bold();
const Style inlineCodeStyle =
    Style().Foreground("#5FFFD2").Background(inlineCodeBackground).Padding(0, 1);
const Style boldTextStyle = Style().Bold();
const Style italicTextStyle = Style().Italic();
const Style listMarkerStyle = Style().Foreground("#5FFFD2");
const Style statusCriticalStyle = Style().Foreground("#FF6E6E").Bold();
const Style statusWarningStyle = Style().Foreground(warningColor).Bold();
const Style statusHealthyStyle = Style().Foreground("#5FFFD2").Bold();
const Style tableBorderStyle = Style().Foreground("#5FFFD2");
const Style tableHeaderStyle = Style().Foreground("#5FFFD2").Bold();
const Style scrollThumbStyle = Style().Foreground(primaryColor);
const Style scrollTrackStyle = Style().Foreground(borderColor);
const Style toolContextStyle = Style().Foreground(mutedColor);
const Style sectionBoxStyle =
    Style().WithBorder(kRoundedBorder).BorderForeground(borderColor).Padding(0, 2).MarginBottom(1);
const Style threadLinkStyle = Style().Foreground(mutedColor).Italic().MarginTop(2);
const Style toolAvailableStyle = Style().Foreground(successColor);
const Style toolMissingStyle = Style().Foreground(errorColor);
const Style userMessageStyle =
    Style().Foreground(userMessageForeground).Background(primaryColor).Padding(0, 1).MarginLeft(2);
const Style inputBoxIdleStyle =
    Style().WithBorder(kRoundedBorder).BorderForeground(borderColor).Padding(0, 1);
const Style inputBoxActiveStyle =
    Style().WithBorder(kRoundedBorder).BorderForeground(primaryColor).Padding(0, 1);
const Style spinnerStyle = Style().Foreground(primaryColor);
const Style userLabelStyle = Style().Foreground(primaryColor).Bold();
const Style assistantLabelStyle = Style().Foreground(primaryColor).Bold();
const Style dividerStyle = Style().Foreground(borderColor);

}  // namespace dozurazi::render
