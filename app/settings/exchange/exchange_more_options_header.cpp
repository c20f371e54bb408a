/*
 * Shows a clickable row with a title, a badge, an action word and an arrow, and turns clicks and
 * keys into toggleRequested. The header never changes its own state on input: the owner answers
 * the signal by calling setExpanded, which updates the word, the arrow and the accessible name
 * together. The badge is independent of that state and follows setConfigured.
 */
#include "settings/exchange/exchange_more_options_header.h"

#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/settings/settings_list_divider.h"
#include "ui_kit/theme_binding.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace mirt::settings {

namespace {

// Falls back to the secondary colour when the scheme has no valid tertiary one.
QColor sectionAccent(const ui_kit::AppColorScheme& scheme)
{
    return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
}

} // namespace

ExchangeMoreOptionsHeader::ExchangeMoreOptionsHeader(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ExchangeMoreOptionsHeader"));
    setCursor(Qt::PointingHandCursor);
    // Lets the header take focus by Tab and by click; without focus, keyPressEvent would not be
    // reached.
    setFocusPolicy(Qt::StrongFocus);
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    const QColor accent = sectionAccent(theme.scheme);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 4, 0, 0);
    row->setSpacing(8);

    auto* title = new QLabel(platform::localized("More options", "更多选项"), this);
    title->setObjectName(QStringLiteral("ExchangeMoreOptionsTitle"));
    QFont titleFont = theme.font(ui_kit::AppTextRole::titleSmall);
    titleFont.setWeight(QFont::Bold);
    title->setFont(titleFont);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, accent);
    title->setPalette(palette);
    row->addWidget(title);

    m_badge = new QLabel(platform::localized("Configured", "已配置"), this);
    m_badge->setObjectName(QStringLiteral("ExchangeConfiguredBadge"));
    m_badge->setFont(theme.font(ui_kit::AppTextRole::labelSmall));
    m_badge->setStyleSheet(
        QStringLiteral("#ExchangeConfiguredBadge { background: %1; color: %2; "
                       "border-radius: 9px; padding: 1px 8px; }")
            .arg(theme.scheme.tertiaryContainer.name(), theme.scheme.onTertiaryContainer.name()));
    m_badge->hide();
    row->addWidget(m_badge);
    row->addStretch(1);

    m_action = new QLabel(this);
    m_action->setObjectName(QStringLiteral("ExchangeMoreOptionsAction"));
    m_action->setFont(theme.font(ui_kit::AppTextRole::labelLarge));
    m_action->setPalette(palette);
    row->addWidget(m_action);
    m_arrow = new QLabel(this);
    m_arrow->setFixedSize(20, 20);
    row->addWidget(m_arrow);
    column->addLayout(row);
    column->addWidget(new ui_kit::SettingsListDivider(this));
    // Has to come last, since it writes to m_action and m_arrow. The flag is already false; the
    // call is there to fill in the first text, arrow and accessible name.
    setExpanded(false);
}

void ExchangeMoreOptionsHeader::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_action->setText(expanded ? platform::localized("Collapse", "收起")
                               : platform::localized("Expand", "展开"));
    const QColor accent = sectionAccent(ui_kit::AppThemeNotifier::of(this).scheme);
    const QIcon arrow = ui_kit::AppIcons::themed(
        [expanded](QPainter& painter, const QRectF& rect, const QColor& ink) {
            painter.save();
            if (expanded) {
                // Moving the origin to the centre and back makes the arrow turn in place; rotating
                // about the painter's origin would throw it out of its rectangle.
                painter.translate(rect.center());
                painter.rotate(180);
                painter.translate(-rect.center());
            }
            ui_kit::AppIcons::paint(painter, ui_kit::AppIcon::expandMore, rect, ink);
            painter.restore();
        },
        accent, 20);
    ui_kit::ThemeBinding::setLabelIcon(m_arrow, arrow, 20);
    // The row is one control to assistive tools, so its name carries the state as well, for
    // example "More options, Expand" while closed.
    setAccessibleName(platform::localized("More options", "更多选项") + QStringLiteral(", ") +
                      m_action->text());
}

void ExchangeMoreOptionsHeader::setConfigured(bool configured)
{
    m_badge->setVisible(configured);
}

void ExchangeMoreOptionsHeader::mouseReleaseEvent(QMouseEvent* event)
{
    // Toggles on release and only inside the header, so dragging off before letting go cancels the
    // click. Clicks on the labels arrive here too, because a plain QLabel ignores mouse events and
    // Qt passes them to the parent.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit toggleRequested();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ExchangeMoreOptionsHeader::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Space) {
        emit toggleRequested();
        return;
    }
    // Other keys go to the base class, which leaves them unhandled so that a parent widget can act
    // on them.
    QWidget::keyPressEvent(event);
}

} // namespace mirt::settings
