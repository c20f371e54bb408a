#pragma once

#include <QString>

class QAbstractAnimation;

namespace mirt::ui_kit {

// Asks every window to draw again after events that must show at once (a drawer closing, a
// page transition, a pointer lifted), so that no change waits for the next unrelated event.
class FrameRepair final {
public:
    // Requests a repaint now and once more after the current event; `reason` is diagnostic.
    static void forceWakeScheduler(const QString& reason, bool log = true);
    // The home screen's drawer callback: wakes when the drawer has closed.
    static void fixDrawerScheduledFrame(bool isOpen);
    // How many wakes have been requested in this process (diagnostics and tests).
    [[nodiscard]] static int wakeCount();
};

// Wakes the windows when a page is pushed, popped or replaced: at once, and again when the
// page's transition has finished.
class NavigationRepairObserver final {
public:
    void didPush(QAbstractAnimation* transition) { wake(QStringLiteral("didPush"), transition); }
    void didPop(QAbstractAnimation* transition) { wake(QStringLiteral("didPop"), transition); }
    void didReplace(QAbstractAnimation* transition)
    {
        wake(QStringLiteral("didReplace"), transition);
    }

private:
    static void wake(const QString& event, QAbstractAnimation* transition);
};

} // namespace mirt::ui_kit
