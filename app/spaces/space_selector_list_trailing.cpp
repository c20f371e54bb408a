/*
 * Draws the text and mark parts of a selector row through static functions that keep no state. A
 * caller measures the count with actionTrailingWidth first, takes that width and a gap off the
 * row, and gives what is left to paintTitleArea, which reserves the mark's slot itself. The text
 * drawing sits between save and restore, so the caller's font and pen survive each call.
 */
#include "spaces/space_selector_list_trailing.h"

#include "ui_kit/app_icons.h"

#include <QFontMetricsF>
#include <QPainter>

namespace mirt::spaces {

void SpaceSelectorListTrailing::paintTitleArea(QPainter& painter, const QRectF& rect,
                                               const TitleArea& area)
{
    // The slot comes off before the text is measured, marked or not: a 100 px rect leaves 82 px
    // for the title. A rect under 18 px gives 0, not a negative width.
    const double titleWidth = std::max(0.0, rect.width() - kCheckSlotWidth);
    const QFontMetricsF metrics(area.font);
    const QString shown = metrics.elidedText(area.title, Qt::ElideRight, titleWidth);
    painter.save();
    painter.setFont(area.font);
    painter.setPen(area.color);
    painter.drawText(QRectF(rect.left(), rect.top(), titleWidth, rect.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    painter.restore();

    const QRectF slot(rect.left() + titleWidth, rect.top(), kCheckSlotWidth, rect.height());
    const bool partial = area.appliedState == TagPickerRowAppliedState::partial;
    // An empty optional equals neither state, and only then does showDirectoryCheck count; a row
    // with an applied state ignores it.
    const bool check = area.appliedState == TagPickerRowAppliedState::full ||
                       (!area.appliedState && area.showDirectoryCheck);
    if (partial) {
        painter.save();
        painter.setFont(area.font);
        painter.setPen(area.markColor);
        painter.drawText(slot.adjusted(kCheckGap, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("◐"));
        painter.restore();
    } else if (check) {
        // 2 px of gap plus the 16 px icon fill the 18 px slot exactly.
        const QRectF mark(slot.left() + kCheckGap / 2,
                          slot.center().y() - kCheckIconSize / 2, kCheckIconSize,
                          kCheckIconSize);
        ui_kit::AppIcons::paint(painter, ui_kit::AppIcon::check, mark, area.markColor);
    }
}

double SpaceSelectorListTrailing::actionTrailingWidth(const QFont& font, const QString& countText)
{
    if (countText.isEmpty())
        return 0;
    // Rounded up, so an advance of 20.3 reserves 21 and the text is not wider than its rect.
    return std::ceil(QFontMetricsF(font).horizontalAdvance(countText));
}

void SpaceSelectorListTrailing::paintActionTrailing(QPainter& painter, const QRectF& rect,
                                                    const QFont& font, const QColor& color,
                                                    const QString& countText)
{
    if (countText.isEmpty())
        return;
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, countText);
    painter.restore();
}

QColor SpaceSelectorListTrailing::countColor(const QColor& markColor, const QColor& plainColor,
                                             bool emphasised)
{
    if (!emphasised)
        return plainColor;
    QColor color = markColor;
    // Scales the alpha the colour already has: 0.5 becomes 0.35, not 0.7.
    color.setAlphaF(float(color.alphaF() * kSelectedCountOpacity));
    return color;
}

} // namespace mirt::spaces
