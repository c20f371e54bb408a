/*
 * Draws the split line and turns left-button presses on it into drag signals that carry the
 * horizontal travel; it moves no area itself. The hover and drag flags feed isHighlighted(), which
 * picks the paint colour, so each change to them calls update().
 */
#include "ui_kit/desktop_split_divider.h"

#include "ui_kit/app_theme_notifier.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace mirt::ui_kit {

DesktopSplitDivider::DesktopSplitDivider(QWidget* parent)
    : QWidget(parent), m_theme(buildDesktopSplitViewTheme(parent))
{
    setObjectName(QStringLiteral("DesktopSplitDivider"));
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::SplitHCursor);
}

void DesktopSplitDivider::setTheme(const DesktopSplitViewTheme& theme)
{
    m_theme = theme;
    update();
}

void DesktopSplitDivider::placeAt(double lineX, int top, int height)
{
    const double left = lineX - m_theme.grabExtent;
    const double width = m_theme.thickness + 2 * m_theme.grabExtent;
    setGeometry(int(std::lround(left)), top, int(std::lround(width)), height);
    raise();
}

void DesktopSplitDivider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRectF line(m_theme.grabExtent, 0, m_theme.thickness, height());
    painter.fillRect(line, isHighlighted() ? m_theme.highlightedColor : m_theme.color);
}

void DesktopSplitDivider::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void DesktopSplitDivider::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

void DesktopSplitDivider::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    // The position is global because the divider moves along with the drag; local coordinates
    // would shift under the pointer and falsify the travel.
    m_pressX = event->globalPosition().x();
    update();
    emit dragStarted();
}

void DesktopSplitDivider::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    emit dragMoved(event->globalPosition().x() - m_pressX);
}

void DesktopSplitDivider::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_dragging || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    update();
    emit dragEnded();
}

} // namespace mirt::ui_kit
