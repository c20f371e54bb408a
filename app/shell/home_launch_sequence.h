#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::shell {

class AppRouter;
class HomeLaunchEditor;

// The home screen's launch sequence, run once after its first frame: privacy consent, the
// cold-start update check (not awaited), then a pending create-note quick action or the
// reopening of the last editor session. Each step continues only while the screen lives, and
// each runs once however often the sequence is triggered.
class HomeLaunchSequence final {
public:
    static constexpr double kWideWidth = 600;
    static inline const QString kRestoreSource = QStringLiteral("app_restore");

    struct Services {
        std::function<QCoro::Task<void>(QWidget* screen)> ensureConsent;
        std::function<void()> scheduleColdStartCheck;
        std::function<QCoro::Task<void>()> prepareQuickActions;
        std::function<bool()> consumeCreateNotePending;
        std::function<QCoro::Task<void>(QWidget* screen)> createNote;
        HomeLaunchEditor* editor = nullptr;
        AppRouter* router = nullptr;
        // The window width now; the screen's window by default.
        std::function<double(QWidget* screen)> windowWidth;
        // Asks the wide layout's editor to restore the resumed note as a launch does (its
        // place, and the keyboard); none where no wide editor is shown.
        std::function<void(const QString& noteId)> restoreInWideEditor;
    };

    explicit HomeLaunchSequence(Services services);

    QCoro::Task<void> run(QWidget* screen);

    [[nodiscard]] bool consentChecked() const { return m_consentChecked; }
    [[nodiscard]] bool launchActionsDone() const { return m_launchActionsDone; }

private:
    QCoro::Task<void> restoreLastSession(QPointer<QWidget> screen);

    Services m_services;
    bool m_consentChecked = false;
    bool m_launchActionsDone = false;
};

} // namespace mirt::shell
