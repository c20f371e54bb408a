/*
 * Draws the rows of a tag suggestion list and gives the measurements that match the drawing. The
 * static helpers and paint take padding and font from the same theme lookup, so a row measured by
 * rowHeight or titleWidth fits what paint puts in it. The highlighted and pressed rows are plain
 * row numbers read at paint time; setting them repaints nothing by itself.
 */
#include "spaces/tag_suggestion_row_delegate.h"

#include "spaces/tag_icons.h"
#include "ui_kit/app_theme_notifier.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace mirt::spaces {

namespace {

QColor tinted(QColor color, double opacity)
{
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

QFont suggestionFont(const QWidget* context)
{
    return ui_kit::AppThemeNotifier::of(context).font(ui_kit::AppTextRole::bodyMedium);
}

} // namespace

TagSuggestionRowDelegate::TagSuggestionRowDelegate(QWidget* view)
    : QStyledItemDelegate(view), m_view(view)
{}

int TagSuggestionRowDelegate::rowHeight(const QWidget* context)
{
    const QMarginsF padding = ui_kit::AppThemeNotifier::of(context).tokens().dropdownMenuItemPadding;
    // The taller of icon and text line decides the height, and rounding up keeps fractions from
    // being cut off. With padding 6 above and below and a line of 19.2, the sum is 31.2 and the
    // row gets 32.
    const double line = QFontMetricsF(suggestionFont(context)).height();
    return int(std::ceil(padding.top() + padding.bottom() + std::max(kIconSize, line)));
}

double TagSuggestionRowDelegate::titleWidth(const QWidget* context, double rowWidth)
{
    const QMarginsF padding = ui_kit::AppThemeNotifier::of(context).tokens().dropdownMenuItemPadding;
    // Must stay equal to the width of the title rectangle in paint. A 300 wide row with 12 padding
    // on both sides leaves 300 - 24 - 16 - 10 = 250; a row too narrow gives 0, not a negative
    // width.
    return std::max(0.0, rowWidth - padding.left() - padding.right() - kIconSize - kIconGap);
}

QSize TagSuggestionRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                         const QModelIndex&) const
{
    return QSize(option.rect.width(), rowHeight(m_view));
}

void TagSuggestionRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(m_view);
    const ui_kit::AppColorScheme& scheme = theme.scheme;
    const QRectF box(option.rect);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    if (index.row() == m_highlighted) {
        const QColor base = scheme.primaryContainer.isValid() ? scheme.primaryContainer : scheme.primary;
        painter->setBrush(tinted(base, kHighlightOpacity));
        painter->drawRoundedRect(box, kRadius, kRadius);
    }
    // An invalid colour means no second layer. Pressed wins over hovered, and either one is drawn
    // on top of the highlight, so a highlighted row still reacts to the mouse.
    QColor tint;
    if (index.row() == m_pressed)
        tint = tinted(scheme.primary, kPressOpacity);
    else if (option.state & QStyle::State_MouseOver)
        tint = tinted(scheme.onSurface, kHoverOpacity);
    if (tint.isValid()) {
        painter->setBrush(tint);
        painter->drawRoundedRect(box, kRadius, kRadius);
    }

    const QMarginsF padding = theme.tokens().dropdownMenuItemPadding;
    const QRectF content = box.marginsRemoved(padding);
    const QRectF icon(content.left(), content.center().y() - kIconSize / 2, kIconSize, kIconSize);
    TagIcons::paintTag(*painter, icon,
                       scheme.onSurfaceVariant.isValid() ? scheme.onSurfaceVariant : scheme.onSurface);
    const QRectF title = content.adjusted(kIconSize + kIconGap, 0, 0, 0);
    const QFont font = suggestionFont(m_view);
    const QString path = index.data(Qt::DisplayRole).toString();
    painter->setFont(font);
    // Text is drawn with the pen, which was switched off above for the filled shapes.
    painter->setPen(scheme.onSurface);
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetricsF(font).elidedText(path, Qt::ElideRight, title.width()));
    painter->restore();
}

} // namespace mirt::spaces
