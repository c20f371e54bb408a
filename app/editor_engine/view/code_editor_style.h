#pragma once

#include "editor_engine/view/code_text_style.h"

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::engine {

// Fonts and colours of an editor; every colour may be absent and then comes from the palette.
struct CodeEditorStyle final {
    double fontSize = 13;
    QString fontFamily;
    QStringList fontFamilyFallback;
    // Line height as a multiple of the font size; 0 takes the font's own line spacing.
    double fontHeight = 0;
    std::optional<QColor> textColor;
    std::optional<QColor> backgroundColor;
    std::optional<QColor> selectionColor;
    std::optional<QColor> highlightColor;
    std::optional<QColor> cursorColor;

    [[nodiscard]] bool operator==(const CodeEditorStyle&) const = default;

    // The base text style with the resolved text colour.
    [[nodiscard]] CodeTextStyle textStyle(const QPalette& palette) const;
    [[nodiscard]] QColor resolvedSelectionColor(const QPalette& palette) const;
    [[nodiscard]] QColor resolvedHighlightColor(const QPalette& palette) const;
    [[nodiscard]] QColor resolvedCursorColor(const QPalette& palette) const;
};

} // namespace mirt::engine
