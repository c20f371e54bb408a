#pragma once

#include "platform/localized_text.h"
#include "ui_kit/app_theme.h"

#include <QString>
#include <functional>

class QWidget;

namespace mirt::shell {

// A notice shown instead of the application (the documents root cannot be taken):
// a small window of its own, in the application's look, holding one alert dialog with an OK
// button. It needs nothing of the core or of the state container.
class StandaloneNotice final {
public:
    // Installs `theme` as the application's look and shows the window; `onClosed` runs once,
    // when the dialog is answered or the window is closed. The window deletes itself.
    static QWidget* show(const QString& title, const QString& text, const QString& okLabel,
                         const ui_kit::AppTheme& theme, std::function<void()> onClosed);

    // The light or dark look as the user stored it, following the system when the choice is
    // "system" or cannot be read.
    [[nodiscard]] static ui_kit::AppTheme storedTheme();
    // The interface language as the user stored it, else the system's, resolved to a supported
    // one as the frame would.
    [[nodiscard]] static platform::LocalizationKind storedLanguage();
};

} // namespace mirt::shell
