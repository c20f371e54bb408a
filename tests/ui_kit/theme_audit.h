#pragma once

#include "ui_kit/app_color_scheme.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace mirt::test {

// Widgets under `root` (itself included) that still show a colour of the scheme `stale`: a
// palette colour the widget set for itself, a colour in its own style sheet, or the ink of its
// picture (a label's pixmap, a button's icon), whose red, green and blue are those of a role
// of `stale` and of no role of `current`. One line per finding, naming the widget.
[[nodiscard]] QStringList staleSchemeColours(QWidget* root, const ui_kit::AppColorScheme& current,
                                             const ui_kit::AppColorScheme& stale);

// `scheme` with its role colours moved by a step where they meet a role colour of `other` or
// another of its own, so that an audit between the two tells every role apart.
[[nodiscard]] ui_kit::AppColorScheme distinctScheme(ui_kit::AppColorScheme scheme,
                                                    const ui_kit::AppColorScheme& other);

// Widgets under `root` whose font (as drawn) names `family` first.
[[nodiscard]] QStringList widgetsDrawingFamily(QWidget* root, const QString& family);

} // namespace mirt::test
