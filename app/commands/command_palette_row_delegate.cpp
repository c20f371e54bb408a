/*
 * Draws palette rows by hand. Row data, the selected index and the query come straight from the
 * list model, while the hovered row is the delegate's own field. Painting works inward from both
 * edges: the icon takes the left, the gear's space and the shortcut label take the right, and the
 * title is elided into what remains.
 */
#include "commands/command_palette_row_delegate.h"

#include "commands/command_icon.h"
#include "commands/command_palette_list_model.h"
#include "ui_kit/app_theme_notifier.h"

#include <QPainter>
#include <cmath>
#include <numbers>

namespace mirt::commands {

namespace {

// A small gear: a ring with eight teeth.
void paintGear(QPainter& painter, const QRectF& box, const QColor& color)
{
    // All radii scale with the box width. A 20-pixel box gives a ring of radius 5.184, a hole of
    // radius 3, and teeth from 5.4 to 7.2 pixels out.
    const QPointF centre = box.center();
    const double outer = box.width() * 0.36;
    const double inner = box.width() * 0.15;
    QPen pen(color, 1.6, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, outer * 0.72, outer * 0.72);
    painter.drawEllipse(centre, inner, inner);
    for (int i = 0; i < 8; ++i) {
        const double angle = i * std::numbers::pi / 4;
        const QPointF dir(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + dir * outer * 0.75, centre + dir * outer);
    }
}

} // namespace

CommandPaletteRowDelegate::CommandPaletteRowDelegate(const CommandPaletteListModel& model,
                                                     QObject* parent)
    : QStyledItemDelegate(parent), m_model(model)
{}

QRect CommandPaletteRowDelegate::gearRect(const QRect& rowRect)
{
    // QRect::right() is left + width - 1, hence the + 1. A row at x 0, 400 wide and 40 high has
    // right() 399, so the gear starts at 399 - 12 - 20 + 1 = 368, ends 12 pixels before the edge,
    // and has its top at 10.
    return {rowRect.right() - kHorizontalPadding - kGearSize + 1,
            rowRect.top() + (rowRect.height() - kGearSize) / 2, kGearSize, kGearSize};
}

std::optional<std::pair<int, int>> CommandPaletteRowDelegate::highlightRange(const QString& title,
                                                                            const QString& query)
{
    const QString needle = query.trimmed().toLower();
    if (needle.isEmpty())
        return std::nullopt;
    const qsizetype start = title.toLower().indexOf(needle);
    // Lower-casing can change a string's length, so an offset from the lower-cased copy may not
    // fit the title itself.
    if (start < 0 || start + needle.size() > title.size())
        return std::nullopt;
    // For the title "Toggle Fold" and the query " FOLD " this is (7, 4): start and length, not
    // start and end.
    return std::pair(static_cast<int>(start), static_cast<int>(needle.size()));
}

QSize CommandPaletteRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                          const QModelIndex&) const
{
    return {option.rect.width(), kRowHeight};
}

void CommandPaletteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    // The row is read from the model's list by position, so the index is checked against that list
    // first.
    if (!index.isValid() || index.row() >= m_model.rows().size())
        return;
    const CommandPaletteDisplayRow& row = m_model.rows().at(index.row());
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(option.widget);
    const auto& scheme = theme.scheme;
    const bool selected = index.row() == m_model.selectedIndex();
    const bool hovered = index.row() == m_hoveredRow;
    const bool active = selected || hovered;

    // The restore() at the end undoes everything set from here on, so one row's opacity or font
    // does not carry over to the next.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!row.enabled)
        painter->setOpacity(kDisabledOpacity);
    const QRect rect = option.rect.adjusted(6, 1, -6, -1);
    if (active) {
        QColor background = scheme.primary;
        background.setAlphaF(0.12f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(background);
        painter->drawRoundedRect(rect, 8, 8);
    }

    int x = rect.left() + kHorizontalPadding;
    const QColor iconColor = active ? scheme.primary : CommandIcon::defaultColor(option.widget);
    if (row.iconSvg) {
        const QPixmap icon = CommandIcon::render(*row.iconSvg, kIconSize, iconColor,
                                                 painter->device()->devicePixelRatioF());
        painter->drawPixmap(x, rect.top() + (rect.height() - kIconSize) / 2, icon);
    }
    // The icon's space is skipped even when the row has no icon, which keeps the titles aligned.
    x += kIconSize + 12;

    int right = rect.right() - kHorizontalPadding;
    if (hovered && row.enabled) {
        // Placed from the full row rectangle, not the inset one used for the background, because
        // gearRect expects the former.
        paintGear(*painter, gearRect(option.rect), scheme.onSurfaceVariant);
    }
    // The gear's space is given up whether or not it is drawn, so the label does not jump when the
    // pointer enters the row.
    right -= kGearSize + 8;

    const QFont font = option.font;
    const QString label = row.shortcutLabel.value_or(QString()).trimmed();
    if (!label.isEmpty()) {
        QFont labelFont = font;
        // A font sized in pixels reports a point size of -1 and keeps its size.
        if (font.pointSizeF() > 0)
            labelFont.setPointSizeF(font.pointSizeF() * 0.92);
        const QFontMetrics metrics(labelFont);
        const int width = metrics.horizontalAdvance(label);
        QColor color = active ? scheme.primary : scheme.onSurfaceVariant;
        if (active)
            color.setAlphaF(0.85f);
        painter->setFont(labelFont);
        painter->setPen(color);
        painter->drawText(QRect(right - width, rect.top(), width, rect.height()),
                          Qt::AlignVCenter | Qt::AlignRight, label);
        right -= width + 12;
    }

    QFont titleFont = font;
    if (active)
        titleFont.setWeight(QFont::Medium);
    painter->setFont(titleFont);
    const QFontMetrics metrics(titleFont);
    // A long label in a narrow row can bring the right limit below x; the width then stops at 0
    // instead of going negative.
    const QRect titleRect(x, rect.top(), std::max(0, right - x), rect.height());
    const QString shown = metrics.elidedText(row.primaryTitle, Qt::ElideRight, titleRect.width());
    const QColor titleColor = active ? scheme.primary : scheme.onSurface;
    // The range counts characters of the full title, but the drawing uses the elided one, whose
    // last character is the ellipsis. If 10 characters are shown with an ellipsis, 9 are usable: a
    // match at (5, 4) is highlighted, one at (6, 4) is not.
    const auto range = highlightRange(row.primaryTitle, m_model.query());
    // The highlight stays off when elision cut into the matched letters.
    if (range && range->first + range->second <= shown.size() - (shown == row.primaryTitle ? 0 : 1)) {
        // The title is drawn in three pieces because the match has its own colour. Each piece is
        // shifted by the measured width of the text before it.
        const int before = metrics.horizontalAdvance(shown.left(range->first));
        const QString match = shown.mid(range->first, range->second);
        const int width = metrics.horizontalAdvance(match);
        const QRect matchRect(titleRect.left() + before,
                              titleRect.top() + (titleRect.height() - metrics.height()) / 2,
                              width, metrics.height());
        QColor mark = scheme.tertiaryContainer;
        mark.setAlphaF(0.9f);
        painter->setPen(Qt::NoPen);
        painter->setBrush(mark);
        // Drawn before the text so that the letters lie on top of the mark.
        painter->drawRoundedRect(matchRect.adjusted(-1, 0, 1, 0), 3, 3);
        painter->setPen(titleColor);
        painter->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, shown.left(range->first));
        painter->setPen(scheme.onTertiaryContainer);
        painter->drawText(titleRect.adjusted(before, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          match);
        painter->setPen(titleColor);
        painter->drawText(titleRect.adjusted(before + width, 0, 0, 0),
                          Qt::AlignVCenter | Qt::AlignLeft, shown.mid(range->first + range->second));
    } else {
        painter->setPen(titleColor);
        painter->drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, shown);
    }
    painter->restore();
}

} // namespace mirt::commands
