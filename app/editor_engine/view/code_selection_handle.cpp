/*
 * Draws a touch selection handle and turns the touches that land on it into taps and drags. Touch
 * events come in through event(), and onTouch() runs a small state machine over m_pressed and
 * m_dragging that reports through the callbacks. Placing and painting both rely on dropCentre(),
 * so the painted tip falls on the leader point. Showing and hiding only fade the opacity and
 * switch input transparency.
 */
#include "editor_engine/view/code_selection_handle.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QStyleHints>
#include <QTouchEvent>

namespace mirt::engine {

// The animation targets the effect, so m_effect has to stay declared before m_fade: members are
// initialised in declaration order.
CodeSelectionHandle::CodeSelectionHandle(Type type, Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_type(type), m_callbacks(std::move(callbacks)),
      m_effect(new QGraphicsOpacityEffect(this)),
      m_fade(new QPropertyAnimation(m_effect, "opacity", this))
{
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // Matches the initial m_visible of false: a new handle is fully faded out and takes no input
    // until setVisibleAnimated(true).
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setFocusPolicy(Qt::NoFocus);
    resize(kTargetSize, kTargetSize);
    m_effect->setOpacity(0);
    setGraphicsEffect(m_effect);
    m_fade->setDuration(kFadeMs);
}

void CodeSelectionHandle::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QPointF CodeSelectionHandle::dropCentre() const
{
    // Where the drop's circle sits relative to the point it hangs from.
    switch (m_type) {
    case Type::left:
        return {-kRadius, kRadius};
    case Type::right:
        return {kRadius, kRadius};
    case Type::collapsed:
        return {0, kRadius * 1.4};
    }
    return {};
}

void CodeSelectionHandle::setLeader(QPointF leader)
{
    const QPointF centre = leader + dropCentre();
    // The widget is centred on the circle, not on the leader. For a right handle with its leader
    // at (100, 50), the circle's centre is (110, 60) and the widget's top left corner (86, 36).
    move((centre - QPointF(kTargetSize / 2.0, kTargetSize / 2.0)).toPoint());
}

void CodeSelectionHandle::setVisibleAnimated(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    // A faded-out handle lets touches through to the text.
    setAttribute(Qt::WA_TransparentForMouseEvents, !visible);
    // Starting from the current opacity avoids a jump when a fade is reversed halfway: hiding at
    // 0.4 runs from 0.4 to 0, still over the full duration.
    m_fade->stop();
    m_fade->setStartValue(m_effect->opacity());
    m_fade->setEndValue(visible ? 1.0 : 0.0);
    m_fade->start();
}

double CodeSelectionHandle::opacity() const
{
    return m_effect->opacity();
}

bool CodeSelectionHandle::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        onTouch(*static_cast<QTouchEvent*>(event));
        // Qt delivers the updates and the end of a touch only to a widget that accepted its begin.
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

void CodeSelectionHandle::onTouch(const QTouchEvent& event)
{
    // Handled before the points are looked at, so a cancel without points still resets the state.
    // Only a drag that had started is reported as cancelled.
    if (event.type() == QEvent::TouchCancel) {
        if (m_dragging && m_callbacks.dragCancel)
            m_callbacks.dragCancel();
        m_pressed = false;
        m_dragging = false;
        return;
    }
    if (event.points().isEmpty())
        return;
    const QEventPoint& point = event.points().first();
    const QPointF global = point.globalPosition();
    switch (point.state()) {
    case QEventPoint::Pressed:
        m_pressed = true;
        m_dragging = false;
        m_pressPoint = global;
        break;
    case QEventPoint::Updated:
        if (!m_pressed)
            return;
        if (!m_dragging) {
            const double slop = QGuiApplication::styleHints()->startDragDistance();
            if (QLineF(m_pressPoint, global).length() < slop)
                return;
            m_dragging = true;
            // The drag starts at the press point, and the same event then sends an update with the
            // current position, so the distance covered within the slop is not lost.
            if (m_callbacks.dragStart)
                m_callbacks.dragStart(m_pressPoint);
        }
        if (m_callbacks.dragUpdate)
            m_callbacks.dragUpdate(global);
        break;
    case QEventPoint::Released:
        if (!m_pressed)
            return;
        m_pressed = false;
        if (m_dragging) {
            m_dragging = false;
            if (m_callbacks.dragEnd)
                m_callbacks.dragEnd(global);
        } else if (m_callbacks.tap) {
            m_callbacks.tap();
        }
        break;
    default:
        break;
    }
}

void CodeSelectionHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    const QPointF centre(kTargetSize / 2.0, kTargetSize / 2.0);
    // The leader point in widget coordinates, undoing the offset of setLeader(): (14, 14) for a
    // right handle, (24, 10) for a collapsed one.
    const QPointF tip = centre - dropCentre();
    QPainterPath drop;
    drop.addEllipse(centre, kRadius, kRadius);
    QPainterPath point;
    if (m_type == Type::collapsed) {
        // A rounded peak reaching up to the caret.
        point.moveTo(tip);
        point.lineTo(centre + QPointF(-kRadius * 0.72, -kRadius * 0.7));
        point.lineTo(centre + QPointF(kRadius * 0.72, -kRadius * 0.7));
        point.closeSubpath();
    } else {
        // The corner nearest the text is square, pointing at the selection end.
        point.addRect(QRectF(tip, centre).normalized());
    }
    // Uniting the paths fills the overlap once, so a translucent colour stays even.
    painter.drawPath(drop.united(point));
}

} // namespace mirt::engine
