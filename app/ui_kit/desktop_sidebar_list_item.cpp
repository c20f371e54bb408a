/*
 * Draws a rounded surface behind a content widget and fades its colour as the selected, hovered
 * and pressed flags change. The event handlers and setSelected change a flag and then call
 * refreshColor, which takes the colour for the current flags from targetColor and animates m_color
 * towards it; paintEvent knows only m_color. A left press and a release on the surface emit
 * tapped.
 */
#include "ui_kit/desktop_sidebar_list_item.h"

#include "ui_kit/app_theme_notifier.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <cmath>

namespace mirt::ui_kit {

namespace {

// Strengths of the tints that targetColor lays on the surface. Hover and press use onSurface and
// the splash uses primary, so a pressed and hovered item carries all three.
constexpr double kHoverOpacity = 0.06;
constexpr double kPressOpacity = 0.04;
constexpr double kSplashOpacity = 0.08;

// `over` laid on `base` at `opacity`, keeping the result's own alpha meaningful over any page.
QColor layered(const QColor& base, const QColor& over, double opacity)
{
    const double a0 = base.alphaF();
    const double a1 = over.alphaF() * opacity;
    // On an opaque base the result stays opaque: 0.06 + 1 * 0.94 = 1. On a fully transparent base,
    // an opaque tint at 0.06 keeps its own colour with alpha 0.06.
    const double a = a1 + a0 * (1 - a1);
    // Two fully transparent layers have no colour to mix, and mix would divide by zero.
    if (a <= 0)
        return Qt::transparent;
    auto mix = [&](double c0, double c1) { return (c1 * a1 + c0 * a0 * (1 - a1)) / a; };
    return QColor::fromRgbF(float(mix(base.redF(), over.redF())),
                            float(mix(base.greenF(), over.greenF())),
                            float(mix(base.blueF(), over.blueF())), float(a));
}

QRect rounded(const QRectF& r)
{
    return QRect(int(std::lround(r.left())), int(std::lround(r.top())), int(std::lround(r.width())),
                 int(std::lround(r.height())));
}

} // namespace

DesktopSidebarListItem::DesktopSidebarListItem(QWidget* row, bool selected, QMarginsF insets,
                                               QMarginsF margin, double borderRadius,
                                               QWidget* parent)
    : QWidget(parent), m_row(row), m_selected(selected), m_insets(insets), m_margin(margin),
      m_radius(borderRadius), m_animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("DesktopSidebarListItem"));
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    if (m_row)
        m_row->setParent(this);
    m_animation->setDuration(kColorAnimationMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_color = v.value<QColor>();
        update();
    });
    // Set directly, so an item created as selected starts with its tint instead of fading in.
    m_color = targetColor();
}

void DesktopSidebarListItem::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    refreshColor();
}

QColor DesktopSidebarListItem::targetColor() const
{
    const AppColorScheme& s = AppThemeNotifier::of(this).scheme;
    // Layers are built from the bottom up: selection, hover, then press. Each one blends over the
    // result so far, so changing the order changes the colour.
    QColor color = m_selected ? s.primaryContainer : QColor(Qt::transparent);
    if (m_hovered)
        color = layered(color, s.onSurface, kHoverOpacity);
    if (m_pressed) {
        color = layered(color, s.primary, kSplashOpacity);
        color = layered(color, s.onSurface, kPressOpacity);
    }
    return color;
}

void DesktopSidebarListItem::refreshColor()
{
    const QColor target = targetColor();
    // m_color stays at the shade reached so far and becomes the new start, so entering and leaving
    // quickly turns the fade round without a jump.
    m_animation->stop();
    // A hidden item has no fade to show; it takes the final colour at once and appears with it.
    if (!isVisible()) {
        m_color = target;
        return;
    }
    m_animation->setStartValue(m_color);
    m_animation->setEndValue(target);
    m_animation->start();
}

QSize DesktopSidebarListItem::sizeHint() const
{
    const QSize rowSize = m_row ? m_row->sizeHint() : QSize();
    // Both borders count towards the size: a row 20 high with a margin of 2 and insets of 8 above
    // and below asks for 40.
    const QMarginsF m = m_margin + m_insets;
    return QSize(rowSize.width() + int(std::lround(m.left() + m.right())),
                 rowSize.height() + int(std::lround(m.top() + m.bottom())));
}

QSize DesktopSidebarListItem::minimumSizeHint() const
{
    return QSize(0, sizeHint().height());
}

QRectF DesktopSidebarListItem::surfaceRect() const
{
    // The margin lies outside the surface. Painting, the placing of the content and the hit test
    // on release share this rectangle, so they must change together.
    return QRectF(rect()).marginsRemoved(m_margin);
}

void DesktopSidebarListItem::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_row)
        m_row->setGeometry(rounded(surfaceRect().marginsRemoved(m_insets)));
}

void DesktopSidebarListItem::paintEvent(QPaintEvent*)
{
    if (m_color.alpha() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(surfaceRect(), m_radius, m_radius);
    painter.fillPath(path, m_color);
}

void DesktopSidebarListItem::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    refreshColor();
}

void DesktopSidebarListItem::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    // Dropping the press here means a release that follows the leave emits nothing.
    m_pressed = false;
    refreshColor();
}

void DesktopSidebarListItem::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    refreshColor();
}

void DesktopSidebarListItem::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left release that ends a press taken by this item can be a tap; others go to the base
    // class.
    if (event->button() != Qt::LeftButton || !m_pressed) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    refreshColor();
    // The release must land on the painted surface; one on the margin around it ends the press
    // without a tap. The flag and the colour are updated first, so slots of tapped see the item
    // already released.
    if (surfaceRect().contains(event->position()))
        emit tapped();
}

} // namespace mirt::ui_kit
