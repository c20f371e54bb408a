/*
 * Turns the controller's state into at most one dialog at a time, and into a toast when a dialog
 * phase ends in an error. A change into a dialog phase queues openNow, which checks the state
 * again, builds the dialog and reports it to analytics. m_opening stays set from the queueing
 * until the dialog finishes, so progress changes during a download open no second dialog.
 */
#include "update/app_update_dialog_host.h"

#include "analytics/analytics_service.h"
#include "platform/localized_text.h"
#include "ui_kit/toast.h"
#include "update/app_update_controller.h"
#include "update/app_update_dialog.h"

#include <QTimer>
#include <QWidget>

namespace mirt::update {

AppUpdateDialogHost::AppUpdateDialogHost(AppUpdateController& controller,
                                         analytics::AnalyticsService& analytics,
                                         std::function<QWidget*()> rootNavigator, QObject* parent)
    : QObject(parent), m_controller(controller), m_analytics(analytics),
      m_rootNavigator(std::move(rootNavigator))
{
    connect(&m_controller, &platform::NotifierBase::changed, this,
            &AppUpdateDialogHost::onStateChanged);
    // The state may already be in a dialog phase, so it is looked at once without waiting for a
    // change.
    onStateChanged();
}

void AppUpdateDialogHost::onStateChanged()
{
    const AppUpdateSessionState& state = m_controller.state();
    // Worked out before m_lastPhase is overwritten: sideloadDownloading to error counts, checking
    // to error does not.
    const bool endedInError = isDialogPhase(m_lastPhase) && state.phase == AppUpdatePhase::error;
    m_lastPhase = state.phase;
    // The dialog closes with the error; without a word the user would not know the download or
    // its check failed. A manual check has the settings row tell it instead.
    if (endedInError && state.lastTrigger != AppUpdateTrigger::manual) {
        QWidget* root = m_rootNavigator ? m_rootNavigator() : nullptr;
        const QString text =
            state.errorMessage == QLatin1String("verify_failed")
                ? platform::localized("Update check failed: the downloaded package did not pass "
                                      "verification and was deleted",
                                      "检查更新失败：下载的安装包未通过校验，已删除")
                : platform::localized("Update check failed", "检查更新失败");
        if (root != nullptr) {
            ui_kit::showToast(root, text, ui_kit::ToastKind::error);
        } else {
            ui_kit::showToast(text, ui_kit::ToastKind::error);
        }
    }
    if (!isDialogPhase(state.phase) || m_opening) {
        return;
    }
    // With no widget to open over, nothing is queued and m_opening stays false, so the next change
    // tries again.
    if (m_rootNavigator == nullptr || m_rootNavigator() == nullptr) {
        return;
    }
    m_opening = true;
    // After the current turn, so that the frame that announced the change is drawn first.
    QTimer::singleShot(0, this, [this] { openNow(); });
}

void AppUpdateDialogHost::openNow()
{
    QWidget* root = m_rootNavigator ? m_rootNavigator() : nullptr;
    const AppUpdateSessionState state = m_controller.state();
    // The phase may have moved on or the root widget gone since the timer was set; clearing
    // m_opening lets a later change queue a dialog again.
    if (root == nullptr || !isDialogPhase(state.phase)) {
        m_opening = false;
        return;
    }
    auto* dialog = new AppUpdateDialog(m_controller);
    if (m_reveal) {
        dialog->setReveal(m_reveal);
    }
    m_dialog = dialog;
    connect(dialog, &AppUpdateDialog::finished, this, [this] {
        // Cleared before the controller is told, so that a state change it makes in answer can
        // queue a new dialog.
        m_opening = false;
        m_dialog = nullptr;
        if (isDialogPhase(m_controller.state().phase)) {
            m_controller.onRootDialogRouteClosed();
        }
    });
    dialog->open(root);
    // Without a banner channel the phase name stands in, so the event carries "store" or
    // "sideload" in one case and a name such as "sideloadPrompt" in the other.
    const QString channel = state.bannerChannel
                                ? QString::fromLatin1(channelName(*state.bannerChannel))
                                : QString::fromLatin1(phaseName(state.phase));
    m_analytics.trackEvent(QStringLiteral("update_prompt"),
                           {{QStringLiteral("channel"), channel},
                            {QStringLiteral("result"), QStringLiteral("show")}});
}

} // namespace mirt::update
