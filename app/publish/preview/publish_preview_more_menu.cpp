/*
 * Builds the preview's popup menu each time the button is pressed and routes the chosen entry back
 * to the owner's callbacks. openMenu() takes a fresh set of actions, derives from it which entries
 * are enabled, and adds the icon row, a divider and the text entries. Icon buttons call their
 * action directly through a guard, while text entries carry their enum value as an int that comes
 * back through triggered and is resolved by run(). The dismissal coordinator is told about opening
 * and closing, so its view of the menu must stay in step with both.
 */
#include "publish/preview/publish_preview_more_menu.h"

#include "platform/localized_text.h"
#include "publish/publish_icons.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_popup_menu.h"
#include "ui_kit/app_popup_menu_item.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"
#include "ui_kit/elided_label.h"
#include "ui_kit/web/web_view_more_menu_icon_row.h"
#include "ui_kit/web/web_view_more_menu_icon_row_menu_entry.h"
#include "ui_kit/web/web_view_popup_menu_dismiss_coordinator.h"
#include "ui_kit/theme_binding.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>

namespace mirt::publish {

namespace {

// A menu row like the kit's icon-and-text row, drawn with one of publishing's own glyphs.
ui_kit::AppPopupMenuItem* publishMenuItem(const QWidget* context, PublishIcons::Kind icon,
                                          const QString& label, PublishPreviewMoreMenuItem value,
                                          bool enabled)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
    const ui_kit::DesktopCompactContext compact = ui_kit::DesktopCompactContext::of(context);
    QColor color = theme.scheme.onSurface;
    // Glyph and text share this colour, so a disabled row fades as a whole.
    if (!enabled)
        color.setAlphaF(0.38f);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    const int padding = qRound(compact.popupMenuIconTileContentPaddingH());
    row->setContentsMargins(padding, 0, padding, 0);
    row->setSpacing(0);
    const int iconSize = qRound(compact.popupMenuIconSize());
    auto* glyph = new QLabel;
    glyph->setFixedSize(iconSize, iconSize);
    ui_kit::ThemeBinding::setLabelIcon(glyph, PublishIcons::icon(icon, color, iconSize), iconSize);
    row->addWidget(glyph);
    row->addSpacing(qRound(compact.popupMenuIconTextGap()));
    auto* text = new ui_kit::ElidedLabel(label);
    text->setFont(theme.font(ui_kit::AppTextRole::bodyMedium));
    text->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                            .arg(ui_kit::AppStyle::cssColor(color)));
    row->addWidget(text, 1);
    // The label can elide, so the row demands the full text width up front. With a padding of 12,
    // an icon of 20, a gap of 8 and a text 60 wide, the minimum is 24 + 20 + 8 + 60 = 112. The
    // font has to be set before this, because the text is measured with it.
    content->setMinimumWidth(padding * 2 + iconSize + qRound(compact.popupMenuIconTextGap()) +
                             text->fontMetrics().horizontalAdvance(label));
    auto* item = new ui_kit::AppPopupMenuItem(content, QVariant::fromValue(int(value)), true,
                                              qRound(compact.popupMenuItemHeight()),
                                              qRound(compact.popupMenuTextHorizontalPadding()));
    item->setEnabled(enabled);
    return item;
}

} // namespace

PublishPreviewMoreMenu::PublishPreviewMoreMenu(
    ui_kit::WebViewPopupMenuDismissCoordinator& popupMenuDismiss, std::function<Actions()> actions,
    QWidget* parent)
    : QToolButton(parent), m_popupMenuDismiss(popupMenuDismiss), m_actionsSource(std::move(actions))
{
    setObjectName(QStringLiteral("PublishPreviewMoreButton"));
    setAutoRaise(true);
    setToolTip(platform::localized("More Actions", "更多操作"));
    setAccessibleName(toolTip());
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);
    setIcon(PublishIcons::icon(PublishIcons::Kind::moreVert, theme.scheme.onSurface, 20));
    setIconSize(QSize(20, 20));
    setFixedSize(32, 32);
    connect(this, &QToolButton::clicked, this, &PublishPreviewMoreMenu::openMenu);
}

PublishPreviewMoreMenu::~PublishPreviewMoreMenu()
{
    // The menu is created without a parent, so the button has to close it itself when it goes
    // away.
    if (m_menu)
        m_menu->closeMenu();
}

void PublishPreviewMoreMenu::openMenu()
{
    // One menu at a time: a second call while it exists changes nothing. m_menu is a QPointer, so
    // it turns null by itself once the menu is deleted.
    if (m_menu)
        return;
    // This snapshot serves both the enabled states below and run(), so an entry acts on the same
    // set of callbacks that decided whether it was enabled.
    if (m_actionsSource)
        m_actions = m_actionsSource();
    auto* menu = new ui_kit::AppPopupMenu;
    menu->setObjectName(QStringLiteral("PublishPreviewMoreMenu"));
    QList<ui_kit::WebViewMoreMenuIconAction> icons;
    // The icon callbacks are handed to the menu's row and could be called after this button is
    // destroyed; the guard makes them do nothing then. Each one holds its own copy of the action.
    QPointer<PublishPreviewMoreMenu> guard(this);
    const auto guarded = [guard](std::function<void()> action) {
        return [guard, action] {
            if (guard && action)
                action();
        };
    };
    // The refresh icon is only a placeholder here and is replaced after the row is built. Home has
    // to stay first in the list, because that step finds it by position.
    icons.append({ui_kit::AppIcon::refresh, platform::localized("Home", "首页"),
                  guarded(m_actions.onHome), bool(m_actions.onHome)});
    icons.append({ui_kit::AppIcon::refresh, platform::localized("Reload", "刷新"),
                  guarded(m_actions.onReload), bool(m_actions.onReload)});
    // Whether Forward is enabled is asked once, now, and does not follow the history while the
    // menu is open. Without a canGoForward callback the icon is shown disabled.
    if (m_actions.onForward) {
        icons.append({ui_kit::AppIcon::arrowForward, platform::localized("Forward", "前进"),
                      guarded(m_actions.onForward),
                      m_actions.canGoForward && m_actions.canGoForward()});
    }
    auto* row = new ui_kit::WebViewMoreMenuIconRow(menu, icons);
    // The first icon is Home: publishing's own glyph.
    if (!row->buttons().isEmpty()) {
        const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
        QToolButton* home = row->buttons().first();
        home->setObjectName(QStringLiteral("PublishPreviewMenuHome"));
        QIcon glyph = PublishIcons::icon(PublishIcons::Kind::home, theme.scheme.onSurface,
                                         home->iconSize().width());
        home->setIcon(glyph);
    }
    menu->addEntry(ui_kit::WebViewMoreMenuIconRowMenuEntry::forContext(this, row));
    auto* divider = new QWidget;
    divider->setObjectName(QStringLiteral("PublishPreviewMenuDivider"));
    // The 1 pixel line at y = 4 leaves 4 pixels free above and below it. No layout sizes the line,
    // so it is made 400 wide and the divider clips what goes past its own edge.
    divider->setFixedHeight(9);
    divider->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* line = new QFrame(divider);
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(0, 4, 400, 1);
    menu->addEntry(divider);
    // When own is given, the row uses publishing's glyph and the icon argument is ignored, so the
    // refresh passed in those calls is never drawn.
    const auto add = [&](ui_kit::AppIcon icon, std::optional<PublishIcons::Kind> own,
                         const QString& label, PublishPreviewMoreMenuItem value,
                         const std::function<void()>& action) {
        menu->addItem(own ? publishMenuItem(this, *own, label, value, bool(action))
                          : ui_kit::buildIconTextMenuItem(this, icon, label,
                                                          QVariant::fromValue(int(value)),
                                                          bool(action)));
    };
    add(ui_kit::AppIcon::refresh, std::nullopt, platform::localized("Restart preview", "重启预览"),
        PublishPreviewMoreMenuItem::warmRestart, m_actions.onWarmRestart);
    add(ui_kit::AppIcon::refresh, PublishIcons::Kind::sweep,
        platform::localized("Reset & restart", "重置并重启"), PublishPreviewMoreMenuItem::coldRestart,
        m_actions.onColdRestart);
    add(ui_kit::AppIcon::edit, std::nullopt, platform::localized("Edit", "编辑"),
        PublishPreviewMoreMenuItem::edit, m_actions.onEditSite);
    add(ui_kit::AppIcon::refresh, PublishIcons::Kind::download, platform::localized("Export", "导出"),
        PublishPreviewMoreMenuItem::exportSite, m_actions.onExport);
    add(ui_kit::AppIcon::refresh, PublishIcons::Kind::cloudUpload,
        platform::localized("Deploy…", "部署…"), PublishPreviewMoreMenuItem::deploy,
        m_actions.onDeploy);
    add(ui_kit::AppIcon::refresh, PublishIcons::Kind::document, platform::localized("Logs", "日志"),
        PublishPreviewMoreMenuItem::logs, m_actions.onOpenLogs);

    // The coordinator hears of the closing before the action runs, so an action that opens other
    // UI or takes the preview down does not start with the menu still counted as open.
    connect(menu, &ui_kit::AppPopupMenu::triggered, this, [this](const QVariant& value) {
        m_popupMenuDismiss.onPopupMenuClosed();
        run(PublishPreviewMoreMenuItem(value.toInt()));
    });
    connect(menu, &ui_kit::AppPopupMenu::closed, this,
            [this] { m_popupMenuDismiss.onPopupMenuClosed(); });
    m_menu = menu;
    m_popupMenuDismiss.onPopupMenuOpened();
    // Lines up the menu's right edge with the button's, directly below it: with the button's right
    // edge at x = 900 and a menu 220 wide, the menu starts at x = 680. The width comes from the
    // size hint, so all entries must be added before this.
    const QPoint anchor = mapToGlobal(QPoint(width(), height()));
    menu->popup(this, anchor - QPoint(menu->sizeHint().width(), 0));
}

void PublishPreviewMoreMenu::closeMenu()
{
    if (m_menu)
        m_menu->closeMenu();
}

void PublishPreviewMoreMenu::run(PublishPreviewMoreMenuItem item)
{
    // Works on a copy, so the callable stays alive even if the action destroys this button or
    // causes m_actions to be replaced. Home, Reload and Forward do not pass through here, and an
    // empty action or an unmatched value does nothing.
    std::function<void()> action;
    switch (item) {
    case PublishPreviewMoreMenuItem::warmRestart:
        action = m_actions.onWarmRestart;
        break;
    case PublishPreviewMoreMenuItem::coldRestart:
        action = m_actions.onColdRestart;
        break;
    case PublishPreviewMoreMenuItem::edit:
        action = m_actions.onEditSite;
        break;
    case PublishPreviewMoreMenuItem::exportSite:
        action = m_actions.onExport;
        break;
    case PublishPreviewMoreMenuItem::deploy:
        action = m_actions.onDeploy;
        break;
    case PublishPreviewMoreMenuItem::logs:
        action = m_actions.onOpenLogs;
        break;
    }
    if (action)
        action();
}

} // namespace mirt::publish
