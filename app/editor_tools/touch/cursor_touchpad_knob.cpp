/*
 * Turns touch and left-button mouse input on a round knob into lock and drag callbacks. Both kinds
 * of input go through the same press, move and finish steps, which share the pressed and dragging
 * flags. A press takes the lock at once, and a drag starts only after the pointer leaves a small
 * slop radius. Painting reads the theme and the selection mode each time.
 */
#include "editor_tools/touch/cursor_touchpad_knob.h"

#include "editor_tools/toolbar/formatting_toolbar_icons.h"
#include "editor_tools/touch/touch_toolbar_icons.h"
#include "ui_kit/app_theme_notifier.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTouchEvent>
#include <cmath>

namespace mirt::editor_tools {

CursorTouchpadKnob::CursorTouchpadKnob(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_callbacks(std::move(callbacks))
{
    setObjectName(QStringLiteral("CursorTouchpadKnob"));
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Without this a press could take the focus away from the editor.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kSize, kSize);
}

void CursorTouchpadKnob::setSelectionMode(bool on)
{
    m_selectionMode = on;
    update();
}

void CursorTouchpadKnob::begin(QPointF global)
{
    m_pressed = true;
    m_dragging = false;
    m_pressAt = global;
    if (m_callbacks.setLocked)
        m_callbacks.setLocked(true);
}

void CursorTouchpadKnob::move(QPointF global)
{
    if (!m_pressed)
        return;
    if (!m_dragging) {
        // A shift of (1, 1) is about 1.41 and stays a press; (2, 1) is about 2.24 and starts a
        // drag.
        if (std::hypot(global.x() - m_pressAt.x(), global.y() - m_pressAt.y()) <= kDragSlop)
            return;
        m_dragging = true;
        // The start call gets the press position, and the update below follows in the same move,
        // so the distance covered inside the slop is not lost.
        if (m_callbacks.onDragStart)
            m_callbacks.onDragStart(m_pressAt);
    }
    if (m_callbacks.onDragUpdate)
        m_callbacks.onDragUpdate(global);
}

void CursorTouchpadKnob::finish()
{
    if (!m_pressed)
        return;
    // Both flags are cleared before the callbacks run, so a callback sees isDragging() as false
    // and a second finish does nothing.
    m_pressed = false;
    const bool dragged = m_dragging;
    m_dragging = false;
    // After a drag with onDragEnd set, the lock is not released here; that is left to the handler.
    // A plain press, or a drag without that handler, releases it directly.
    if (dragged && m_callbacks.onDragEnd)
        m_callbacks.onDragEnd();
    else if (m_callbacks.setLocked)
        m_callbacks.setLocked(false);
}

bool CursorTouchpadKnob::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->points().isEmpty())
            return true;
        // Only the first point steers the knob; further fingers are ignored.
        const QPointF global = touch->points().first().globalPosition();
        if (event->type() == QEvent::TouchBegin)
            begin(global);
        else if (event->type() == QEvent::TouchUpdate)
            move(global);
        else
            finish();
        // An accepted touch keeps its later events coming here and stops Qt from turning it into
        // mouse events, which would run the same steps twice.
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
        finish();
        return true;
    default:
        break;
    }
    return QWidget::event(event);
}

void CursorTouchpadKnob::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        begin(event->globalPosition());
}

void CursorTouchpadKnob::mouseMoveEvent(QMouseEvent* event)
{
    // No button check is needed, as move() ignores positions without an earlier press.
    move(event->globalPosition());
}

void CursorTouchpadKnob::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        finish();
}

void CursorTouchpadKnob::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme.scheme.surfaceContainerHighest;
    fill.setAlphaF(0.7f);
    QColor border = theme.scheme.outlineVariant;
    border.setAlphaF(0.35f);
    const double borderWidth = m_selectionMode ? 2 : 1;
    painter.setPen(QPen(m_selectionMode ? theme.scheme.primary : border, borderWidth));
    painter.setBrush(fill);
    // The pen is centred on the outline, so the ellipse shrinks by half the pen width per side to
    // stay inside the widget: by 1 for the 2-pixel selection border.
    painter.drawEllipse(QRectF(rect()).adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2,
                                                -borderWidth / 2));
    QColor ink = theme.scheme.onSurfaceVariant;
    ink.setAlphaF(0.7f);
    const QIcon icon = FormattingToolbarIcons::render(TouchToolbarIcons::svg(TouchToolbarIcons::Icon::iBeam), ink, 26);
    icon.paint(&painter, QRect((width() - 26) / 2, (height() - 26) / 2, 26, 26));
}

} // namespace mirt::editor_tools
