#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"
#include "ui_kit/app_theme.h"

class QWidget;

namespace mirt::ui_kit {

// Holds the theme the frame has installed, so that screens can read scaled metrics and tokens
// and redraw when the theme changes.
class AppThemeNotifier final : public platform::Notifier<AppTheme> {
public:
    explicit AppThemeNotifier(QObject* parent = nullptr);

    void setTheme(AppTheme theme) { setState(std::move(theme)); }

    // The theme of the window `widget` lives in; else the theme installed on the application;
    // else the compact light theme at the default text size (single widgets in tests).
    [[nodiscard]] static AppTheme of(const QWidget* widget);
    // The theme used when no frame provides one.
    [[nodiscard]] static AppTheme fallback();
};

inline const platform::Provider<AppThemeNotifier> appThemeProvider{"appThemeProvider"};

} // namespace mirt::ui_kit
