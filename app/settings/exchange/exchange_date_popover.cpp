/*
 * Shows a month calendar as a popup beside an anchor widget and reports at most one picked day.
 * The constructor sets the range and the look, then places the window and registers it with
 * AppAnchoredPopover; hiding or destroying it takes it off again. Mouse, keyboard and direct calls
 * all end in pick(), which checks the day, closes the popup and then runs the callback.
 */
#include "settings/exchange/exchange_date_popover.h"

#include "ui_kit/app_anchored_popover.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"

#include <QCalendarWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QTextCharFormat>
#include <QToolButton>
#include <QTransform>
#include <QVBoxLayout>
#include <utility>
#include <algorithm>

namespace mirt::settings {

ExchangeDatePopover::ExchangeDatePopover(QWidget* anchor, QDate initial,
                                         std::function<void(QDate)> onPicked)
    : QFrame(anchor, Qt::Popup), m_onPicked(std::move(onPicked))
{
    setObjectName(QStringLiteral("ExchangeDatePopover"));
    // The object goes away on closing, so whoever holds it needs a QPointer, as ExchangeDateField
    // uses.
    setAttribute(Qt::WA_DeleteOnClose);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(anchor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("ExchangeDateCalendar"));
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    const QDate today = QDate::currentDate();
    // The range is set before the selected day so that the selection is held to it.
    m_calendar->setDateRange(firstSelectable(today), lastSelectable(today));
    m_calendar->setSelectedDate(initial.isValid() ? initial : today);
    applyLook(theme);
    column->addWidget(m_calendar);
    // A double click can raise both signals; pick() empties the callback on the first, so the day
    // is reported once.
    connect(m_calendar, &QCalendarWidget::activated, this, &ExchangeDatePopover::pick);
    connect(m_calendar, &QCalendarWidget::clicked, this, &ExchangeDatePopover::pick);

    // Under the anchor, kept on its screen.
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // With the anchor's top at 700, its height 30, a popover 250 high and the area's bottom at
        // 799, the first try is 734. As 734 + 250 passes 799, the popover goes above the anchor,
        // at 700 - 250 - 4 = 446.
        if (at.y() + height() > area.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // does not allow. A popover wider than the screen then starts at the left edge.
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
    }
    move(at);
    ui_kit::AppAnchoredPopover::registerOpen(this, [this] { close(); });
}

ExchangeDatePopover::~ExchangeDatePopover()
{
    // hideEvent has normally done this already. It is repeated for a popover destroyed while
    // visible or before it was shown, whose registered close callback would otherwise point at a
    // dead object.
    ui_kit::AppAnchoredPopover::unregisterOpen(this);
}

// Works by three means: a style sheet that finds the calendar's inner widgets by the object names
// Qt gives them, a palette for the cells, and text formats for the header, the weekdays and today.
// Should Qt rename an inner widget, its rules and the arrow icons below would stop applying
// without an error.
void ExchangeDatePopover::applyLook(const ui_kit::AppTheme& theme)
{
    const ui_kit::AppColorScheme& scheme = theme.scheme;
    const auto css = [](const QColor& color, double opacity = 1.0) {
        return ui_kit::AppStyle::cssColor(color, opacity);
    };
    // The month bar, its menu and the year field take the card's colours; the month bar would
    // otherwise take the selection colour, with its buttons drawn in the muted colour on it.
    setStyleSheet(
        QStringLiteral(
            "#ExchangeDatePopover { background: %1; border: 1px solid %2; border-radius: 8px; }"
            "#qt_calendar_navigationbar { background: %1; }"
            "#qt_calendar_navigationbar QToolButton { color: %3; background: transparent; "
            "border: none; border-radius: 6px; font-weight: 600; padding: 4px 8px; }"
            "#qt_calendar_navigationbar QToolButton:hover { background: %4; }"
            "#qt_calendar_navigationbar QToolButton::menu-indicator { image: none; width: 0; }"
            "#qt_calendar_yearedit { color: %3; background: %1; border: 1px solid %5; "
            "border-radius: 6px; selection-background-color: %5; selection-color: %6; }"
            "QMenu { background: %1; border: 1px solid %2; border-radius: 6px; padding: 4px 0; }"
            "QMenu::item { color: %3; padding: 4px 16px; background: transparent; }"
            "QMenu::item:selected { background: %4; }"
            "#qt_calendar_calendarview { background: %1; color: %3; border: none; outline: 0; "
            "selection-background-color: %5; selection-color: %6; }"
            "#qt_calendar_calendarview:disabled { color: %7; }")
            .arg(css(scheme.surfaceContainerHigh), css(scheme.outlineVariant), css(scheme.onSurface),
                 css(scheme.surfaceContainerHighest), css(scheme.primary), css(scheme.onPrimary),
                 css(scheme.onSurface, 0.38)));
    m_calendar->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));

    // Day cells draw from the view's palette; days out of the range in the disabled text colour.
    QPalette palette = m_calendar->palette();
    // Both groups get the same colours, so the calendar looks alike whether or not its window is
    // active.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Base, scheme.surfaceContainerHigh);
        palette.setColor(group, QPalette::AlternateBase, scheme.surfaceContainerHigh);
        palette.setColor(group, QPalette::Window, scheme.surfaceContainerHigh);
        palette.setColor(group, QPalette::Text, scheme.onSurface);
        palette.setColor(group, QPalette::WindowText, scheme.onSurface);
        palette.setColor(group, QPalette::Highlight, scheme.primary);
        palette.setColor(group, QPalette::HighlightedText, scheme.onPrimary);
    }
    QColor disabled = scheme.onSurface;
    disabled.setAlphaF(0.38f);
    palette.setColor(QPalette::Disabled, QPalette::Text, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Base, scheme.surfaceContainerHigh);
    m_calendar->setPalette(palette);

    // Weekday names muted, weekend days like any other (not the stock red), today in the
    // primary colour.
    QTextCharFormat header;
    header.setForeground(scheme.onSurfaceVariant);
    header.setBackground(scheme.surfaceContainerHigh);
    header.setFontWeight(QFont::DemiBold);
    m_calendar->setHeaderTextFormat(header);
    QTextCharFormat day;
    day.setForeground(scheme.onSurface);
    // Qt gives Saturday and Sunday a format of their own, so each weekday is set explicitly.
    for (int weekday = Qt::Monday; weekday <= Qt::Sunday; ++weekday)
        m_calendar->setWeekdayTextFormat(Qt::DayOfWeek(weekday), day);
    QTextCharFormat today;
    today.setForeground(scheme.primary);
    today.setFontWeight(QFont::Bold);
    // A date's format is applied over that of its weekday, so today keeps the primary colour
    // despite the loop above.
    m_calendar->setDateTextFormat(QDate::currentDate(), today);

    constexpr int kArrowSize = 20;
    const QIcon next = ui_kit::AppIcons::icon(ui_kit::AppIcon::chevronRight, scheme.onSurfaceVariant,
                                              kArrowSize);
    const QPixmap nextPixmap = next.pixmap(kArrowSize, kArrowSize);
    // Mirroring the right chevron gives a left one of the same size and weight.
    const QIcon previous(nextPixmap.transformed(QTransform().scale(-1, 1)));
    if (auto* button = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth"))) {
        button->setIcon(previous);
        button->setIconSize(QSize(kArrowSize, kArrowSize));
    }
    if (auto* button = m_calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"))) {
        button->setIcon(next);
        button->setIconSize(QSize(kArrowSize, kArrowSize));
    }
}

// For 9 March 2026 this is 1 January 2006.
QDate ExchangeDatePopover::firstSelectable(QDate today)
{
    return QDate(today.year() - kYearSpan, 1, 1);
}

// The range ends on the first day of the last year, not its end: for 9 March 2026, 1 January 2046
// can be picked and 2 January 2046 cannot.
QDate ExchangeDatePopover::lastSelectable(QDate today)
{
    return QDate(today.year() + kYearSpan, 1, 1);
}

void ExchangeDatePopover::pick(QDate day)
{
    const QDate today = QDate::currentDate();
    // Direct callers can pass a day the calendar would not offer, so the range is checked again; a
    // refused day leaves the popover open.
    if (!day.isValid() || day < firstSelectable(today) || day > lastSelectable(today))
        return;
    // Moving the callback into a local makes a later pick silent and lets it run after close()
    // without touching this object, which closing may delete.
    const auto onPicked = std::exchange(m_onPicked, {});
    close();
    if (onPicked)
        onPicked(day);
}

void ExchangeDatePopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    // Deletion after closing is deferred, so the entry is removed on hiding already and a hidden
    // popover does not stay registered as open.
    ui_kit::AppAnchoredPopover::unregisterOpen(this);
}

} // namespace mirt::settings
