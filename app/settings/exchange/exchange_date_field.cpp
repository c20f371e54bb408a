/*
 * Shows an optional day in a line edit with buttons to clear it and to open a calendar. Clear and
 * a picked day both just call m_onChanged; what is displayed changes when the owner calls setDate,
 * which updates the text and the Clear button together. m_popover tracks the open calendar so that
 * a second one is not opened over it.
 */
#include "settings/exchange/exchange_date_field.h"

#include "platform/localized_text.h"
#include "settings/exchange/exchange_date_popover.h"
#include "settings/exchange/exchange_icons.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"

#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QToolButton>

namespace mirt::settings {

ExchangeDateField::ExchangeDateField(std::optional<QDate> date, InitialDate initialDate,
                                     std::function<void(std::optional<QDate>)> onChanged,
                                     QWidget* parent)
    : QWidget(parent), m_initialDate(std::move(initialDate)), m_onChanged(std::move(onChanged))
{
    setObjectName(QStringLiteral("ExchangeDateField"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    const QColor iconColor = theme.scheme.onSurfaceVariant;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("ExchangeDateText"));
    m_text->setReadOnly(true);
    m_text->setPlaceholderText(QStringLiteral("YYYY-MM-DD"));
    m_text->setCursor(Qt::PointingHandCursor);
    // The line edit handles its own mouse events, so a click on it reaches this widget through the
    // filter.
    m_text->installEventFilter(this);
    row->addWidget(m_text, 1);
    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("ExchangeDateClear"));
    m_clear->setIcon(ui_kit::AppIcons::icon(ui_kit::AppIcon::close, iconColor, 18));
    m_clear->setToolTip(platform::localized("Clear", "清除"));
    m_clear->setAccessibleName(m_clear->toolTip());
    row->addWidget(m_clear);
    m_pick = new QToolButton(this);
    m_pick->setObjectName(QStringLiteral("ExchangeDatePick"));
    m_pick->setIcon(ExchangeIcons::icon(ExchangeIcons::Kind::calendar, iconColor, 18));
    m_pick->setToolTip(platform::localized("Pick date", "选择日期"));
    m_pick->setAccessibleName(m_pick->toolTip());
    row->addWidget(m_pick);
    // The old day stays visible until the owner answers with setDate.
    connect(m_clear, &QToolButton::clicked, this, [this] {
        if (m_onChanged)
            m_onChanged(std::nullopt);
    });
    connect(m_pick, &QToolButton::clicked, this, &ExchangeDateField::openPicker);
    // Comes last because setDate writes to the text field and the Clear button. It does not call
    // m_onChanged.
    setDate(date);
}

QString ExchangeDateField::format(QDate date)
{
    // Zero fill keeps the width fixed: 5 January 987 gives "0987-01-05". A null QDate would read
    // "0000-00-00", so an empty field is passed as nullopt instead.
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

void ExchangeDateField::setDate(std::optional<QDate> date)
{
    m_date = date;
    m_text->setText(date ? format(*date) : QString());
    m_clear->setVisible(date.has_value());
}

void ExchangeDateField::openPicker()
{
    // The popover deletes itself on closing, which resets this QPointer and lets the field open
    // again.
    if (m_popover)
        return;
    // The day set wins, then the owner's suggestion; without either, the null date makes the
    // popover start on today.
    const QDate initial = m_date ? *m_date : (m_initialDate ? m_initialDate() : QDate());
    // The pick is reported after the popover has closed, so the callback checks that the field
    // still exists.
    QPointer<ExchangeDateField> self(this);
    m_popover = new ExchangeDatePopover(m_text, initial, [self](QDate day) {
        if (self && self->m_onChanged)
            self->m_onChanged(day);
    });
    m_popover->show();
    m_popover->calendar()->setFocus();
}

bool ExchangeDateField::eventFilter(QObject* watched, QEvent* event)
{
    // Waiting for the release lets the opening click finish before the popup takes over the mouse.
    if (watched == m_text && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && isEnabled()) {
        openPicker();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace mirt::settings
