/*
 * Draws a single tag as a rounded chip and turns mouse input on it into two callbacks, one for the
 * label and one for the close mark. The constructor reserves an empty strip for the mark, and
 * closeMarkRect() works out the same square again for painting and hit testing, so the two
 * calculations must agree. partAt() feeds both hovering and clicking; the part under a press is
 * kept in m_pressed until the release or until the pointer leaves. A chip that is not enabled has
 * no mark and answers no part, though the wheel still scrolls its label.
 */
#include "spaces/tag_chip.h"

#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_controls.h"
#include "ui_kit/horizontal_scroll_fade.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

namespace mirt::spaces {

namespace {

constexpr double kChipHoverOpacity = 0.08;
constexpr double kCloseHoverOpacity = 0.14;
constexpr double kChipSelectedOpacity = 0.12;
constexpr int kCloseGap = 2;

// Scales the colour's own alpha rather than replacing it: alpha 0.5 at opacity 0.14 gives 0.07.
QColor chipTint(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

} // namespace

TagChip::TagChip(Options options, QWidget* parent) : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("TagChip"));
    // Without tracking, moves arrive only while a button is held, and hovering would not show.
    setMouseTracking(true);
    setAttribute(Qt::WA_NoSystemBackground);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const ui_kit::AppChipMetrics chip = ui_kit::DesktopCompactInputs::resolveChipTheme(theme);

    m_label = new QLabel(m_options.tag);
    m_label->setObjectName(QStringLiteral("TagChipLabel"));
    const QFont font = theme.fontOfSize(chip.labelSize, 500);
    m_label->setFont(font);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, theme.scheme.onSurface);
    m_label->setPalette(palette);
    // pixelSize() is -1 for a font sized in points, hence the fallback; a 12 pixel font gives a
    // fade of 12 + 8 = 20.
    const double fadeWidth =
        (font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF()) + kFadeExtra;
    m_fade = new ui_kit::HorizontalScrollFade(m_label, ui_kit::HorizontalScrollFadeMode::content,
                                              fadeWidth);
    // The chip takes every press itself: label clicks edit, the wheel scrolls the strip.
    m_fade->setAttribute(Qt::WA_TransparentForMouseEvents);

    auto* row = new QHBoxLayout(this);
    // With a mark, the right margin leaves out the label padding, as the mark itself ends paddingH
    // from the edge.
    const int left = int(std::lround(chip.paddingH + chip.labelPaddingH));
    const int right = m_options.enabled ? int(std::lround(chip.paddingH))
                                        : int(std::lround(chip.paddingH + chip.labelPaddingH));
    row->setContentsMargins(left, 0, right, 0);
    row->setSpacing(kCloseGap);
    row->addWidget(m_fade, 1);
    if (m_options.enabled) {
        // Only space is kept here, since paintEvent() draws the mark; the size must stay equal to
        // the one in closeMarkRect().
        const int mark = int(std::lround(chip.deleteIconSize + 4));
        row->addSpacing(mark);
        setCursor(Qt::PointingHandCursor);
    }
    setFixedHeight(m_options.height);
    setMaximumWidth(kMaxWidth);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QRect TagChip::closeMarkRect() const
{
    if (!m_options.enabled)
        return {};
    const ui_kit::AppChipMetrics chip =
        ui_kit::DesktopCompactInputs::resolveChipTheme(ui_kit::AppThemeNotifier::of(this));
    const int mark = int(std::lround(chip.deleteIconSize + 4));
    const int right = width() - int(std::lround(chip.paddingH));
    // With a width of 100, height 28, paddingH 6 and deleteIconSize 14, the mark is 18 wide and
    // lands at x = 76, y = 5.
    return QRect(right - mark, (height() - mark) / 2, mark, mark);
}

QRect TagChip::labelRect() const
{
    return m_fade->geometry();
}

TagChip::Part TagChip::partAt(const QPoint& position) const
{
    if (!m_options.enabled)
        return Part::none;
    // The mark answers a little beyond its circle, up to the chip's edge.
    const QRect mark = closeMarkRect();
    // Tested before the label because rect() holds the mark too; only x counts, so a mark starting
    // at 76 answers from 74 at every height.
    if (position.x() >= mark.left() - kCloseGap)
        return Part::closeMark;
    return rect().contains(position) ? Part::label : Part::none;
}

void TagChip::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

void TagChip::setHovered(Part part)
{
    if (part == m_hovered)
        return;
    m_hovered = part;
    update();
}

void TagChip::paintEvent(QPaintEvent*)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    const ui_kit::AppChipMetrics chip = ui_kit::DesktopCompactInputs::resolveChipTheme(theme);
    const ui_kit::AppColorScheme& scheme = theme.scheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = std::min(chip.radius, box.height() / 2);
    painter.setPen(QPen(chipTint(scheme.outlineVariant, 0.8), 1));
    painter.setBrush(scheme.surfaceContainerHigh.isValid() ? scheme.surfaceContainerHigh
                                                           : scheme.surface);
    painter.drawRoundedRect(box, radius, radius);
    if (m_selected) {
        // One pixel in from the edge in all, so the 2 pixel outline lies fully inside the widget
        // and is not clipped.
        const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(QPen(scheme.primary, 2));
        painter.setBrush(chipTint(scheme.primary, kChipSelectedOpacity));
        painter.drawRoundedRect(inner, radius, radius);
    }
    if (m_hovered == Part::label) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(chipTint(scheme.onSurface, kChipHoverOpacity));
        painter.drawRoundedRect(box, radius, radius);
    }
    if (!m_options.enabled)
        return;
    // Converted to QRectF first, whose center() is exact; QRect::center() rounds to whole pixels
    // and could shift the icon.
    const QRectF mark(closeMarkRect());
    if (m_hovered == Part::closeMark) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(chipTint(scheme.onSurface, kCloseHoverOpacity));
        painter.drawEllipse(mark);
    }
    const double icon = chip.deleteIconSize * 0.8;
    ui_kit::AppIcons::paint(painter, ui_kit::AppIcon::close,
                            QRectF(mark.center().x() - icon / 2, mark.center().y() - icon / 2,
                                   icon, icon),
                            scheme.onSurfaceVariant);
}

void TagChip::mouseMoveEvent(QMouseEvent* event)
{
    setHovered(partAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void TagChip::leaveEvent(QEvent* event)
{
    setHovered(Part::none);
    m_pressed = Part::none;
    QWidget::leaveEvent(event);
}

void TagChip::mousePressEvent(QMouseEvent* event)
{
    // The base handler ignores the event, which lets the parent widget have it.
    if (event->button() != Qt::LeftButton || !m_options.enabled) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = partAt(event->position().toPoint());
    event->accept();
}

void TagChip::mouseReleaseEvent(QMouseEvent* event)
{
    // Cleared before anything else, so one press can lead to at most one callback.
    const Part pressed = std::exchange(m_pressed, Part::none);
    if (event->button() != Qt::LeftButton || pressed == Part::none) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    // A press on the label released over the mark, or the reverse, does nothing.
    if (partAt(event->position().toPoint()) != pressed)
        return;
    if (pressed == Part::closeMark && m_options.onRemove)
        m_options.onRemove();
    else if (pressed == Part::label && m_options.onLabelClicked)
        m_options.onLabelClicked();
}

void TagChip::wheelEvent(QWheelEvent* event)
{
    QScrollBar* bar = m_fade->scrollArea()->horizontalScrollBar();
    if (bar->maximum() <= 0) {
        QWidget::wheelEvent(event);
        return;
    }
    const QPoint delta = event->angleDelta();
    const int step = std::abs(delta.x()) > std::abs(delta.y()) ? delta.x() : delta.y();
    // A usual notch of 120 moves 30 pixels, towards the start when positive; setValue() keeps the
    // result in range.
    bar->setValue(bar->value() - step / 4);
    event->accept();
}

} // namespace mirt::spaces
