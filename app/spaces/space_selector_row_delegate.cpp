/*
 * Draws list rows from model roles and handles the mouse on the error row. paint reads the row
 * kind and sends directory rows to paintDirectory and the other kinds to the tag section's
 * painters. The view passed to the constructor supplies the theme and the row metrics for
 * painting, sizing and hit testing alike, so the Retry area is computed from the same row
 * rectangle the row is painted in. Selection and focus come from the model's roles, not from the
 * style option's state.
 */
#include "spaces/space_selector_row_delegate.h"

#include "spaces/space_selector_directory_row.h"
#include "spaces/space_selector_list_model.h"
#include "spaces/space_selector_list_trailing.h"
#include "spaces/tag_selector_list_section.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_picker_list_item.h"
#include "ui_kit/app_theme_notifier.h"

#include <QMouseEvent>
#include <QPainter>

namespace mirt::spaces {

namespace {

// The note case leaves the switch and shares the final return, which also covers a number from the
// model that matches no enumerator.
ui_kit::AppIcon directoryIcon(SpaceSelectorDirectoryIcon icon)
{
    switch (icon) {
    case SpaceSelectorDirectoryIcon::inbox:
        return ui_kit::AppIcon::inbox;
    case SpaceSelectorDirectoryIcon::deleteOutline:
        return ui_kit::AppIcon::deleteOutline;
    case SpaceSelectorDirectoryIcon::folderOutline:
        return ui_kit::AppIcon::folder;
    case SpaceSelectorDirectoryIcon::note:
        break;
    }
    return ui_kit::AppIcon::note;
}

} // namespace

// The view is also the QObject parent, so the delegate is deleted with it. The retry callback may
// be empty; it is tested before the call.
SpaceSelectorRowDelegate::SpaceSelectorRowDelegate(QWidget* view, std::function<void()> onRetry)
    : QStyledItemDelegate(view), m_view(view), m_onRetry(std::move(onRetry))
{}

QSize SpaceSelectorRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                         const QModelIndex&) const
{
    // The index is ignored: loading, error, tag and directory rows are equally tall, so a row that
    // changes its kind keeps its height.
    return QSize(option.rect.width(), TagSelectorListSection::rowHeight(m_view));
}

void SpaceSelectorRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const QRectF rect(option.rect);
    // The kind travels through the model as an int; it decides which of the other roles are read
    // below.
    const auto kind =
        SpaceSelectorListModel::RowKind(index.data(SpaceSelectorListModel::KindRole).toInt());
    switch (kind) {
    case SpaceSelectorListModel::RowKind::directory:
        paintDirectory(*painter, rect, index);
        return;
    case SpaceSelectorListModel::RowKind::tag: {
        TagSelectorListSection::TagRow row;
        row.label = index.data(SpaceSelectorListModel::LabelRole).toString();
        row.countText = index.data(SpaceSelectorListModel::CountTextRole).toString();
        row.appliedState = TagPickerRowAppliedState(
            index.data(SpaceSelectorListModel::AppliedStateRole).toInt());
        row.focused = index.data(SpaceSelectorListModel::FocusedRole).toBool();
        TagSelectorListSection::paintTagRow(*painter, m_view, rect, row);
        return;
    }
    case SpaceSelectorListModel::RowKind::loading:
        TagSelectorListSection::paintLoadingRow(*painter, m_view, rect);
        return;
    case SpaceSelectorListModel::RowKind::loadError:
        TagSelectorListSection::paintErrorRow(*painter, m_view, rect);
        return;
    }
}

void SpaceSelectorRowDelegate::paintDirectory(QPainter& painter, const QRectF& rect,
                                              const QModelIndex& index) const
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(m_view);
    const bool selected = index.data(SpaceSelectorListModel::SelectedRole).toBool();
    const bool focused = index.data(SpaceSelectorListModel::FocusedRole).toBool();
    // The background has to come first, since the icon and the texts are drawn over it.
    TagSelectorListSection::paintRowBackground(painter, m_view, rect, focused, selected);

    const QRectF icon = TagSelectorListSection::leadingIconRect(m_view, rect);
    // Selection and focus give the icon the same emphasis, whereas the title's colour below is
    // told about them separately.
    ui_kit::AppIcons::paint(
        painter,
        directoryIcon(SpaceSelectorDirectoryIcon(
            index.data(SpaceSelectorListModel::DirectoryIconRole).toInt())),
        icon, ui_kit::AppPickerListItem::leadingIconColor(theme.scheme, selected || focused));

    const QString count = index.data(SpaceSelectorListModel::CountTextRole).toString();
    const QFont countFont = theme.font(ui_kit::AppTextRole::labelSmall);
    const QRectF content = TagSelectorListSection::rowContent(m_view, rect);
    // The count is measured before the title is placed, because the title gets only what the count
    // leaves over.
    const double countWidth = SpaceSelectorListTrailing::actionTrailingWidth(countFont, count);
    const double titleLeft = icon.right() + TagSelectorListSection::kLeadingGap;
    // With the content ending at 300 and a count 20 px wide, the title area ends at 272. Without a
    // count the gap goes too and it ends at 300.
    const double titleRight =
        content.right() -
        (countWidth > 0 ? countWidth + SpaceSelectorListTrailing::kTrailingGap : 0);
    SpaceSelectorListTrailing::TitleArea title;
    title.title = index.data(SpaceSelectorListModel::LabelRole).toString();
    title.font = ui_kit::AppPickerListItem::titleFont(theme, selected);
    title.color = ui_kit::AppPickerListItem::titleColor(theme.scheme, selected, focused);
    title.markColor = theme.scheme.primary;
    // appliedState stays empty for directories, which is what lets this flag decide about the
    // check mark.
    title.showDirectoryCheck = selected;
    // In a very narrow row the right end can fall left of the title's start; the width is then
    // held at 0.
    SpaceSelectorListTrailing::paintTitleArea(
        painter,
        QRectF(titleLeft, content.top(), std::max(0.0, titleRight - titleLeft), content.height()),
        title);
    // Uses the width measured above, so the text fits its rect exactly up to rounding. An empty
    // count makes the rect 0 wide and the call draws nothing.
    SpaceSelectorListTrailing::paintActionTrailing(
        painter, QRectF(content.right() - countWidth, content.top(), countWidth, content.height()),
        countFont,
        SpaceSelectorListTrailing::countColor(theme.scheme.primary, theme.scheme.onSurfaceVariant,
                                              selected || focused),
        count);
}

// Only the error row is treated specially. For it, true means the event is used up; other rows,
// and other event types on the error row, take the base class's path.
bool SpaceSelectorRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                           const QStyleOptionViewItem& option,
                                           const QModelIndex& index)
{
    const auto kind =
        SpaceSelectorListModel::RowKind(index.data(SpaceSelectorListModel::KindRole).toInt());
    if (kind != SpaceSelectorListModel::RowKind::loadError)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The status row is not a choice: a press neither selects nor activates it.
        return true;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The row rect and the mouse position are both in the viewport's coordinates, so they
        // compare without mapping.
        const QRectF retry = TagSelectorListSection::retryRect(m_view, QRectF(option.rect));
        if (mouse->button() == Qt::LeftButton && retry.contains(mouse->position()) && m_onRetry)
            m_onRetry();
        // The release is consumed on the whole row, also beside Retry or with another button, to
        // match the swallowed press.
        return true;
    }
    default:
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }
}

} // namespace mirt::spaces
