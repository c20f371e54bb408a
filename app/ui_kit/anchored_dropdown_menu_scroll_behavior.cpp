/*
 * Lets the mouse drag the contents of an anchored list's scroll area. apply() sets the scroll bar
 * policies and creates an event filter owned by the area. A left press in the viewport records the
 * widget, the pointer position and the scroll value; later moves are measured against these, and
 * the release ends the gesture.
 */
#include "ui_kit/anchored_dropdown_menu_scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

namespace mirt::ui_kit {

AnchoredDropdownMenuScrollBehavior* AnchoredDropdownMenuScrollBehavior::apply(
    QAbstractScrollArea* area, bool scrollbars)
{
    const Qt::ScrollBarPolicy policy = scrollbars ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
    area->setVerticalScrollBarPolicy(policy);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return new AnchoredDropdownMenuScrollBehavior(area);
}

AnchoredDropdownMenuScrollBehavior::AnchoredDropdownMenuScrollBehavior(QAbstractScrollArea* area)
    : QObject(area), m_area(area)
{
    // Presses land on the row widgets, which a filter on the area alone would not see.
    qApp->installEventFilter(this);
}

bool AnchoredDropdownMenuScrollBehavior::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonRelease)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !m_area)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* viewport = m_area->viewport();
    QScrollBar* bar = m_area->verticalScrollBar();

    if (type == QEvent::MouseButtonPress) {
        const bool inside = widget == viewport || viewport->isAncestorOf(widget);
        // A press elsewhere or with another button leaves this null, so the moves that follow it
        // are ignored.
        m_pressed = inside && mouse->button() == Qt::LeftButton ? widget : nullptr;
        m_pressGlobal = mouse->globalPosition().toPoint();
        m_pressScroll = bar->value();
        m_dragging = false;
        return false;
    }
    // The release sent below passes through this filter as well; m_cancelling lets it reach the
    // row instead of ending the drag.
    if (m_cancelling || !m_pressed || widget != m_pressed)
        return false;
    if (type == QEvent::MouseMove) {
        const int dy = mouse->globalPosition().toPoint().y() - m_pressGlobal.y();
        // A list that fits has a maximum of 0 and never starts a drag, so its rows stay tappable.
        if (!m_dragging && std::abs(dy) >= kDragThreshold && bar->maximum() > 0) {
            m_dragging = true;
            // The row under the press sees its press end away from it, so it does not tap.
            QMouseEvent cancel(QEvent::MouseButtonRelease, QPointF(-1e4, -1e4),
                               QPointF(-1e4, -1e4), Qt::LeftButton, Qt::NoButton,
                               Qt::NoModifier);
            m_cancelling = true;
            QCoreApplication::sendEvent(m_pressed, &cancel);
            m_cancelling = false;
        }
        if (m_dragging) {
            // Measured from the press, not from the last move: a press at scroll value 100
            // followed by 30 pixels down gives 70.
            bar->setValue(m_pressScroll - dy);
            return true;
        }
        return false;
    }
    // Release.
    const bool dragged = m_dragging;
    // After a drag the real release is swallowed, since the row has already had its own.
    m_pressed = nullptr;
    m_dragging = false;
    return dragged;
}

} // namespace mirt::ui_kit
