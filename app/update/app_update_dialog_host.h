#pragma once

#include "update/app_update_dialog.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace mirt::analytics {
class AnalyticsService;
}

namespace mirt::update {

class AppUpdateController;

// Opens the update dialog whenever the update state enters a dialog phase, one at a time, and
// tells the controller when it was closed while an offer still stood. Lives in the frame's
// chain of hosts; `rootNavigator` gives the widget the dialog opens over (none before the
// frame exists). A download the dialog started that then fails is told as a toast there, unless
// a check from the settings row is waiting to tell it.
class AppUpdateDialogHost final : public QObject {
    Q_OBJECT
public:
    AppUpdateDialogHost(AppUpdateController& controller, analytics::AnalyticsService& analytics,
                        std::function<QWidget*()> rootNavigator, QObject* parent = nullptr);

    [[nodiscard]] AppUpdateDialog* openDialog() const { return m_dialog; }
    // Handed to every dialog it opens; none: the desktop's file manager.
    void setReveal(AppUpdateDialog::Reveal reveal) { m_reveal = std::move(reveal); }

private:
    void onStateChanged();
    void openNow();

    AppUpdateController& m_controller;
    analytics::AnalyticsService& m_analytics;
    std::function<QWidget*()> m_rootNavigator;
    AppUpdateDialog::Reveal m_reveal;
    QPointer<AppUpdateDialog> m_dialog;
    bool m_opening = false;
    // The phase at the last change: an error right after a dialog phase ended the dialog's work.
    AppUpdatePhase m_lastPhase = AppUpdatePhase::idle;
};

} // namespace mirt::update
