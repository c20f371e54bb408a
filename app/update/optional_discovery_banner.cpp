/*
 * Builds the banner row and keeps it in step with the update state, the language and the theme.
 * Changes of the controller or of the language run refresh(), which sets visibility and texts; a
 * palette change runs applyTheme(), which sets colours, icons and the font. The full text lives in
 * m_fullText, and elideText() derives the drawn text from it whenever the text or the available
 * width changes. Clicks go straight to the controller, whose next change signal brings the banner
 * up to date. The controller is held by reference and must outlive the banner.
 */
#include "update/optional_discovery_banner.h"

#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "update/app_update_controller.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirt::update {

namespace {

constexpr int kBannerIconSize = 16;
// The row's margins take 2 pixels above and 2 below, so the button gets 36 - 4 = 32 and the row
// comes to 36 again. Change the margins and the subtraction together.
constexpr int kBannerRowHeight = 36;

} // namespace

OptionalDiscoveryBanner::OptionalDiscoveryBanner(AppUpdateController& controller, QWidget* parent)
    : QWidget(parent), m_controller(controller)
{
    setObjectName(QStringLiteral("OptionalDiscoveryBanner"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_divider = new QWidget(this);
    m_divider->setFixedHeight(1);
    // A plain child widget does not paint its background by default; without this the Window
    // colour set in applyTheme() would not show and the line would be invisible.
    m_divider->setAutoFillBackground(true);
    column->addWidget(m_divider);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 2, 6, 2);
    row->setSpacing(2);
    m_open = new QToolButton(this);
    m_open->setObjectName(QStringLiteral("OptionalDiscoveryBannerOpen"));
    m_open->setAutoRaise(true);
    m_open->setCursor(Qt::PointingHandCursor);
    m_open->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_open->setFixedHeight(kBannerRowHeight - 4);
    // The button has no text or icon of its own. Its content is a layout of two labels, which lets
    // the text be cut to the label's width while the whole row stays one click target.
    auto* inner = new QHBoxLayout(m_open);
    inner->setContentsMargins(6, 0, 6, 0);
    inner->setSpacing(8);
    m_icon = new QLabel(m_open);
    m_icon->setFixedSize(kBannerIconSize, kBannerIconSize);
    // Mouse events pass through the icon, and likewise the text label, to the button beneath;
    // otherwise a click on them would not press it.
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_label = new QLabel(m_open);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // With Ignored the text's natural width is no demand on the layout: the label takes what the
    // stretch gives it and may become narrower than its text, which is when the ellipsis is
    // needed.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The label's own width decides the cut: a row laid out while hidden (a shut drawer) gets
    // it only once shown, after the row's resize.
    m_label->installEventFilter(this);
    inner->addWidget(m_icon);
    inner->addWidget(m_label, 1);
    row->addWidget(m_open, 1);

    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("OptionalDiscoveryBannerClose"));
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::PointingHandCursor);
    m_close->setFixedSize(24, 24);
    m_close->setIconSize(QSize(14, 14));
    row->addWidget(m_close);
    column->addLayout(row);

    connect(m_open, &QToolButton::clicked, this,
            [this] { m_controller.openDiscoveryDialogFromBanner(); });
    connect(m_close, &QToolButton::clicked, this,
            [this] { m_controller.snoozeOptionalBannerToday(); });
    // Passing this as the context ends the connection when the banner is destroyed, so the lambda
    // cannot run on a dead object. The same holds for the language signal below.
    connect(&m_controller, &platform::NotifierBase::changed, this, [this] { refresh(); });
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed,
            this, [this] { refresh(); });
    // The theme comes first because it sets the label's font, and refresh() measures the text with
    // that font.
    applyTheme();
    refresh();
}

QString OptionalDiscoveryBanner::text() const
{
    return m_fullText;
}

QString OptionalDiscoveryBanner::shownText() const
{
    return m_label->text();
}

void OptionalDiscoveryBanner::refresh()
{
    // Visibility follows the phase alone. A hidden widget takes no room in its parent's layout, so
    // the row collapses in all other phases.
    setVisible(m_controller.state().phase == AppUpdatePhase::optionalDiscoveryBanner);
    m_fullText = platform::localized("New version available", "发现新版本");
    // The button has no text of its own, so the uncut text is given to screen readers here,
    // whatever the label shows.
    m_open->setAccessibleName(m_fullText);
    m_close->setToolTip(platform::localized("Don't remind me today", "今天不再提醒"));
    m_close->setAccessibleName(m_close->toolTip());
    elideText();
}

void OptionalDiscoveryBanner::elideText()
{
    const int width = std::max(0, m_label->width());
    // Before the layout has given the label a width, the full text stands in; the label's later
    // resize event cuts it. The cut always starts from m_fullText, so a row that grows wider gets
    // its lost letters back.
    m_label->setText(width > 0 ? m_label->fontMetrics().elidedText(m_fullText, Qt::ElideRight, width)
                               : m_fullText);
}

void OptionalDiscoveryBanner::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    elideText();
}

bool OptionalDiscoveryBanner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_label && event->type() == QEvent::Resize)
        elideText();
    // The event is watched, not consumed: the label still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void OptionalDiscoveryBanner::changeEvent(QEvent* event)
{
    // applyTheme() sets palettes on the child widgets and not on the banner itself, so it does not
    // bring this event back here.
    if (event->type() == QEvent::PaletteChange) {
        applyTheme();
    }
    QWidget::changeEvent(event);
}

void OptionalDiscoveryBanner::applyTheme()
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    // Copies the palette and replaces one role, which leaves the divider's other colours as
    // inherited.
    QPalette dividerPalette = m_divider->palette();
    dividerPalette.setColor(QPalette::Window, theme.scheme.outlineVariant);
    m_divider->setPalette(dividerPalette);
    // The icons are made in a given colour and do not follow the palette, so they are built anew
    // on each theme change.
    m_icon->setPixmap(ui_kit::AppIcons::icon(ui_kit::AppIcon::refresh, theme.scheme.primary,
                                             kBannerIconSize)
                          .pixmap(kBannerIconSize, kBannerIconSize));
    m_label->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
    QPalette labelPalette = m_label->palette();
    labelPalette.setColor(QPalette::WindowText, theme.scheme.primary);
    m_label->setPalette(labelPalette);
    m_close->setIcon(
        ui_kit::AppIcons::icon(ui_kit::AppIcon::close, theme.scheme.onSurfaceVariant, 14));
}

} // namespace mirt::update
