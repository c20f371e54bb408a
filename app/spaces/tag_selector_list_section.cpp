/*
 * Measures and paints the rows of the tag section straight onto a painter, with no widget per row.
 * The geometry is nested: the row rectangle loses its margins to become the box, and the box loses
 * its padding to become the content, from which icon, title, count, spinner and messages are
 * placed. Nothing is kept between calls; theme and metrics are asked again from the context
 * widget, so measuring and painting agree only when given the same widget and row rectangle.
 */
#include "spaces/tag_selector_list_section.h"

#include "spaces/space_selector_list_model.h"
#include "spaces/space_selector_list_trailing.h"
#include "spaces/tag_icons.h"
#include "ui_kit/app_picker_list_item.h"
#include "ui_kit/app_picker_list_item_metrics.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace mirt::spaces {

namespace {

// Space on each side of the Retry text, and also the gap between the failure message and the Retry
// box.
constexpr double kRetryPaddingH = 8;

QRectF insetBy(const QRectF& rect, const QMarginsF& margins)
{
    return rect.marginsRemoved(margins);
}

// Shared by retryRect, which measures with it, and paintErrorRow, which draws with it, so that the
// text fits the box.
QFont retryFont(const ui_kit::AppTheme& theme)
{
    return theme.font(ui_kit::AppTextRole::labelLarge);
}

} // namespace

int TagSelectorListSection::rowHeight(const QWidget* context)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
    const QMarginsF margin = ui_kit::AppPickerListItemMetrics::itemMargin(context);
    const QMarginsF padding = ui_kit::AppPickerListItemMetrics::itemPadding(context);
    // Measured with the font of a fully applied title whatever the row's state, so applying a tag
    // does not change the height.
    const double line = QFontMetricsF(ui_kit::AppPickerListItem::titleFont(theme, true)).height();
    const double content = std::max(ui_kit::AppPickerListItem::iconSize(theme), line);
    // Rounded up so that a fractional line is not cut. With margins 2 and 2, padding 6 and 6, an
    // icon of 20 and a line of 23.4, the sum is 39.4 and the row is 40 high.
    return int(std::ceil(margin.top() + margin.bottom() + padding.top() + padding.bottom() +
                         content));
}

QRectF TagSelectorListSection::rowBox(const QWidget* context, const QRectF& rowRect)
{
    return insetBy(rowRect, ui_kit::AppPickerListItemMetrics::itemMargin(context));
}

QRectF TagSelectorListSection::rowContent(const QWidget* context, const QRectF& rowRect)
{
    // For a row 300 by 40 with margins of 8 at the sides and 2 above and below, the box spans x 8
    // to 292 and y 2 to 38. Padding of 10 and 6 then leaves content from x 18 to 282 and y 8 to
    // 32.
    return insetBy(rowBox(context, rowRect), ui_kit::AppPickerListItemMetrics::itemPadding(context));
}

void TagSelectorListSection::paintRowBackground(QPainter& painter, const QWidget* context,
                                                const QRectF& rowRect, bool focused,
                                                bool selected)
{
    const ui_kit::AppColorScheme scheme = ui_kit::AppThemeNotifier::of(context).scheme;
    const QColor background = ui_kit::AppPickerListItem::rowBackgroundColor(scheme, focused, selected);
    // A fully transparent colour would draw nothing, so the painter is left alone.
    if (background.alpha() == 0)
        return;
    // The caller goes on drawing with the same painter, so pen, brush and antialiasing are put
    // back afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background);
    painter.drawRoundedRect(rowBox(context, rowRect), kRowRadius, kRowRadius);
    painter.restore();
}

QRectF TagSelectorListSection::leadingIconRect(const QWidget* context, const QRectF& rowRect)
{
    const double size = ui_kit::AppPickerListItem::iconSize(ui_kit::AppThemeNotifier::of(context));
    const QRectF content = rowContent(context, rowRect);
    // Centred on the content's height: with the centre at y 20 and a size of 20, the square runs
    // from y 10 to 30.
    return QRectF(content.left(), content.center().y() - size / 2, size, size);
}

void TagSelectorListSection::paintTagRow(QPainter& painter, const QWidget* context,
                                         const QRectF& rowRect, const TagRow& row)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
    const bool full = row.appliedState == TagPickerRowAppliedState::full;
    const bool partial = row.appliedState == TagPickerRowAppliedState::partial;
    // Painted first so that icon, title and count lie on top of it. An ancestor of the applied tag
    // gets the selected background too; only the title keeps full and partial apart.
    paintRowBackground(painter, context, rowRect, row.focused, full || partial);

    const QRectF icon = leadingIconRect(context, rowRect);
    TagIcons::paintTag(painter, icon,
                       ui_kit::AppPickerListItem::leadingIconColor(theme.scheme,
                                                                   full || row.focused || partial));

    const QFont countFont = theme.font(ui_kit::AppTextRole::labelSmall);
    const QRectF content = rowContent(context, rowRect);
    // The count is measured before the title is placed, because it is fixed to the right edge and
    // the title gets what remains.
    const double countWidth =
        SpaceSelectorListTrailing::actionTrailingWidth(countFont, row.countText);
    // With the icon ending at x 38 the title starts at 50. The gap before the count is taken off
    // only when there is a count, so a row without one gives its title the full width.
    const double titleLeft = icon.right() + kLeadingGap;
    const double titleRight =
        content.right() - (countWidth > 0 ? countWidth + SpaceSelectorListTrailing::kTrailingGap : 0);
    SpaceSelectorListTrailing::TitleArea title;
    title.title = row.label;
    title.font = ui_kit::AppPickerListItem::titleFont(theme, full);
    title.color = ui_kit::AppPickerListItem::titleColor(theme.scheme, full, row.focused || partial);
    title.markColor = theme.scheme.primary;
    title.appliedState = row.appliedState;
    // In a very narrow row titleRight can fall left of titleLeft; the width then stops at 0
    // instead of going negative.
    SpaceSelectorListTrailing::paintTitleArea(
        painter, QRectF(titleLeft, content.top(), std::max(0.0, titleRight - titleLeft), content.height()),
        title);
    SpaceSelectorListTrailing::paintActionTrailing(
        painter, QRectF(content.right() - countWidth, content.top(), countWidth, content.height()),
        countFont,
        SpaceSelectorListTrailing::countColor(theme.scheme.primary, theme.scheme.onSurfaceVariant,
                                              full || row.focused || partial),
        row.countText);
}

void TagSelectorListSection::paintLoadingRow(QPainter& painter, const QWidget* context,
                                             const QRectF& rowRect)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
    const QRectF content = rowContent(context, rowRect);
    // Takes the start of the content, as a tag's icon does, but with its own fixed size, centred
    // on the content's height.
    const QRectF spinner(content.left(), content.center().y() - kSpinnerSize / 2, kSpinnerSize,
                         kSpinnerSize);
    ui_kit::AppProgressRing::paintRing(painter, spinner, theme.scheme.primary, kSpinnerStroke);
    painter.save();
    painter.setFont(theme.font(ui_kit::AppTextRole::bodySmall));
    painter.setPen(theme.scheme.onSurfaceVariant);
    // The text begins 28 after the content's left edge: 16 for the spinner and 12 for the gap.
    painter.drawText(content.adjusted(kSpinnerSize + kSpinnerGap, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     SpaceSelectorListModel::tagsLoadingText());
    painter.restore();
}

QRectF TagSelectorListSection::retryRect(const QWidget* context, const QRectF& rowRect)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
    const QRectF content = rowContent(context, rowRect);
    // Must measure the same text in the same font as paintErrorRow draws, or Retry would drift
    // away from the end of the message.
    const double textLeft =
        content.left() + QFontMetricsF(theme.font(ui_kit::AppTextRole::bodySmall))
                             .horizontalAdvance(SpaceSelectorListModel::tagsFailedText());
    const double width = QFontMetricsF(retryFont(theme)).horizontalAdvance(
                             SpaceSelectorListModel::retryText()) +
                         2 * kRetryPaddingH;
    const QRectF box = rowBox(context, rowRect);
    // With the message ending at x 130 and a Retry text 36 wide, the box starts at 138 and is 52
    // wide, which leaves 8 on each side of the text. Its height is that of the whole row box, so
    // the target is taller than the text.
    return QRectF(textLeft + kRetryPaddingH, box.top(), width, box.height());
}

void TagSelectorListSection::paintErrorRow(QPainter& painter, const QWidget* context,
                                           const QRectF& rowRect)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
    const QRectF content = rowContent(context, rowRect);
    painter.save();
    painter.setFont(theme.font(ui_kit::AppTextRole::bodySmall));
    painter.setPen(theme.scheme.error);
    painter.drawText(content, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     SpaceSelectorListModel::tagsFailedText());
    // Taken from retryRect rather than worked out again, so the text is drawn where clicks are
    // tested.
    const QRectF retry = retryRect(context, rowRect);
    painter.setFont(retryFont(theme));
    painter.setPen(theme.scheme.primary);
    painter.drawText(retry, Qt::AlignCenter | Qt::TextSingleLine,
                     SpaceSelectorListModel::retryText());
    painter.restore();
}

} // namespace mirt::spaces
