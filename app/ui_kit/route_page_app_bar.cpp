/*
 * Builds a page's app bar as a column: a toolbar row, then the optional bottom widget. The
 * constructor creates or adopts the widgets and parents them, but leaves the toolbar's row empty.
 * applyTheme() fills that row and sets height, insets, title font, back icon and background, and
 * changeEvent() runs it again after a theme change. Since the row is rebuilt from the stored
 * pointers, a widget belongs in it only through m_leading, m_titleWidget, m_title or m_actions.
 */
#include "ui_kit/route_page_app_bar.h"

#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"
#include "ui_kit/elided_label.h"
#include "ui_kit/modal_layout.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace mirt::ui_kit {

namespace {

// Rounds to the nearest pixel, halves away from zero: 43.5 becomes 44.
int roundPx(double value)
{
    return int(std::lround(value));
}

} // namespace

RoutePageAppBar::RoutePageAppBar(const QString& title, RoutePageAppBarOptions options,
                                 QWidget* parent)
    : QWidget(parent), m_backgroundOverride(options.backgroundColor),
      m_actions(std::move(options.actions))
{
    setObjectName(QStringLiteral("RoutePageAppBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_toolbar = new QWidget(this);
    m_toolbar->setObjectName(QStringLiteral("RoutePageAppBarToolbar"));
    new QHBoxLayout(m_toolbar);
    m_title = new ElidedLabel(title, m_toolbar);
    m_title->setObjectName(QStringLiteral("RoutePageAppBarTitle"));
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_titleWidget = options.titleWidget;
    if (m_titleWidget != nullptr) {
        m_titleWidget->setParent(m_toolbar);
        // Hidden rather than deleted, because setTitle() and title() still work on it and
        // applyTheme() sets its font.
        m_title->hide();
    }
    m_leading = options.leading;
    // If any of the three conditions fails, m_backButton stays null and applyTheme() skips its
    // icon.
    if (m_leading == nullptr && options.automaticallyImplyLeading && options.onBack) {
        m_backButton = ModalLayout::backButton(std::move(options.onBack), QString(),
                                               AppThemeNotifier::of(parent), m_toolbar);
        platform::followLanguage(m_backButton, [button = m_backButton.data()] {
            button->setToolTip(platform::localized("Back", "返回"));
            button->setAccessibleName(button->toolTip());
        });
        m_leading = m_backButton;
    }
    if (m_leading != nullptr)
        m_leading->setParent(m_toolbar);
    for (QWidget* action : std::as_const(m_actions))
        action->setParent(m_toolbar);
    column->addWidget(m_toolbar);
    // The bottom widget sits outside m_toolbar, so it adds to the bar's height and toolbarHeight()
    // does not include it.
    if (options.bottom != nullptr) {
        options.bottom->setParent(this);
        column->addWidget(options.bottom);
    }
    // Has to come last: it uses the toolbar's layout and the title created above and places the
    // adopted widgets.
    applyTheme();
}

void RoutePageAppBar::applyTheme()
{
    // Changes made below can send change events back to this bar; the flag keeps changeEvent()
    // from starting a second rebuild inside this one.
    m_applyingTheme = true;
    // Sized from the window the bar is built for (the parent's, or the installed theme).
    const QWidget* context = parentWidget() != nullptr ? parentWidget() : this;
    const AppTheme theme = AppThemeNotifier::of(context);
    const DesktopCompactContext ctx(theme, context->window()->width());
    m_background = m_backgroundOverride.value_or(theme.scheme.surface);
    m_toolbarHeight = roundPx(ctx.workspaceToolbarHeight());
    m_toolbar->setFixedHeight(m_toolbarHeight);

    auto* row = static_cast<QHBoxLayout*>(m_toolbar->layout());
    // Deleting the items removes spacers and layout entries, not the widgets, which stay children
    // of the toolbar and are added again below. Without this, each theme change would append
    // another set of spacers.
    while (QLayoutItem* item = row->takeAt(0))
        delete item;
    // The left margin is 0 because the space at the start is added as items: outer inset, leading
    // widget and leading inset, or the leading inset alone when there is no leading widget.
    row->setContentsMargins(0, 0, roundPx(ctx.workspaceToolbarTrailingInset()), 0);
    row->setSpacing(0);
    if (m_leading != nullptr) {
        // The leading slot sits at the toolbar's edge padding, like the modal title bars.
        row->addSpacing(roundPx(ModalLayout::navBarIconSlotOuterInset(theme)));
        row->addWidget(m_leading);
    }
    row->addSpacing(roundPx(ctx.workspaceToolbarLeadingInset()));
    if (m_titleWidget != nullptr)
        row->addWidget(m_titleWidget, 1);
    else
        row->addWidget(m_title, 1);
    ctx.spacedToolbarActions(row, m_actions);

    m_title->setFont(ctx.appBarTitleFont());
    // The title takes the application palette's text colour (on-surface); a palette of its own
    // would not survive the application style sheet.
    if (m_backButton) {
        // The icon is drawn in one fixed colour, so a new theme needs a new icon. A leading widget
        // supplied by the caller is not restyled here.
        const int iconSize = roundPx(theme.controls.iconButtonIconSize);
        m_backButton->setIcon(
            AppIcons::icon(AppIcon::arrowBack, theme.scheme.onSurfaceVariant, iconSize));
        m_backButton->setIconSize(QSize(iconSize, iconSize));
    }
    update();
    m_applyingTheme = false;
}

void RoutePageAppBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The frame installs a new theme as a new application palette and font.
    const bool themeChanged = event->type() == QEvent::ApplicationPaletteChange ||
                              event->type() == QEvent::ApplicationFontChange ||
                              event->type() == QEvent::PaletteChange ||
                              event->type() == QEvent::StyleChange;
    if (themeChanged && !m_applyingTheme)
        applyTheme();
}

void RoutePageAppBar::setTitle(const QString& title)
{
    m_title->setFullText(title);
}

QString RoutePageAppBar::title() const
{
    return m_title->fullText();
}

void RoutePageAppBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Fills the whole bar, including the area behind the bottom widget.
    painter.fillRect(rect(), m_background);
}

RoutePageAppBar* buildRoutePageAppBar(QWidget* context, const QString& title,
                                      RoutePageAppBarOptions options)
{
    return new RoutePageAppBar(title, std::move(options), context);
}

RoutePageAppBar* buildPrimaryMobileAppBar(QWidget* context, const QList<QWidget*>& actions,
                                          QWidget* bottom, QWidget* leading, const QString& title)
{
    RoutePageAppBarOptions options;
    options.actions = actions;
    // With no onBack set either, the start of the bar holds the given leading widget or nothing.
    options.automaticallyImplyLeading = false;
    options.bottom = bottom;
    options.leading = leading;
    return buildRoutePageAppBar(context, title, std::move(options));
}

} // namespace mirt::ui_kit
