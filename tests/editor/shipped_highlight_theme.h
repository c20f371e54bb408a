#pragma once
// The note text colours the program ships, put in force for one brightness; the test target
// defines VESKO_SHELL_ASSETS_DIR.

#include "editor/highlight_style.h"
#include "editor/highlight_text_style_parser.h"
#include "ui_kit/app_theme.h"

#include <QString>

namespace mirt::testing {

inline void setShippedHighlightTheme(ui_kit::AppBrightness brightness)
{
    const bool dark = brightness == ui_kit::AppBrightness::dark;
    editor::HighlightStyle::setTheme(
        brightness, editor::HighlightTextStyleParser::parseFromFile(
                        QStringLiteral(VESKO_SHELL_ASSETS_DIR "/markdown-theme/") +
                        (dark ? QStringLiteral("atom-one-dark.yaml")
                              : QStringLiteral("atom-one-light.yaml"))));
}

} // namespace mirt::testing
