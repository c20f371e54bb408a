/*
 * Builds the sample pages of the widget gallery, each with a function that fills the widget it is
 * given, and lists them by name for the program that renders them. The pages share small helpers
 * for captions, sidebar rows and tool buttons, and most take their colours from the theme found
 * through the page. Steps that need a finished layout, such as scrolling, placing a divider or
 * opening a menu, are queued and run only once the caller's event loop does. The caller has to
 * size the page before building it, because some pages read its width straight away.
 */
#include "gallery_scenes.h"

#include "ui_kit/app_anchored_dropdown_field.h"
#include "ui_kit/app_popup_menu.h"
#include "ui_kit/app_popup_menu_item.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_sidebar_item_row.h"
#include "ui_kit/desktop_sidebar_label_row.h"
#include "ui_kit/desktop_sidebar_list_item.h"
#include "ui_kit/desktop_split_divider.h"
#include "ui_kit/desktop_split_view.h"
#include "ui_kit/desktop_ui_tokens.h"
#include "ui_kit/desktop_workspace_toolbar.h"
#include "ui_kit/horizontal_edge_drawer_scaffold.h"
#include "ui_kit/horizontal_scroll_fade.h"
#include "ui_kit/overlay_portal_scope.h"
#include "ui_kit/step_value_slider.h"
#include "ui_kit/web/web_view_chrome_title_area.h"
#include "ui_kit/web/web_view_more_menu_icon_row.h"
#include "ui_kit/web/web_view_more_menu_icon_row_menu_entry.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace mirt::gallery {

using namespace mirt::ui_kit;

namespace {

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

// A fixed 20 by 20 widget that paints one icon. The colour is copied when the widget is made, so a
// change of theme or selection needs a new IconView.
class IconView final : public QWidget {
public:
    IconView(AppIcon icon, QColor color) : m_icon(icon), m_color(std::move(color))
    {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        AppIcons::paint(painter, m_icon, rect(), m_color);
    }

private:
    AppIcon m_icon;
    QColor m_color;
};

// A sidebar row as the navigation sidebar builds it.
DesktopSidebarListItem* sidebarItem(const QWidget* context, AppIcon icon, const QString& title,
                                    int count, bool selected)
{
    const AppTheme theme = AppThemeNotifier::of(context);
    const AppColorScheme& s = theme.scheme;
    auto* label = new DesktopSidebarLabelRow(title, QStringLiteral("(%1)").arg(count));
    QFont titleFont = theme.font(AppTextRole::bodyMedium);
    titleFont.setWeight(selected ? QFont::Medium : QFont::Normal);
    label->setTitleStyle(titleFont, selected ? s.onPrimaryContainer : s.onSurface);
    QColor countColor = selected ? s.onPrimaryContainer : s.onSurfaceVariant;
    // Only the selected row needs this: its title and count start from the same colour, so the
    // count is drawn at 70 percent opacity to stay behind the title. Other rows already use the
    // weaker onSurfaceVariant.
    if (selected)
        countColor.setAlphaF(0.7f);
    label->setTrailingStyle(theme.font(AppTextRole::bodySmall), countColor);
    auto* row = new DesktopSidebarItemRow(
        new IconView(icon, selected ? s.onPrimaryContainer : s.onSurfaceVariant), label, 12);
    const DesktopUiTokens& tokens = theme.tokens();
    return new DesktopSidebarListItem(row, selected, tokens.sidebarItemPadding,
                                      tokens.pickerItemMargin, 8);
}

// A column of sidebar rows whose content (inside the row's margin and padding) is `width` wide.
QWidget* sidebarColumn(const QWidget* context, int width)
{
    const DesktopUiTokens& tokens = AppThemeNotifier::of(context).tokens();
    // Adds padding and margin side by side, since both surround the row's content. The left and
    // right sums are rounded together, not one by one: 10.5 on each side adds 21 pixels, where
    // rounding each would add 22.
    const QMarginsF around = tokens.sidebarItemPadding + tokens.pickerItemMargin;
    auto* column = new QWidget;
    column->setFixedWidth(width + int(std::lround(around.left() + around.right())));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(sidebarItem(context, AppIcon::note, QStringLiteral("All notes"), 128, true));
    layout->addWidget(sidebarItem(context, AppIcon::inbox, QStringLiteral("Inbox"), 7, false));
    layout->addWidget(sidebarItem(context, AppIcon::folder,
                                  QStringLiteral("A space with a long name"), 42, false));
    // Takes up the spare height, so the rows stay packed at the top when the column is made
    // taller.
    layout->addStretch(1);
    return column;
}

// The icon is rendered in the theme's colour of this moment, so a button made before a change of
// theme keeps its old colour.
QToolButton* toolButton(const QWidget* context, AppIcon icon)
{
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setIcon(AppIcons::icon(icon, AppThemeNotifier::of(context).scheme.onSurface, 20));
    button->setIconSize(QSize(20, 20));
    return button;
}

QWidget* chipLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setContentsMargins(8, 2, 8, 2);
    return label;
}

// Stacks a toolbar over a row that holds the body of samples and, on a wide page, a second pane.
// The scroll positions and the divider depend on the finished layout, so they are set by queued
// calls that run after this function has returned.
void buildControls(QWidget* page)
{
    const AppColorScheme s = AppThemeNotifier::of(page).scheme;
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(new DesktopWorkspaceToolbar(
        toolButton(page, AppIcon::arrowBack),
        new WebViewChromeTitleArea(QStringLiteral("Release notes"),
                                   QStringLiteral("https://example.org/notes/release"), page),
        {toolButton(page, AppIcon::refresh), toolButton(page, AppIcon::copy)}, page));

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    column->addWidget(caption(QStringLiteral("Sidebar rows: 30, 40, 280 px")));
    auto* rows = new QHBoxLayout;
    rows->setSpacing(16);
    // The narrow columns leave little or no room for the labels, which shows how a row copes when
    // squeezed. AlignTop keeps the columns at their own height.
    for (const int width : {30, 40})
        rows->addWidget(sidebarColumn(page, width), 0, Qt::AlignTop);
    rows->addStretch(1);
    column->addLayout(rows);
    column->addWidget(sidebarColumn(page, 280));

    column->addWidget(caption(QStringLiteral("Step value sliders")));
    column->addWidget(new StepValueSlider(14, 12, 20, QStringLiteral("px"), 300));
    column->addWidget(new StepValueSlider(25, 8, 25, QStringLiteral("mm"), 0));

    column->addWidget(caption(QStringLiteral("Fades: content, background, shadow")));
    auto* fades = new QHBoxLayout;
    auto* contentFade =
        new HorizontalScrollFade(chipLabel(QStringLiteral("a-rather-long-tag/with/children")),
                                 HorizontalScrollFadeMode::content, 22);
    contentFade->setFixedSize(120, 24);
    auto* backgroundFade =
        new HorizontalScrollFade(chipLabel(QStringLiteral("another-long-tag-name")),
                                 HorizontalScrollFadeMode::background, 20, s.surfaceContainerHigh);
    backgroundFade->setFixedSize(96, 24);
    // The label's surroundings are filled with the same colour the fade was given, so the faded
    // edge runs into the background. With two different colours the edge would show as a stripe.
    backgroundFade->setAutoFillBackground(true);
    QPalette chipPalette = backgroundFade->palette();
    chipPalette.setColor(QPalette::Window, s.surfaceContainerHigh);
    backgroundFade->setPalette(chipPalette);
    auto* toolbarStrip = new QWidget;
    auto* toolbarRow = new QHBoxLayout(toolbarStrip);
    toolbarRow->setContentsMargins(6, 0, 6, 0);
    // Eleven buttons with 20 pixel icons need at least 220 pixels plus 12 of margins, more than
    // the 200 the fade is fixed to below. The strip therefore overflows and has something to
    // scroll.
    for (const AppIcon icon : {AppIcon::copy, AppIcon::add, AppIcon::remove, AppIcon::refresh,
                               AppIcon::folder, AppIcon::note, AppIcon::inbox, AppIcon::copy,
                               AppIcon::add, AppIcon::remove, AppIcon::refresh})
        toolbarRow->addWidget(toolButton(page, icon));
    auto* shadowFade =
        new HorizontalScrollFade(toolbarStrip, HorizontalScrollFadeMode::edgeShadow, 10);
    shadowFade->setFixedSize(200, 32);
    for (HorizontalScrollFade* fade : {contentFade, backgroundFade})
        fades->addWidget(fade);
    fades->addStretch(1);
    column->addLayout(fades);
    column->addWidget(shadowFade);
    column->addStretch(1);

    // Fades start scrolled to their middle so both edges show.
    for (HorizontalScrollFade* fade : {contentFade, backgroundFade, shadowFade}) {
        // Before the layout has run the scroll bar has no range, so half of its maximum would be 0
        // and the content would stay at its left end. With the fade as context object, the call is
        // dropped if the fade is destroyed first.
        QMetaObject::invokeMethod(
            fade,
            [fade] {
                QScrollBar* bar = fade->scrollArea()->horizontalScrollBar();
                bar->setValue(bar->maximum() / 2);
            },
            Qt::QueuedConnection);
    }

    // The body and a second pane side by side, split by a divider.
    auto* split = new QWidget;
    auto* splitRow = new QHBoxLayout(split);
    splitRow->setContentsMargins(0, 0, 0, 0);
    // The one pixel gap between body and pane is where the divider line goes.
    splitRow->setSpacing(1);
    splitRow->addWidget(body, 3);
    // Narrow windows show one pane.
    const bool wide = page->width() >= 600;
    // The width is read now, not on a later resize, so the page must already have its final size.
    // A 1000 pixel page gets both panes, at about three parts to one, and a 390 pixel page only
    // the body.
    if (wide) {
        auto* pane = new QLabel(QStringLiteral("Preview pane"));
        pane->setAlignment(Qt::AlignCenter);
        splitRow->addWidget(pane, 1);
    }
    outer->addWidget(split, 1);
    // With a single pane there is no boundary to draw, so no divider is made.
    if (!wide)
        return;
    auto* divider = new DesktopSplitDivider(split);
    // Placed once the layout has run.
    QMetaObject::invokeMethod(
        divider,
        [divider, body, split] {
            // QRect::right() is the last column inside the rectangle, so one more is the first
            // column after the body: a body of 749 pixels at 0 has right() 748, and the line goes
            // to 749. The divider is a child of split, as the body is, so both use the same
            // coordinates.
            divider->placeAt(body->geometry().right() + 1, 0, split->height());
        },
        Qt::QueuedConnection);
}

// The page itself is only a label. The menu is opened from a queued call, because mapToGlobal()
// gives the right place only when the window has been shown at its final position.
void buildMenu(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel(QStringLiteral("A page under an open popup menu")));
    layout->addStretch(1);
    QMetaObject::invokeMethod(
        page,
        [page] {
            auto* menu = new AppPopupMenu;
            auto* row = new WebViewMoreMenuIconRow(
                menu, {{AppIcon::arrowForward, QStringLiteral("Forward"), {}, false},
                       {AppIcon::refresh, QStringLiteral("Reload"), {}, true}});
            menu->addEntry(WebViewMoreMenuIconRowMenuEntry::forContext(page, row));
            // A disabled label is drawn in the palette's disabled colours, which sets the heading
            // apart from the entries that can be chosen.
            auto* heading = new QLabel(QStringLiteral("Note"));
            heading->setEnabled(false);
            menu->addItem(appPopupMenuItem(page, heading));
            menu->addItem(
                buildIconTextMenuItem(page, AppIcon::copy, QStringLiteral("Copy link"), 1));
            menu->addItem(
                buildIconTextMenuItem(page, AppIcon::folder, QStringLiteral("Move to space"), 2));
            menu->addItem(buildIconTextMenuItem(page, AppIcon::note,
                                                QStringLiteral("Export (unavailable)"), 3, false));
            menu->addItem(buildIconTextMenuItem(page, AppIcon::deleteOutline,
                                                QStringLiteral("Delete"), 4, true,
                                                AppThemeNotifier::of(page).scheme.error));
            // Placed 40 pixels left of the page's middle and 40 below its top: x is 460 on a 1000
            // pixel page and 155 on one of 390.
            menu->popup(page, page->mapToGlobal(QPoint(page->width() / 2 - 40, 40)));
            // No pointer hovers over the menu during a render, so the highlight is set by hand. It
            // goes by position: an item inserted at the front moves it to another row.
            menu->items()[1]->setHighlighted(true);
        },
        Qt::QueuedConnection);
}

// Wraps the body in a drawer scaffold, hangs a panel of sample controls on its right side and puts
// the whole in an overlay scope, which is what the page's layout holds.
void buildDrawer(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* body = new QLabel(QStringLiteral("Note body: the page stays in place under the drawer."));
    body->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    body->setContentsMargins(16, 16, 16, 16);
    auto* scaffold = new HorizontalEdgeDrawerScaffold(body);
    auto* panel = new QWidget;
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(16, 16, 16, 16);
    panelColumn->addWidget(caption(QStringLiteral("Properties")));
    panelColumn->addWidget(sidebarColumn(page, 240));
    panelColumn->addWidget(new StepValueSlider(16, 12, 20, QStringLiteral("px"), 300));
    panelColumn->addStretch(1);
    scaffold->setRightDrawer(panel);
    // Worked out once from the page's width at build time: 400 for a 1000 pixel page and 156 for
    // one of 390.
    scaffold->setRightEdgeWidth(page->width() * 0.4);
    layout->addWidget(new OverlayPortalScope(scaffold));
    // Sets the drawer to its end position directly, without a drag, once the event loop has had a
    // chance to lay out the scaffold.
    QMetaObject::invokeMethod(
        scaffold, [scaffold] { scaffold->setProgress(1.0); }, Qt::QueuedConnection);
}

// A form whose choice field has its anchored list open.
void buildDropdown(QWidget* page)
{
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(new QLabel(QStringLiteral("Deploy platform")));
    auto* field = new AppAnchoredDropdownField<QString>(page);
    field->setEntries({{QStringLiteral("pages"), QStringLiteral("Static pages")},
                       {QStringLiteral("worker"), QStringLiteral("Edge worker")},
                       {QStringLiteral("bucket"), QStringLiteral("Object storage bucket")},
                       {QStringLiteral("ftp"), QStringLiteral("FTP server")}});
    field->setValue(QStringLiteral("worker"));
    // The page keeps no copy of the choice; what is picked is handed straight back to the field as
    // its new value.
    field->setOnChanged([field](const QString& picked) { field->setValue(picked); });
    column->addWidget(field);
    column->addStretch(1);
    QMetaObject::invokeMethod(
        field,
        [field] {
            // The list is opened the way a keyboard user would do it, with focus and then Return,
            // so the field's own key handling is what gets shown. sendEvent() delivers at once and
            // doesn't take ownership, which is why the event can live on the stack.
            field->setFocus();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QCoreApplication::sendEvent(field, &press);
        },
        Qt::QueuedConnection);
}

} // namespace

void buildSplitView(QWidget* page)
{
    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* split = new DesktopSplitView;
    // Areas in the window's two surface colours so the dividers show against both.
    const auto area = [](const QString& text, QPalette::ColorRole role) {
        auto* label = new QLabel(text);
        label->setAlignment(Qt::AlignCenter);
        // A label doesn't paint its background by default, so without this the role set on the
        // next line would not show.
        label->setAutoFillBackground(true);
        label->setBackgroundRole(role);
        return label;
    };
    // Contents and areas are matched by these ids, so an id changed here has to be changed in
    // syncAreas() below too.
    split->setContent(QStringLiteral("navigation"), area(QStringLiteral("Navigation"), QPalette::Window));
    split->setContent(QStringLiteral("workspace"), area(QStringLiteral("Workspace"), QPalette::Base));
    split->setContent(QStringLiteral("preview"), area(QStringLiteral("Preview"), QPalette::Window));
    // The smallest widths 180, 300 and 280 add up to 760, so all three areas fit a 1000 pixel page
    // but not one of 390. Only the workspace has no upper limit and takes the space left over.
    split->syncAreas({
        {QStringLiteral("navigation"), 180, 360, 220, std::nullopt},
        {QStringLiteral("workspace"), 300, std::nullopt, std::nullopt, 1},
        {QStringLiteral("preview"), 280, 600, 280, std::nullopt},
    });
    outer->addWidget(split, 1);
}

// Returns a new list on each call. The name becomes part of the picture's file name, so it has to
// be unique, or a later scene would overwrite an earlier one, and fit for use in a path.
QList<GalleryScene> galleryScenes()
{
    return {
        {QStringLiteral("controls"), buildControls},
        {QStringLiteral("menu"), buildMenu},
        {QStringLiteral("drawer"), buildDrawer},
        {QStringLiteral("dropdown"), buildDropdown},
        {QStringLiteral("split_view"), buildSplitView},
    };
}

} // namespace mirt::gallery
