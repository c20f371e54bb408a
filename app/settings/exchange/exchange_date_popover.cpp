#include "settings/exchange/exchange_date_popover.h"

#include "ui_kit/app_anchored_popover.h"
#include "ui_kit/app_theme_notifier.h"

#include <QCalendarWidget>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <utility>
#include <algorithm>

namespace mirt::settings {

ExchangeDatePopover::ExchangeDatePopover(QWidget* anchor, QDate initial,
                                         std::function<void(QDate)> onPicked)
    : QFrame(anchor, Qt::Popup), m_onPicked(std::move(onPicked))
{
    setObjectName(QStringLiteral("ExchangeDatePopover"));
    setAttribute(Qt::WA_DeleteOnClose);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(anchor);
    // The calendar's month bar takes the selection colour by default; its month and year
    // buttons would then be drawn in the muted icon-button colour on it and all but vanish.
    setStyleSheet(
        QStringLiteral("#ExchangeDatePopover { background: %1; border: 1px solid %2; "
                       "border-radius: 8px; }"
                       "#qt_calendar_navigationbar { background: %1; }"
                       "#qt_calendar_navigationbar QToolButton { color: %3; font-weight: 600; "
                       "padding: 2px 6px; }"
                       "#qt_calendar_navigationbar QToolButton:hover { background: %4; }")
            .arg(theme.scheme.surfaceContainerHigh.name(), theme.scheme.outlineVariant.name(),
                 theme.scheme.onSurface.name(), theme.scheme.surfaceContainerHighest.name()));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("ExchangeDateCalendar"));
    m_calendar->setGridVisible(false);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    const QDate today = QDate::currentDate();
    m_calendar->setDateRange(firstSelectable(today), lastSelectable(today));
    m_calendar->setSelectedDate(initial.isValid() ? initial : today);
    column->addWidget(m_calendar);
    connect(m_calendar, &QCalendarWidget::activated, this, &ExchangeDatePopover::pick);
    connect(m_calendar, &QCalendarWidget::clicked, this, &ExchangeDatePopover::pick);

    // Under the anchor, kept on its screen.
    adjustSize();
    QPoint at = anchor->mapToGlobal(QPoint(0, anchor->height() + 4));
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        if (at.y() + height() > area.bottom())
            at.setY(anchor->mapToGlobal(QPoint(0, 0)).y() - height() - 4);
        at.setX(std::clamp(at.x(), area.left(), std::max(area.left(), area.right() - width())));
    }
    move(at);
    ui_kit::AppAnchoredPopover::registerOpen(this, [this] { close(); });
}

ExchangeDatePopover::~ExchangeDatePopover()
{
    ui_kit::AppAnchoredPopover::unregisterOpen(this);
}

QDate ExchangeDatePopover::firstSelectable(QDate today)
{
    return QDate(today.year() - kYearSpan, 1, 1);
}

QDate ExchangeDatePopover::lastSelectable(QDate today)
{
    return QDate(today.year() + kYearSpan, 1, 1);
}

void ExchangeDatePopover::pick(QDate day)
{
    const QDate today = QDate::currentDate();
    if (!day.isValid() || day < firstSelectable(today) || day > lastSelectable(today))
        return;
    const auto onPicked = std::exchange(m_onPicked, {});
    close();
    if (onPicked)
        onPicked(day);
}

void ExchangeDatePopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    ui_kit::AppAnchoredPopover::unregisterOpen(this);
}

} // namespace mirt::settings
