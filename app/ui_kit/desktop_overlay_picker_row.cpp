/*
 * Lays out and paints one row of a list and translates mouse events into focus reports and taps.
 * Enter events and moves without a button go through reportPointer to the focus controller, whose
 * answers decide whether onFocusChanged runs; the row does not change its own highlight there. New
 * marks arrive through setState, which stores them, restyles the title and repaints. A left press
 * followed by a left release inside the row runs onTap, unless a leave event came between.
 */
#include "ui_kit/desktop_overlay_picker_row.h"

#include "ui_kit/app_picker_list_item.h"
#include "ui_kit/app_picker_list_item_metrics.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/picker_list_focus_controller.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <cmath>

namespace mirt::ui_kit {

namespace {

// Layout margins are whole pixels, so each side goes to the nearest integer, halves away from
// zero: 12.5 becomes 13.
QMargins rounded(const QMarginsF& m)
{
    return QMargins(int(std::lround(m.left())), int(std::lround(m.top())),
                    int(std::lround(m.right())), int(std::lround(m.bottom())));
}

// Only a mouse pointer drives the highlight: mouse events that a touch screen or a pen
// produced carry that device and are left out.
bool isMouse(const QPointerEvent& event)
{
    const QPointingDevice* device = event.pointingDevice();
    // An event without a device counts as a mouse, and so does a touch pad.
    return device == nullptr || device->type() == QInputDevice::DeviceType::Mouse ||
           device->type() == QInputDevice::DeviceType::TouchPad;
}

} // namespace

DesktopOverlayPickerRow::DesktopOverlayPickerRow(Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options))
{
    setObjectName(QStringLiteral("DesktopOverlayPickerRow"));
    // Without tracking, Qt sends moves only while a button is held, and those are the ones
    // mouseMoveEvent leaves out.
    setMouseTracking(true);
    // The row itself sees every mouse move, also over its icon and title.
    for (QWidget* part : {m_options.leading, m_options.title, m_options.trailing}) {
        if (part != nullptr)
            part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    auto* row = new QHBoxLayout(this);
    row->setSpacing(0);
    // The item margin lies outside the box that paintEvent draws and the padding inside it, so the
    // parts need both to sit within the tinted surface.
    row->setContentsMargins(rounded(AppPickerListItemMetrics::itemMargin(this) +
                                    AppPickerListItemMetrics::itemPadding(this)));
    if (m_options.leading) {
        row->addWidget(m_options.leading);
        row->addSpacing(kLeadingGap);
    }
    // The title takes the spare width. Without one, a stretch does, which keeps the trailing part
    // at the far edge.
    if (m_options.title)
        row->addWidget(m_options.title, 1);
    else
        row->addStretch(1);
    if (m_options.trailing)
        row->addWidget(m_options.trailing);
    restyleTitle();
}

void DesktopOverlayPickerRow::setState(bool isSelected, bool isFocused, int itemCount)
{
    // Stored ahead of the early return: a new list length alone needs no repaint, but the next
    // pointer report must pass the current count.
    m_options.itemCount = itemCount;
    if (isSelected == m_options.isSelected && isFocused == m_options.isFocused)
        return;
    m_options.isSelected = isSelected;
    m_options.isFocused = isFocused;
    restyleTitle();
    update();
}

void DesktopOverlayPickerRow::restyleTitle()
{
    // The cast gives null for a missing title and also for one that is not a QLabel; such a title
    // keeps its own look.
    auto* label = qobject_cast<QLabel*>(m_options.title);
    if (label == nullptr)
        return;
    const AppTheme theme = AppThemeNotifier::of(this);
    label->setFont(AppPickerListItem::titleFont(theme, m_options.isSelected));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText,
                     AppPickerListItem::titleColor(theme.scheme, m_options.isSelected,
                                                   m_options.isFocused));
    label->setPalette(palette);
}

void DesktopOverlayPickerRow::paintEvent(QPaintEvent*)
{
    const AppColorScheme scheme = AppThemeNotifier::of(this).scheme;
    // Leaves out the same item margin as the layout does, so neighbouring tints stay apart by that
    // margin.
    const QRectF box = QRectF(rect()).marginsRemoved(AppPickerListItemMetrics::itemMargin(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor background = AppPickerListItem::rowBackgroundColor(
        scheme, m_options.isFocused, m_options.isSelected);
    if (background.alpha() > 0) {
        painter.setBrush(background);
        painter.drawRoundedRect(box, kRadius, kRadius);
    }
    // The press tint is translucent and goes on top of the background, so a highlighted or
    // selected row stays recognisable while pressed.
    if (m_pressed) {
        QColor press = scheme.primary;
        press.setAlphaF(float(kPressOpacity));
        painter.setBrush(press);
        painter.drawRoundedRect(box, kRadius, kRadius);
    }
}

void DesktopOverlayPickerRow::reportPointer(const QPointerEvent& event,
                                            const QPointF& globalPosition)
{
    if (!m_options.pointerFocusEnabled || m_options.focusController == nullptr ||
        !isMouse(event))
        return;
    PickerListFocusController& controller = *m_options.focusController;
    // Both calls are made before their results are combined. Written directly into the || below, a
    // true result from onPointerMove would skip onPointerEnterRow.
    const bool moved = controller.onPointerMove(globalPosition);
    const bool entered = controller.onPointerEnterRow(m_options.index, m_options.itemCount);
    if ((moved || entered) && m_options.onFocusChanged)
        m_options.onFocusChanged();
}

void DesktopOverlayPickerRow::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    reportPointer(*event, event->globalPosition());
}

void DesktopOverlayPickerRow::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    // A move with a button held is a press or a drag and must not shift the highlight.
    if (event->buttons() == Qt::NoButton)
        reportPointer(*event, event->globalPosition());
}

void DesktopOverlayPickerRow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_pressed = true;
    update();
    // Accepting the press keeps it from travelling on to the parent widget.
    event->accept();
}

void DesktopOverlayPickerRow::mouseReleaseEvent(QMouseEvent* event)
{
    // The press is remembered and cleared before the callback, so onTap runs last, with the row's
    // state already settled. A release outside the row clears the press without a tap.
    const bool wasPressed = m_pressed;
    m_pressed = false;
    update();
    event->accept();
    if (wasPressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()) && m_options.onTap)
        m_options.onTap();
}

void DesktopOverlayPickerRow::leaveEvent(QEvent* event)
{
    // Leaving cancels the press, so a later release does not count as a tap.
    m_pressed = false;
    update();
    QWidget::leaveEvent(event);
}

void DesktopOverlayPickerRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Restyling sets the font and palette of the child label, not of this row, so it does not set
    // off this handler again.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        restyleTitle();
}

} // namespace mirt::ui_kit
