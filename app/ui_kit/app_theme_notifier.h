#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"
#include "ui_kit/app_theme.h"

#include <functional>

class QWidget;

namespace mirt::ui_kit {

// Holds the theme the frame has installed, so that screens can read scaled metrics and tokens
// and redraw when the theme changes.
class AppThemeNotifier final : public platform::Notifier<AppTheme> {
public:
    explicit AppThemeNotifier(QObject* parent = nullptr);

    void setTheme(AppTheme theme) { setState(std::move(theme)); }
    // Installs a theme around the application style: `applyStyle` runs with the new theme already
    // readable (widgets that recolour on its palette change see it), and the watchers hear of it
    // only afterwards, because re-polishing for a new style sheet puts back each widget's palette
    // from its previous polish and would undo a recolouring done before it.
    void install(AppTheme theme, const std::function<void(const AppTheme&)>& applyStyle);

    // The theme of the window `widget` lives in; else the theme installed on the application;
    // else the compact light theme at the default text size (single widgets in tests).
    [[nodiscard]] static AppTheme of(const QWidget* widget);
    // The theme used when no frame provides one.
    [[nodiscard]] static AppTheme fallback();

protected:
    [[nodiscard]] bool updateShouldNotify(const AppTheme& previous,
                                          const AppTheme& next) const override;

private:
    bool m_quiet = false;
};

inline const platform::Provider<AppThemeNotifier> appThemeProvider{"appThemeProvider"};

} // namespace mirt::ui_kit
