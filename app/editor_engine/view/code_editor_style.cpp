/*
 * Turns a style with optional settings into concrete fonts and colours, taking from the given
 * palette what the style leaves unset.
 */
#include "editor_engine/view/code_editor_style.h"

#include <QtMath>

namespace mirt::engine {

CodeTextStyle CodeEditorStyle::textStyle(const QPalette& palette) const
{
    QFont font;
    QStringList families;
    if (!fontFamily.isEmpty())
        families << fontFamily;
    // Fallbacks follow the chosen family because Qt tries the families in order.
    families << fontFamilyFallback;
    if (!families.isEmpty())
        font.setFamilies(families);
    font.setStyleHint(QFont::Monospace);
    // Qt needs a pixel size above zero: 13.6 becomes 14, while 0.2 rounds to 0 and is raised to 1.
    font.setPixelSize(qMax(1, qRound(fontSize)));
    return {font, fontHeight, textColor.value_or(palette.color(QPalette::Text))};
}

QColor CodeEditorStyle::resolvedSelectionColor(const QPalette& palette) const
{
    if (selectionColor)
        return *selectionColor;
    // Only the palette's colour is made translucent; an explicit one keeps its own alpha.
    QColor color = palette.color(QPalette::Highlight);
    color.setAlphaF(0.4f);
    return color;
}

QColor CodeEditorStyle::resolvedHighlightColor(const QPalette& palette) const
{
    // Without its own colour, a highlight follows the selection colour, including an explicit one.
    return highlightColor ? *highlightColor : resolvedSelectionColor(palette);
}

QColor CodeEditorStyle::resolvedCursorColor(const QPalette& palette) const
{
    return cursorColor ? *cursorColor : palette.color(QPalette::Text);
}

} // namespace mirt::engine
