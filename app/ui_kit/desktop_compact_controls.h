#pragma once

#include "ui_kit/app_theme.h"

#include <QColor>
#include <QMarginsF>
#include <QString>

namespace mirt::ui_kit {

// Text, outlined, elevated and filled buttons of the dense look.
struct CompactButtonStyle {
    double minWidth = 40;
    double minHeight = 32;
    double paddingH = 12;
    double paddingV = 6;
    double iconSize = 18;
    double radius = 8;
    // Elevated and filled buttons lie flat: no elevation, shadow or tint.
    bool flat = false;

    bool operator==(const CompactButtonStyle&) const = default;
};

// Icon buttons of the dense look: a circle of `size` with `padding` round an icon of `iconSize`.
struct CompactIconButtonStyle {
    double padding = 4;
    double size = 24;
    double iconSize = 16;

    bool operator==(const CompactIconButtonStyle&) const = default;
};

class DesktopCompactButtons final {
public:
    [[nodiscard]] static CompactButtonStyle filledButtonTheme();
    [[nodiscard]] static CompactButtonStyle elevatedButtonTheme();
    // Padding 4, size 24 and icon 16, each times the effective scale.
    [[nodiscard]] static CompactIconButtonStyle iconButtonThemeFor(double userScale);
};

// The look of a tag input field: dense, filled, with a rounded outline that turns the focus
// colour (or the error colour) while editing.
struct TagInputDecoration {
    QColor fillColor;
    QColor borderColor;
    QColor focusedBorderColor;
    QColor hintColor;
    QString hintText;
    QMarginsF contentPadding{8, 5, 8, 5};
    double radius = 16;
    double borderWidth = 1;
    double focusedBorderWidth = 1.5;

    // A style sheet for one line edit. Style sheet borders are whole pixels: the focused
    // border rounds up to 2 and the padding gives back the difference so the text stays put.
    [[nodiscard]] QString styleSheet() const;

    bool operator==(const TagInputDecoration&) const = default;
};

class DesktopCompactInputs final {
public:
    [[nodiscard]] static TagInputDecoration
    tagInputDecoration(const QColor& errorColor, const QColor& fillColor,
                       const QColor& focusedBorderColor, bool hasError, const QColor& hintColor,
                       const QString& hintText, const QColor& outlineColor);
    // The theme's chips with the dense values.
    [[nodiscard]] static AppChipMetrics resolveChipTheme(const AppTheme& theme);
};

} // namespace mirt::ui_kit
