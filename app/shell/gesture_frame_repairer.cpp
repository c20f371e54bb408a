#include "shell/gesture_frame_repairer.h"

#include "ui_kit/frame_repair.h"

#include <QCoreApplication>
#include <QEvent>

namespace mirt::shell {

GestureFrameRepairer::GestureFrameRepairer(ChildBuilder buildChild, QWidget* parent)
    : AppHostView(QStringLiteral("GestureFrameRepairer"), std::move(buildChild), parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

GestureFrameRepairer::~GestureFrameRepairer()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

bool GestureFrameRepairer::eventFilter(QObject* watched, QEvent* event)
{
    // A release reaches its native window once before it is passed to the widget under the
    // pointer (and on to its parents), so the window sees each release exactly once.
    if (watched->isWindowType()) {
        if (event->type() == QEvent::MouseButtonRelease)
            ui_kit::FrameRepair::forceWakeScheduler(QStringLiteral("pointerUp"), false);
        else if (event->type() == QEvent::TouchCancel)
            ui_kit::FrameRepair::forceWakeScheduler(QStringLiteral("pointerCancel"), false);
    }
    return false;
}

} // namespace mirt::shell
