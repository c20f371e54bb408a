/*
 * Lays out the navigation column from top to bottom: header, system rows, space section, tag
 * header with its tree, and an optional footer. The constructor builds this frame once, while the
 * rows and the body of the space section are thrown away and built anew whenever the space list,
 * the filter, the theme or the language reports a change. A tap on a row writes to the shared
 * filter notifier and then closes the drawer; the notifier's changed signal is what redraws the
 * selection. The height of the space section follows the window the sidebar sits in, which is
 * watched through an event filter installed on show.
 */
#include "spaces/space_sidebar.h"

#include "commands/app_command_palette_bus.h"
#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/sidebar_footer_slot.h"
#include "spaces/sidebar_section_header.h"
#include "spaces/space_edit_dialog.h"
#include "spaces/space_list_loading_shared.h"
#include "spaces/space_list_notifier.h"
#include "spaces/space_sidebar_actions.h"
#include "spaces/space_sidebar_header.h"
#include "spaces/space_sidebar_layout.h"
#include "spaces/tag_tree_controller.h"
#include "spaces/tag_tree_widget.h"
#include "spaces/tag_utils.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_controls.h"
#include "ui_kit/desktop_sidebar_item_row.h"
#include "ui_kit/desktop_sidebar_label_row.h"
#include "ui_kit/desktop_sidebar_list_item.h"
#include "ui_kit/drawer_helper.h"
#include "ui_kit/elided_text_block.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace mirt::spaces {

namespace {

using platform::localized;
using ui_kit::AppIcon;
using ui_kit::AppIcons;
using ui_kit::AppTextRole;
using ui_kit::AppTheme;
using ui_kit::AppThemeNotifier;
using ui_kit::DesktopSidebarListItem;

constexpr int kRowIconSize = 20;
constexpr double kRowIconGap = 12;
// The part of the window's height that the space section may take at most: a window 800 pixels
// high allows 200.
constexpr double kSpaceSectionShare = 0.25;

// Scales the alpha the colour already has instead of replacing it, so a colour at 0.5 with a
// factor of 0.7 ends at 0.35. The factor should stay between 0 and 1.
QColor sidebarAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

// The count of a row: a count text, a progress ring while the list loads, or nothing.
struct RowCount {
    enum class Kind { none, text, loading };
    Kind kind = Kind::none;
    // Read only when kind is text; the other kinds leave it at 0 without showing it.
    int64_t value = 0;
};

// Colours, fonts and count are fixed when the row is made, so a new selection, count or theme
// shows up by building another row, not by updating this one. The caller connects the tap and puts
// the row into a layout.
DesktopSidebarListItem* makeSidebarRow(AppIcon iconKind, const QString& title, RowCount count,
                                       bool selected, QMarginsF insets, const AppTheme& theme,
                                       QWidget* parent)
{
    const auto& scheme = theme.scheme;
    const QColor iconColor = selected ? scheme.onPrimaryContainer : scheme.onSurfaceVariant;
    auto* icon = new QLabel;
    icon->setFixedSize(kRowIconSize, kRowIconSize);
    icon->setPixmap(
        AppIcons::icon(iconKind, iconColor, kRowIconSize).pixmap(kRowIconSize, kRowIconSize));

    // A count of 0 still shows as "(0)"; an unknown count gives an empty text instead.
    const QString countText =
        count.kind == RowCount::Kind::text ? QStringLiteral("(%1)").arg(count.value) : QString();
    auto* labelRow = new ui_kit::DesktopSidebarLabelRow(title, countText);
    labelRow->setObjectName(QStringLiteral("SidebarRowLabel"));
    QFont titleFont = theme.font(AppTextRole::bodyMedium);
    titleFont.setWeight(selected ? QFont::Medium : QFont::Normal);
    labelRow->setTitleStyle(titleFont, selected ? scheme.onPrimaryContainer : scheme.onSurface);
    labelRow->setTrailingStyle(theme.font(AppTextRole::bodySmall),
                               selected ? sidebarAlpha(scheme.onPrimaryContainer, 0.7)
                                        : scheme.onSurfaceVariant);
    QWidget* label = labelRow;
    if (count.kind == RowCount::Kind::loading) {
        // The ring sits 8 pixels after the title, in place of the count.
        auto* box = new QWidget;
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(0);
        // With the Maximum policy the title does not grow past its size hint, so the stretch at
        // the end takes the spare width and the ring stays next to the title instead of drifting
        // to the right edge.
        labelRow->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
        line->addWidget(labelRow, 0);
        line->addWidget(SpaceListLoadingShared::sidebarNoteCountPlaceholder(box), 0,
                        Qt::AlignVCenter);
        line->addStretch(1);
        label = box;
    }
    auto* row = new ui_kit::DesktopSidebarItemRow(icon, label, kRowIconGap);
    auto* item = new DesktopSidebarListItem(row, selected, insets, theme.tokens().pickerItemMargin,
                                            8, parent);
    item->setCursor(Qt::PointingHandCursor);
    item->setToolTip(title);
    return item;
}

QWidget* makeDivider(const AppTheme& theme, QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setObjectName(QStringLiteral("SidebarDivider"));
    line->setFixedHeight(1);
    // A plain QWidget does not paint its palette's Window colour by itself; without this the line
    // would be invisible. rebuildAll recolours the dividers through the same role.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, theme.scheme.outlineVariant);
    line->setPalette(palette);
    return line;
}

// Empties a layout and keeps the layout itself, so the section boxes can be filled again. Pointers
// held to the removed widgets must be dropped by the caller, since the widgets die later in the
// event loop.
void clearLayout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once because deleteLater waits for the event loop, and until then the old
            // widget would still be drawn over its successor. The deferred deletion also lets a
            // row's own tap lead to a rebuild while that row is still emitting its signal.
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* child = item->layout()) {
            // Widgets in a nested layout belong to the parent widget and not to the layout, so
            // deleting the layout alone would leave them behind.
            clearLayout(child);
            child->deleteLater();
        }
        // takeAt hands the item over to the caller. Deleting a widget's item does not delete the
        // widget, which is why that is done separately above.
        delete item;
    }
}

void setLabelStyle(QLabel* label, const QFont& font, const QColor& color)
{
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

} // namespace

// Creates the permanent children first, then connects the notifiers, and calls rebuildAll last,
// because that call uses the header, both tag buttons and the section boxes without checking them
// for null.
SpaceSidebar::SpaceSidebar(platform::ProviderContainer& container, std::function<void()> onNavigate,
                           QWidget* parent)
    : QWidget(parent), m_container(&container),
      m_spaces(container.watch(spaceListNotifierProvider)),
      m_filter(container.read(filterStateProvider)),
      m_tags(container.read(tagTreeControllerProvider)), m_onNavigate(std::move(onNavigate))
{
    // The key the home screen finds the navigation column by.
    setObjectName(QStringLiteral("AppDirKey"));
    // Tells Qt not to clear the background before painting. This holds only as long as paintEvent
    // fills the whole rectangle; otherwise old pixels would remain.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_header = new SpaceSidebarHeader(this);
    connect(m_header, &SpaceSidebarHeader::settingsPressed, this, [this] {
        if (m_container)
            commands::AppCommandPaletteBus::dispatch(*m_container,
                                                     QStringLiteral("app.cmd.open_settings"));
        // Opening the settings does not change the filter, so the drawer closes without calling
        // m_onNavigate.
        closeDrawerAndNavigate(false);
    });
    m_column->addWidget(m_header);
    const AppTheme theme = AppThemeNotifier::of(this);
    // The dividers are kept in a list so that rebuildAll can recolour them when the theme changes.
    m_dividers << makeDivider(theme, this);
    m_column->addWidget(m_dividers.back());
    m_column->addSpacing(4);
    m_systemBox = new QWidget(this);
    auto* systemLayout = new QVBoxLayout(m_systemBox);
    systemLayout->setContentsMargins(0, 0, 0, 0);
    systemLayout->setSpacing(0);
    m_column->addWidget(m_systemBox);
    m_column->addSpacing(4);
    m_dividers << makeDivider(theme, this);
    m_column->addWidget(m_dividers.back());

    m_spaceSection = new QWidget(this);
    m_spaceSection->setObjectName(QStringLiteral("SidebarSpaceSection"));
    auto* spaceLayout = new QVBoxLayout(m_spaceSection);
    spaceLayout->setContentsMargins(0, 0, 0, 0);
    spaceLayout->setSpacing(0);
    m_column->addWidget(m_spaceSection);
    m_dividers << makeDivider(theme, this);
    m_column->addWidget(m_dividers.back());

    m_tagHeader = new SidebarSectionHeader(localized("Tags", "标签"),
                                           theme.tokens().tagTreeHeaderPadding, this);
    m_tagHeader->setObjectName(QStringLiteral("SidebarTagHeader"));
    m_cancelTag =
        compactButton(int(AppIcon::labelOff), localized("Cancel tag selection", "取消选中标签"));
    m_cancelTag->setObjectName(QStringLiteral("SidebarCancelTagButton"));
    connect(m_cancelTag, &QToolButton::clicked, this, [this] {
        SpaceSidebarActions::cancelTag(m_filter);
        closeDrawerAndNavigate(true);
    });
    m_refreshTags =
        compactButton(int(AppIcon::refresh), localized("Refresh tag tree", "刷新标签树"));
    m_refreshTags->setObjectName(QStringLiteral("SidebarRefreshTagsButton"));
    connect(m_refreshTags, &QToolButton::clicked, this, [this] {
        // The controller is passed as a parameter, not captured: parameters are copied into the
        // coroutine's frame, while captures would vanish with this temporary lambda at the first
        // suspension. The task is not awaited, so errors are caught inside the coroutine.
        [](QPointer<TagTreeController> tags) -> QCoro::Task<void> {
            try {
                if (tags)
                    co_await tags->reloadRoot();
            } catch (...) {
                // Reported in the debug output by the load.
            }
        }(QPointer(&m_tags));
    });
    m_tagHeader->addButton(m_cancelTag, 96);
    m_tagHeader->addButton(m_refreshTags, 72);
    m_column->addWidget(m_tagHeader);
    // Takes the member, since the onNavigate parameter was already moved into it by the
    // initialiser list.
    m_tagTree = new TagTreeWidget(container, m_onNavigate, this);
    // The stretch gives the tree the height that the other sections leave over.
    m_column->addWidget(m_tagTree, 1);
    // The optional update banner takes no room until an update is announced.
    if (QWidget* footer = container.read(sidebarFooterSlotProvider).build(this))
        m_column->addWidget(footer);

    // The system rows depend on the space list too, because the totals for all notes and the inbox
    // come with it. The tag header does not, so it is left alone.
    connect(m_spaces.get(), &platform::NotifierBase::changed, this, [this] {
        rebuildSystemRows();
        rebuildSpaceSection();
    });
    // Selection is baked into the rows when they are made, so a change of filter has to rebuild
    // both groups, even though the space list is the same.
    connect(&m_filter, &platform::NotifierBase::changed, this, [this] {
        rebuildSystemRows();
        rebuildSpaceSection();
        updateTagHeader();
    });
    connect(&container.read(ui_kit::appThemeProvider), &platform::NotifierBase::changed, this,
            &SpaceSidebar::rebuildAll);
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed, this,
            &SpaceSidebar::rebuildAll);
    rebuildAll();
}

SpaceSidebar::~SpaceSidebar() = default;

QToolButton* SpaceSidebar::compactButton(int icon, const QString& tooltip)
{
    const AppTheme theme = AppThemeNotifier::of(this);
    const auto style = ui_kit::DesktopCompactButtons::iconButtonThemeFor(theme.userScale());
    auto* button = new QToolButton(this);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    // The fixed side is the button's size plus its padding on both sides, rounded to the nearest
    // pixel: a size of 20.4 with a padding of 3.2 gives 26.8, hence 27.
    const int side = int(std::lround(style.size + 2 * style.padding));
    button->setFixedSize(side, side);
    button->setIconSize(QSize(int(style.iconSize), int(style.iconSize)));
    button->setIcon(
        AppIcons::icon(AppIcon(icon), theme.scheme.onSurfaceVariant, int(style.iconSize)));
    button->setToolTip(tooltip);
    // Remembers which icon the button shows, so that rebuildAll can draw it again in the new
    // theme's colour.
    button->setProperty("sidebarIcon", icon);
    return button;
}

// Callers pass true after changing the filter and false when they open settings, space management
// or the creation of a space. The callback is tested first because calling an empty std::function
// throws.
void SpaceSidebar::closeDrawerAndNavigate(bool navigate)
{
    ui_kit::DrawerHelper::closeDrawerDelayed(this, true);
    if (navigate && m_onNavigate)
        m_onNavigate();
}

// Brings everything in line with the current theme and language. Widgets that live as long as the
// sidebar are restyled in place; the rows and the space section pick up the new values by being
// rebuilt.
void SpaceSidebar::rebuildAll()
{
    const AppTheme theme = AppThemeNotifier::of(this);
    for (QWidget* divider : m_dividers) {
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, theme.scheme.outlineVariant);
        divider->setPalette(palette);
    }
    m_header->refresh();
    for (QToolButton* button : {m_cancelTag, m_refreshTags}) {
        button->setIcon(AppIcons::icon(AppIcon(button->property("sidebarIcon").toInt()),
                                       theme.scheme.onSurfaceVariant, button->iconSize().width()));
    }
    m_cancelTag->setToolTip(localized("Cancel tag selection", "取消选中标签"));
    m_refreshTags->setToolTip(localized("Refresh tag tree", "刷新标签树"));
    rebuildSystemRows();
    rebuildSpaceSection();
    updateTagHeader();
    update();
}

// Uses the numeric value of the type as the position in m_systemRows, so the list in
// rebuildSystemRows has to follow the numbering of FilterType. Returns null while the rows are not
// built, and the pointer it returns is good only until the next rebuild.
DesktopSidebarListItem* SpaceSidebar::systemRow(FilterType type) const
{
    const int index = int(type);
    return index < m_systemRows.size() ? m_systemRows[index] : nullptr;
}

// Clears first and then checks the notifier, so without a space list the box ends up empty and
// does not keep stale rows.
void SpaceSidebar::rebuildSystemRows()
{
    const AppTheme theme = AppThemeNotifier::of(this);
    clearLayout(m_systemBox->layout());
    m_systemRows.clear();
    if (!m_spaces)
        return;
    const SpaceListValue& value = m_spaces->state();
    const FilterState& filter = m_filter.state();
    struct SystemRow {
        FilterType type;
        AppIcon icon;
        QString title;
        std::optional<int64_t> count;
    };
    // Stays null while loading and after an error, which leaves the counts unset. An unset count
    // shows nothing, whereas a real zero shows "(0)".
    const SpaceListWithCountOut* list =
        value.kind() == SpaceListValue::Kind::Data ? value.valueOrNull() : nullptr;
    const QList<SystemRow> rows{
        {FilterType::all, AppIcon::note, localized("All Notes", "全部笔记"),
         list ? std::optional<int64_t>(list->totalCount) : std::nullopt},
        {FilterType::inbox, AppIcon::inbox, localized("Inbox", "收件箱"),
         list ? std::optional<int64_t>(list->inboxCount) : std::nullopt},
        {FilterType::trash, AppIcon::deleteOutline, localized("Trash", "回收站"), std::nullopt},
    };
    for (const SystemRow& row : rows) {
        RowCount count;
        // Trash carries no count, so it is kept out of the loading case as well and gets no ring
        // that would have nothing to turn into.
        if (row.type != FilterType::trash) {
            // Loading is tested first: as long as it holds, the ring wins even if a count is
            // available. After an error neither branch applies and the row shows its title alone.
            if (value.isLoading())
                count.kind = RowCount::Kind::loading;
            else if (row.count)
                count = {RowCount::Kind::text, *row.count};
        }
        auto* item = makeSidebarRow(row.icon, row.title, count,
                                    SpaceSidebarActions::isSystemRowSelected(filter, row.type),
                                    theme.tokens().sidebarItemPadding, theme, m_systemBox);
        item->setObjectName(QStringLiteral("SidebarSystemRow"));
        // Copied for the lambda, because row refers to an element of a local list that is gone
        // when this method returns.
        const FilterType type = row.type;
        connect(item, &DesktopSidebarListItem::tapped, this, [this, type] {
            SpaceSidebarActions::tapSystemRow(m_filter, type);
            closeDrawerAndNavigate(true);
        });
        m_systemBox->layout()->addWidget(item);
        m_systemRows << item;
    }
}

// Replaces the whole body of the section and records in m_spaceSectionKind which of the four
// bodies is shown.
void SpaceSidebar::rebuildSpaceSection()
{
    clearLayout(m_spaceSection->layout());
    m_spaceRows.clear();
    // The loading and error bodies have no header, so these pointers would otherwise keep pointing
    // at widgets already due for deletion.
    m_spaceHeader = nullptr;
    m_spaceSettingsButton = nullptr;
    if (!m_spaces)
        return;
    const SpaceListValue& value = m_spaces->state();
    switch (value.kind()) {
    case SpaceListValue::Kind::Loading: {
        m_spaceSectionKind = SpaceSection::loading;
        auto* box = new QWidget(m_spaceSection);
        auto* line = new QVBoxLayout(box);
        line->setContentsMargins(16, 16, 16, 16);
        line->addWidget(new ui_kit::AppProgressRing(24, 2, box), 0, Qt::AlignCenter);
        m_spaceSection->layout()->addWidget(box);
        break;
    }
    case SpaceListValue::Kind::Error:
        m_spaceSectionKind = SpaceSection::error;
        buildSpaceError(value.error());
        break;
    case SpaceListValue::Kind::Data:
        // A loaded list without spaces gets a body of its own with a button to create one, in
        // place of an empty list.
        if (value.value().spaces.empty()) {
            m_spaceSectionKind = SpaceSection::empty;
            buildEmptySpaces();
        } else {
            m_spaceSectionKind = SpaceSection::list;
            buildSpaceList();
        }
        break;
    }
    updateSpaceSectionLimit();
}

void SpaceSidebar::buildSpaceError(const QString& error)
{
    const AppTheme theme = AppThemeNotifier::of(this);
    auto* box = new QWidget(m_spaceSection);
    box->setObjectName(QStringLiteral("SidebarSpaceError"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(0);
    auto* title = new QLabel(localized("Failed to load spaces", "加载空间失败"), box);
    setLabelStyle(title, theme.font(AppTextRole::bodySmall), theme.scheme.error);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(4);
    auto* detail = new ui_kit::ElidedTextBlock(error, 3, box);
    detail->setObjectName(QStringLiteral("SidebarSpaceErrorText"));
    detail->setFont(theme.font(AppTextRole::bodySmall));
    QPalette detailPalette = detail->palette();
    detailPalette.setColor(QPalette::WindowText, theme.scheme.onSurfaceVariant);
    detail->setPalette(detailPalette);
    column->addWidget(detail);
    auto* retry = new QPushButton(AppIcons::icon(AppIcon::refresh, theme.scheme.primary, 18),
                                  localized("Retry", "重试"), box);
    retry->setObjectName(QStringLiteral("SidebarSpaceRetry"));
    retry->setProperty("variant", QStringLiteral("text"));
    retry->setIconSize(QSize(18, 18));
    // The task is not awaited. The outcome comes back through the notifier's changed signal, which
    // rebuilds this section and removes the button along with it.
    connect(retry, &QPushButton::clicked, this, [this] {
        if (m_spaces) {
            auto task = m_spaces->refresh();
            Q_UNUSED(task);
        }
    });
    column->addWidget(retry, 0, Qt::AlignLeft);
    m_spaceSection->layout()->addWidget(box);
}

// The content is centred by a stretch above and below it and sits in a scroll area, so that it can
// still be reached when the section's height limit is smaller than the content.
void SpaceSidebar::buildEmptySpaces()
{
    const AppTheme theme = AppThemeNotifier::of(this);
    // The section keeps its title while empty, as the tag section does.
    addSpaceHeader();
    auto* scroll = new QScrollArea(m_spaceSection);
    scroll->setObjectName(QStringLiteral("SidebarNoSpaces"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the box grow to the viewport's size; without it the box would keep its own size and the
    // stretches would have no room to share.
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    // A click on the empty state leaves the keyboard where it was: a new space replaces the
    // state, and the keyboard would go with it rather than back to its holder.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto* box = new QWidget(scroll);
    box->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    column->addStretch(1);
    auto* icon = new QLabel(box);
    icon->setPixmap(
        AppIcons::icon(AppIcon::folder, theme.scheme.onSurfaceVariant, 48).pixmap(48, 48));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    auto* text = new QLabel(localized("No spaces", "暂无空间"), box);
    text->setObjectName(QStringLiteral("SidebarNoSpacesText"));
    text->setAlignment(Qt::AlignCenter);
    setLabelStyle(text, theme.font(AppTextRole::titleSmall), theme.scheme.onSurface);
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    auto* create = new QPushButton(AppIcons::icon(AppIcon::add, theme.scheme.onPrimary, 18),
                                   localized("New Space", "新建空间"), box);
    create->setObjectName(QStringLiteral("SidebarNewSpaceButton"));
    create->setProperty("variant", QStringLiteral("filled"));
    create->setIconSize(QSize(18, 18));
    create->setCursor(Qt::PointingHandCursor);
    // Still reached by Tab.
    create->setFocusPolicy(Qt::TabFocus);
    connect(create, &QPushButton::clicked, this, [this] {
        if (m_container)
            commands::AppCommandPaletteBus::dispatch(*m_container,
                                                     QStringLiteral("app.cmd.create_space"));
        closeDrawerAndNavigate(false);
    });
    column->addWidget(create, 0, Qt::AlignHCenter);
    column->addStretch(1);
    scroll->setWidget(box);
    // The scroll area fills what it holds; the section shows the sidebar's surface instead.
    box->setAutoFillBackground(false);
    m_spaceSection->layout()->addWidget(scroll);
}

// Used by the empty and the list bodies, which call it before adding their content so that the
// header ends up on top. It also sets m_spaceHeader and m_spaceSettingsButton anew after
// rebuildSpaceSection has reset them.
void SpaceSidebar::addSpaceHeader()
{
    const AppTheme theme = AppThemeNotifier::of(this);
    m_spaceHeader = new SidebarSectionHeader(localized("Space", "空间"), QMarginsF(16, 3, 10, 3),
                                             m_spaceSection);
    m_spaceHeader->setObjectName(QStringLiteral("SidebarSpaceHeader"));
    m_spaceHeader->setTitle(localized("Space", "空间"), theme.scheme.onSurface);
    m_spaceSettingsButton =
        compactButton(int(AppIcon::settings), localized("Space Management", "空间管理"));
    m_spaceSettingsButton->setObjectName(QStringLiteral("SidebarSpaceSettingsButton"));
    connect(m_spaceSettingsButton, &QToolButton::clicked, this, [this] {
        if (m_container) {
            // The dialog's task is not awaited, so the drawer is told to close right away and not
            // after the dialog is finished.
            auto task = SpaceEditDialog::show(*m_container, this);
            Q_UNUSED(task);
        }
        closeDrawerAndNavigate(false);
    });
    m_spaceHeader->addButton(m_spaceSettingsButton, 72);
    m_spaceSection->layout()->addWidget(m_spaceHeader);
}

// Expects m_spaces to be set and to hold data, as it reads the value without checking;
// rebuildSpaceSection makes sure of both before calling it.
void SpaceSidebar::buildSpaceList()
{
    const AppTheme theme = AppThemeNotifier::of(this);
    addSpaceHeader();

    auto* scroll = new QScrollArea(m_spaceSection);
    scroll->setObjectName(QStringLiteral("SidebarSpaceList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(8, 0, 8, 0);
    rows->setSpacing(0);
    const FilterState& filter = m_filter.state();
    for (const SpaceItemWithCount& space : m_spaces->state().value().spaces) {
        // A copy of the id goes into the tap handler, so the handler does not depend on the list
        // entry, which may be replaced while the row still exists.
        const QString id = space.space.id;
        auto* item = makeSidebarRow(AppIcon::folder, space.space.name,
                                    {RowCount::Kind::text, space.noteCount},
                                    SpaceSidebarActions::isSpaceRowSelected(filter, id),
                                    theme.tokens().pickerItemPadding, theme, list);
        item->setObjectName(QStringLiteral("SidebarSpaceRow"));
        item->setProperty("spaceId", id);
        connect(item, &DesktopSidebarListItem::tapped, this, [this, id] {
            SpaceSidebarActions::tapSpaceRow(m_filter, id);
            closeDrawerAndNavigate(true);
        });
        rows->addWidget(item);
        m_spaceRows << item;
    }
    // Keeps the rows together at the top if the list is ever given more height than they need.
    rows->addStretch(1);
    scroll->setWidget(list);
    list->setAutoFillBackground(false);
    // As high as its rows, up to the section's limit; beyond that it scrolls.
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Ten rows of 36 pixels give a maximum of 360. In a window 800 pixels high the section ends at
    // 200, so header and list share those 200 pixels and the remaining rows are reached by
    // scrolling.
    scroll->setMaximumHeight(list->sizeHint().height());
    m_spaceSection->layout()->addWidget(scroll);
}

// The colour depends on whether the path can be formatted for display, the cancel button on
// whether a tag is set at all. A tag whose path formats to nothing can therefore still be
// cancelled.
void SpaceSidebar::updateTagHeader()
{
    const AppTheme theme = AppThemeNotifier::of(this);
    const std::optional<QString>& tag = m_filter.state().tagFullPath;
    const bool shown = TagUtils::formatTagPath(tag).has_value();
    m_tagHeader->setTitle(SpaceSidebarLayout::tagSectionTitle(tag),
                          shown ? theme.scheme.primary : theme.scheme.onSurface);
    m_tagHeader->setButtonWanted(m_cancelTag, tag.has_value());
}

// Runs after each rebuild of the section's body, on show and when the window is resized, because
// the limit is a plain number that does not follow the window by itself.
void SpaceSidebar::updateSpaceSectionLimit()
{
    const QWidget* top = window();
    // When the sidebar is itself the top-level window there is no surrounding window to take a
    // share of, so the limit is lifted.
    if (top == nullptr || top == this) {
        m_spaceSection->setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // Rounded down to whole pixels: a height of 790 gives 197.5 and so a limit of 197.
    m_spaceSection->setMaximumHeight(int(std::floor(top->height() * kSpaceSectionShare)));
}

void SpaceSidebar::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    QWidget* top = window();
    // The sidebar may have been moved to another window since it was last shown. The filter is
    // then taken off the old window and put on the new one, so resizes of the former host no
    // longer count.
    if (top != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = top;
        if (top != this)
            top->installEventFilter(this);
    }
    updateSpaceSectionLimit();
}

// Only looks on: the base class's result is returned, so the window still handles its own resize.
// Its height already has the new value when the event arrives, so the limit can be computed right
// here.
bool SpaceSidebar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        updateSpaceSectionLimit();
    return QWidget::eventFilter(watched, event);
}

// Covers the full rectangle, as the opaque paint attribute set in the constructor demands, and
// reads the theme on each paint, so the update() in rebuildAll is enough to show a new surface
// colour.
void SpaceSidebar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), AppThemeNotifier::of(this).scheme.surface);
}

} // namespace mirt::spaces
