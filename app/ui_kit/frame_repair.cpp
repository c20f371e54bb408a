/*
 * Asks the visible top-level windows to repaint, at once and again from a zero timer, and counts
 * the requests. Page transitions add a second request when their animation finishes.
 */
#include "ui_kit/frame_repair.h"

#include "platform/logging.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace mirt::ui_kit {

namespace {

MIRT_LOGGING_CATEGORY(lcFrameRepair, "mirt.ui_kit.FrameRepair")

int& wakes()
{
    static int count = 0;
    return count;
}

void repaintWindows()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible())
            top->update();
    }
}

} // namespace

void FrameRepair::forceWakeScheduler(const QString& reason, bool log)
{
    ++wakes();
    if (log)
        qCDebug(lcFrameRepair).noquote() << "Waking paint:" << reason;
    repaintWindows();
    // The second pass covers changes made by the rest of the current event, after the first
    // update() was asked for.
    QTimer::singleShot(0, qApp, repaintWindows);
}

void FrameRepair::fixDrawerScheduledFrame(bool isOpen)
{
    if (!isOpen)
        forceWakeScheduler(QStringLiteral("drawerClosed"));
}

int FrameRepair::wakeCount()
{
    return wakes();
}

void NavigationRepairObserver::wake(const QString& event, QAbstractAnimation* transition)
{
    if (transition == nullptr) {
        FrameRepair::forceWakeScheduler(event + QStringLiteral(".noAnimation"));
        return;
    }
    // A stopped animation has no finish ahead to wait for.
    if (transition->state() == QAbstractAnimation::Stopped) {
        FrameRepair::forceWakeScheduler(event + QStringLiteral(".alreadySettled"));
        return;
    }
    FrameRepair::forceWakeScheduler(event + QStringLiteral(".start"));
    // With the transition as context the connection goes away with it, and being single-shot it
    // does not fire again when the same animation is reused.
    QObject::connect(
        transition, &QAbstractAnimation::finished, transition,
        [event] { FrameRepair::forceWakeScheduler(event + QStringLiteral(".completed")); },
        Qt::SingleShotConnection);
}

} // namespace mirt::ui_kit
