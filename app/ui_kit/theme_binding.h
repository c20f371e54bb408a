#pragma once

#include "ui_kit/app_theme.h"

#include <QIcon>
#include <QObject>
#include <functional>

class QLabel;
class QWidget;

namespace mirt::ui_kit {

// How a widget keeps what it computes from the theme (a style sheet of its own, pictures of
// icons, a font, a web page's colour class) current. `bind` runs the restyle at once with the
// theme of the widget's window and again after every theme the application installs, for as
// long as the owner lives. Installing a theme (AppStyle::apply) announces it last, after the
// application style and the carried-over role colours, so what a restyle sets stays.
class ThemeBinding final : public QObject {
    Q_OBJECT
public:
    using Restyle = std::function<void(const AppTheme&)>;

    // `owner` ends the binding; `source` is the widget whose window's theme is read.
    static void bind(QObject* owner, const QWidget* source, Restyle restyle);
    static void bind(QWidget* owner, Restyle restyle);
    // Shows `icon` as `label`'s picture of `size` pixels and draws it again after each theme
    // switch, so icons that take their colour from the theme never keep the old one.
    static void setLabelIcon(QLabel* label, const QIcon& icon, int size);

    // The process-wide announcer.
    static ThemeBinding& instance();
    // Called by AppStyle::apply once a theme is in place.
    static void announceInstalled();

signals:
    void installed();

private:
    ThemeBinding() = default;
};

} // namespace mirt::ui_kit
