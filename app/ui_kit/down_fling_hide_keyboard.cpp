/*
 * Spots a quick downward swipe over one widget and its descendants through an application-wide
 * event filter. The filter passes the global position and time of each matching press or release
 * to the helper, together with the action that runs hide(). It returns false on every path, so the
 * widgets still get their events.
 */
#include "ui_kit/down_fling_hide_keyboard.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QMouseEvent>
#include <QTouchEvent>
#include <QWidget>

namespace mirt::ui_kit {

DownFlingHideKeyboard::DownFlingHideKeyboard(QWidget* child, std::function<void()> onBeforeHide,
                                             double minVelocity, double minDistance)
    : QObject(child), m_child(child), m_onBeforeHide(std::move(onBeforeHide)),
      m_helper(minVelocity, minDistance)
{
    // Presses land on the child's descendants; only an application filter sees them all
    // before any of them is consumed.
    qApp->installEventFilter(this);
}

DownFlingHideKeyboard::~DownFlingHideKeyboard()
{
    qApp->removeEventFilter(this);
}

bool DownFlingHideKeyboard::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::TouchBegin;
    const bool release = type == QEvent::MouseButtonRelease || type == QEvent::TouchEnd;
    // Once the child is destroyed the guarded pointer is null and events are left alone.
    if ((!press && !release) || !watched->isWidgetType() || !m_child)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != m_child && !m_child->isAncestorOf(widget))
        return false;
    // Only mouse buttons and touch begin or end get this far, and both event classes derive from
    // QPointerEvent.
    auto* pointer = static_cast<QPointerEvent*>(event);
    if (pointer->points().isEmpty())
        return false;
    // Global positions: a press that a descendant ignores reaches its parents as well.
    const QPointF pos = pointer->points().first().globalPosition();
    const qint64 time = qint64(pointer->timestamp());
    if (press)
        m_helper.handlePointerDown(pos, time);
    else
        m_helper.handlePointerUp(pos, time, [this] { hide(); });
    return false;
}

void DownFlingHideKeyboard::hide()
{
    // The callback runs while the focus is still in place.
    if (m_onBeforeHide)
        m_onBeforeHide();
    // The focus is taken from whichever widget of the application holds it, even one outside the
    // child.
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    if (QInputMethod* im = QGuiApplication::inputMethod())
        im->hide();
    emit flung();
}

} // namespace mirt::ui_kit
