#pragma once

#include "editor/vesko_code_editing_controller.h"
#include "editor_engine/view/code_line_span.h"
#include "editor_engine/view/code_text_style.h"
#include "ui_kit/app_color_scheme.h"

#include <QColor>
#include <QTextCharFormat>

namespace mirt::editor_tools {

// The tint of placeholder tokens in the editor: the wide code face at 0.9 of the line's size,
// on the scheme's secondary container colour.
struct TemplatePlaceholderColors final {
    QColor background;
    QColor text;

    // Secondary container at 0.55 opacity (secondary when the scheme has none), on-secondary
    // container at 0.92 (on-secondary when absent).
    [[nodiscard]] static TemplatePlaceholderColors fromScheme(const ui_kit::AppColorScheme& scheme);
};

// `baseStyle` in the wide code face at 0.9 of its size (no size when it has none), in
// `textColor` on `backgroundColor`.
[[nodiscard]] QTextCharFormat templatePlaceholderTextStyle(const QColor& backgroundColor,
                                                           const QTextCharFormat& baseStyle,
                                                           const QColor& textColor);

// The line's span with every placeholder token restyled: formats over the token's units get
// the placeholder style merged in (its properties win), units without a format get it alone;
// everything outside the tokens stays as it was. A line without "‹" is returned untouched
// before any pattern runs.
[[nodiscard]] engine::CodeLineSpan
applyTemplatePlaceholderHighlight(const engine::CodeLineSpan& lineSpan,
                                  const QTextCharFormat& placeholderStyle);

// The line's base text style as a character format: its font families and size and its colour.
[[nodiscard]] QTextCharFormat baseFormatOfCodeTextStyle(const engine::CodeTextStyle& style);

// The note editor's last styling step: every line's placeholders tinted in the colours of the
// scheme of the editor's brightness, at 0.9 of the line's size. The content controller installs
// it with VeskoCodeEditingController::setSpanDecorator.
[[nodiscard]] editor::VeskoCodeEditingController::SpanDecorator templatePlaceholderSpanDecorator();

} // namespace mirt::editor_tools
