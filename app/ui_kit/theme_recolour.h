#pragma once

#include "ui_kit/app_color_scheme.h"

#include <QList>
#include <QStringList>
#include <optional>

class QWidget;

namespace mirt::ui_kit {

// Carries widgets built under one colour scheme over to another. Screens colour much of
// themselves once, when they are built; after a theme switch their texts kept the old look
// (dark text on the dark surface). Every palette colour a widget set for itself, and every
// colour in its own style sheet, whose red, green and blue are one of the old scheme's roles
// becomes the new scheme's colour of that role, keeping its opacity. Pictures drawn with a
// colour (icons) are left to the screens that redraw them.
class ThemeRecolour final {
public:
    using Role = QColor AppColorScheme::*;

    static void apply(const AppColorScheme& from, const AppColorScheme& to,
                      const QList<QWidget*>& widgets);
    // The same for the interface font: a widget whose font names `from` first (its size and
    // weight set from the theme, the family with them) takes the families `to`. Widgets polished
    // under the application style sheet keep the family they had then, whatever the application
    // font becomes, so a font chosen or deleted later would not reach them otherwise.
    static void applyFamily(const QString& from, const QStringList& to,
                            const QList<QWidget*>& widgets);
    // The role whose colour has the red, green and blue of `colour` in `scheme`, text roles
    // first; none when it is no colour of the scheme.
    [[nodiscard]] static std::optional<Role> roleOf(const AppColorScheme& scheme,
                                                    const QColor& colour);
};

} // namespace mirt::ui_kit
