/*
 * Paints and measures the rows of the find panel's list from a FindReplaceListModel. paint()
 * chooses between a match row and a history row by the model's content and adds the divider;
 * sizeHint() makes the same choice for the height, so both must change together. A match row is
 * assembled as runs of formatted text that drawRuns() lays out as one line. The rectangles of the
 * row's control come from deleteButtonRect(), which painting, the tooltip and the panel's click
 * handling share, so what is drawn is also what reacts.
 */
#include "editor_tools/find/find_replace_row_delegate.h"

#include "editor_tools/find/find_replace_list_model.h"
#include "platform/localized_text.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <QToolTip>

namespace mirt::editor_tools {

namespace {

constexpr int kNumberGap = 8;
constexpr int kIconGap = 10;
const QString kEllipsis = QStringLiteral("…");

struct RowColors {
    QColor text;
    QColor hint;
    QColor divider;
    QColor amber;
    QColor error;
    QColor errorBackground;
    QColor green;
    QColor greenBackground;
    QColor greenBackgroundSelected;
    QColor selectedRow;
    QColor hover;
};

// Derives the row colours from the theme. Green and amber are fixed pairs for dark and light,
// while the rest are scheme colours, some thinned by an alpha. The fourth amber component is its
// alpha: 0x73 is 115 of 255, about 45 %, and 0x8C is 140 of 255, about 55 %.
RowColors rowColors(const ui_kit::AppTheme& theme)
{
    const ui_kit::AppColorScheme& s = theme.scheme;
    auto alpha = [](QColor c, double a) {
        c.setAlphaF(float(a));
        return c;
    };
    const bool dark = theme.isDark();
    const QColor green = dark ? QColor(0x81, 0xC7, 0x84) : QColor(0x2E, 0x7D, 0x32);
    return RowColors{
        .text = s.onSurface,
        .hint = s.onSurfaceVariant,
        .divider = alpha(s.outlineVariant, 0.6),
        .amber = dark ? QColor(0xFF, 0xB3, 0x00, 0x73) : QColor(0xFF, 0xC1, 0x07, 0x8C),
        .error = s.error,
        .errorBackground = alpha(s.error, 0.10),
        .green = green,
        .greenBackground = alpha(green, 0.14),
        .greenBackgroundSelected = alpha(green, 0.26),
        .selectedRow = alpha(s.primary, 0.08),
        .hover = alpha(s.onSurface, 0.04),
    };
}

// One run of a row's text with its look.
struct RowRun {
    QString text;
    QTextCharFormat format;
};

QTextCharFormat plainFormat(const QColor& color)
{
    QTextCharFormat format;
    format.setForeground(color);
    return format;
}

// A single line: matches and their context never wrap; the row clips what does not fit.
void drawRuns(QPainter* painter, const QList<RowRun>& runs, const QFont& font, const QRectF& box)
{
    // Each format range is stored by its offset in the joined text, so the range must be added
    // before its piece is appended. Runs of 1, 3 and 5 characters start at 0, 1 and 4.
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const RowRun& run : runs) {
        if (run.text.isEmpty())
            continue;
        // Line breaks inside a match show as spaces on the single line.
        QString piece = run.text;
        // One character is replaced by one, so the length stays the same; a carriage return
        // followed by a line feed shows as two spaces.
        piece.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
        formats.append({int(text.size()), int(piece.size()), run.format});
        text += piece;
    }
    QTextLayout layout(text, font);
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    // One line with a width far beyond any row takes the whole text; the clip rectangle below does
    // the cutting, without an ellipsis.
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
    if (!line.isValid())
        return;
    painter->save();
    painter->setClipRect(box);
    layout.draw(painter, QPointF(box.left(), box.center().y() - line.height() / 2));
    painter->restore();
}

} // namespace

FindReplaceRowDelegate::FindReplaceRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Static, so the panel's select-all box is drawn by the same code as the boxes in the rows.
// Painter state is saved and restored, which leaves the caller's pen and brush as they were.
void FindReplaceRowDelegate::paintCheckBox(QPainter& painter, const QRectF& box, bool checked,
                                           const QColor& outline, const QColor& fill,
                                           const QColor& mark)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 3, 3);
        painter.setPen(QPen(mark, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The mark's points are fractions of the width in both directions, which presumes a square
        // box. For a side of 16 they lie near (3.5, 8.3), (6.7, 11.5) and (12.5, 4.8).
        const double w = box.width();
        painter.drawPolyline(QPolygonF{box.topLeft() + QPointF(w * 0.22, w * 0.52),
                                       box.topLeft() + QPointF(w * 0.42, w * 0.72),
                                       box.topLeft() + QPointF(w * 0.78, w * 0.30)});
    } else {
        // The outline is inset by 0.8, half its pen width of 1.6, so that the stroke stays inside
        // the box and the empty square looks as large as the filled one.
        painter.setPen(QPen(outline, 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box.adjusted(0.8, 0.8, -0.8, -0.8), 3, 3);
    }
    painter.restore();
}

// The panel passes the same insets it gives its header and form rows, which keeps them in line.
// They also move the hit area of the delete button. Nothing is repainted from here.
void FindReplaceRowDelegate::setInsets(int leading, int trailing)
{
    m_leading = leading;
    m_trailing = trailing;
}

// QRect::right() is the last pixel inside the rectangle, hence the + 1 to reach the real edge. A
// row from x 0 with width 580 and a trailing inset of 16 puts the button at 580 - 16 - 24 = 540,
// leaving 16 free pixels after it.
QRect FindReplaceRowDelegate::deleteButtonRect(const QRect& row) const
{
    return {row.right() + 1 - m_trailing - kControlSize, row.center().y() - kControlSize / 2,
            kControlSize, kControlSize};
}

QRect FindReplaceRowDelegate::checkBoxRect(const QRect& row) const
{
    return deleteButtonRect(row);
}

// The height depends on the model's mode and the font but not on the index, which the list relies
// on because it is set to uniform item sizes. The last + 1 is the divider's pixel. With a text
// line of 20, history rows are 24 + 16 + 1 = 41 high, replace rows 24 + 12 + 1 = 37 and find rows
// 20 + 24 + 1 = 45.
QSize FindReplaceRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    const auto* model = qobject_cast<const FindReplaceListModel*>(index.model());
    const QFont font = ui_kit::AppThemeNotifier::of(option.widget).font(ui_kit::AppTextRole::bodyMedium);
    const int line = QFontMetrics(font).height();
    if (model && model->content() == FindReplaceListModel::Content::history)
        return {option.rect.width(), std::max(line, kControlSize) + 2 * kHistoryRowPadding + 1};
    if (model && model->isReplaceMode())
        return {option.rect.width(), std::max(line, kControlSize) + 2 * kReplaceRowPadding + 1};
    return {option.rect.width(), line + 2 * kFindRowPadding + 1};
}

void FindReplaceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const
{
    // The cast is checked here once; paintMatch() and paintHistory() use its result unchecked and
    // must be entered through paint().
    const auto* model = qobject_cast<const FindReplaceListModel*>(index.model());
    if (!model)
        return;
    const RowColors colors = rowColors(ui_kit::AppThemeNotifier::of(option.widget));
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (model->content() == FindReplaceListModel::Content::history)
        paintHistory(painter, option, index);
    else
        paintMatch(painter, option, index);
    // A divider between rows, none after the last.
    if (index.row() + 1 < model->rowCount()) {
        painter->setPen(QPen(colors.divider, 1));
        // The half pixel puts the line on the middle of the row's last pixel line, so a pen of
        // width 1 stays sharp under antialiasing.
        const double y = option.rect.bottom() + 0.5;
        painter->drawLine(QPointF(option.rect.left() + m_leading, y),
                          QPointF(option.rect.right() + 1 - m_trailing, y));
    }
    painter->restore();
}

// Lays the row out from both ends: the number on the left, the check box on the right in replace
// mode, and the text in what remains between them.
void FindReplaceRowDelegate::paintMatch(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    const auto* model = qobject_cast<const FindReplaceListModel*>(index.model());
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(option.widget);
    const RowColors colors = rowColors(theme);
    const int row = index.row();
    const MatchResult& match = model->matchAt(row);
    const bool replaceMode = model->isReplaceMode();
    const bool selected = replaceMode && model->isSelected(row);
    // Leaves out the bottom pixel, which belongs to the divider. A tick takes precedence over the
    // hover tint.
    const QRect rowRect = option.rect.adjusted(0, 0, 0, -1);
    if (selected)
        painter->fillRect(rowRect, colors.selectedRow);
    else if (option.state & QStyle::State_MouseOver)
        painter->fillRect(rowRect, colors.hover);

    const QFont small = theme.font(ui_kit::AppTextRole::bodySmall);
    const QFont body = theme.font(ui_kit::AppTextRole::bodyMedium);
    const QString number = QString::number(row + 1);
    painter->setFont(small);
    painter->setPen(colors.hint);
    // Measured for each number, so the text of row 10 begins further right than that of row 9.
    const int numberWidth = QFontMetrics(small).horizontalAdvance(number);
    QRect numberRect(rowRect.left() + m_leading, rowRect.top(), numberWidth, rowRect.height());
    painter->drawText(numberRect, Qt::AlignVCenter | Qt::AlignLeft, number);

    int right = rowRect.right() + 1 - m_trailing;
    if (replaceMode) {
        const QRect box = checkBoxRect(option.rect);
        // The visible box is 16 wide, centred in the 24 wide control area.
        QRectF check(0, 0, 16, 16);
        check.moveCenter(QRectF(box).center());
        paintCheckBox(*painter, check, selected, theme.scheme.onSurfaceVariant, theme.scheme.primary,
                      theme.scheme.onPrimary);
        right = box.left() - kNumberGap;
    }
    // With a leading inset of 16 and a number 7 wide, the text starts at 16 + 7 + 8 = 31. In
    // replace mode it ends 8 before the check box area, otherwise at the trailing inset.
    const QRectF textBox(numberRect.right() + 1 + kNumberGap, rowRect.top(),
                         right - (numberRect.right() + 1 + kNumberGap), rowRect.height());

    // Only painted rows cut their texts from the note.
    const MatchContext context = match.context();
    const QString matchText = match.text();
    QList<RowRun> runs;
    const QTextCharFormat hint = plainFormat(colors.hint);
    // An ellipsis marks context that was cut inside a line. It is left out when the context
    // reaches the start of the line or is empty.
    if (!context.isAtLineStart && !context.beforeText.isEmpty())
        runs.append({kEllipsis, hint});
    // The context is trimmed; a space that stood between it and the match is shown again.
    runs.append({context.beforeText + (match.spaceBeforeMatch() && !context.beforeText.isEmpty()
                                         ? QStringLiteral(" ")
                                         : QString()),
                 hint});
    if (!replaceMode) {
        QTextCharFormat found = plainFormat(colors.text);
        found.setFontWeight(700);
        found.setBackground(colors.amber);
        runs.append({matchText, found});
    } else {
        const QString preview = model->previewAt(row);
        // A replacement equal to the match is shown once in plain text, since a struck and an
        // added copy of the same words would suggest a change.
        if (matchText == preview) {
            runs.append({matchText, plainFormat(colors.text)});
        } else {
            QTextCharFormat removed = plainFormat(colors.error);
            removed.setFontStrikeOut(true);
            removed.setBackground(colors.errorBackground);
            runs.append({matchText, removed});
            QTextCharFormat added = plainFormat(colors.green);
            added.setFontWeight(500);
            added.setBackground(selected ? colors.greenBackgroundSelected : colors.greenBackground);
            // An empty preview adds nothing visible, because drawRuns() skips empty runs; the
            // struck match then stands alone.
            runs.append({preview, added});
        }
    }
    runs.append({(match.spaceAfterMatch() && !context.afterText.isEmpty() ? QStringLiteral(" ")
                                                                       : QString()) +
                     context.afterText,
                 hint});
    if (!context.isAtLineEnd && !context.afterText.isEmpty())
        runs.append({kEllipsis, hint});
    drawRuns(painter, runs, body, textBox);
}

// Unlike match rows, which are clipped, a long query is shortened with an ellipsis so that it ends
// before the delete button.
void FindReplaceRowDelegate::paintHistory(QPainter* painter, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    const auto* model = qobject_cast<const FindReplaceListModel*>(index.model());
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(option.widget);
    const RowColors colors = rowColors(theme);
    const QRect rowRect = option.rect.adjusted(0, 0, 0, -1);
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(rowRect, colors.hover);

    // A clock: a ring with two hands.
    const int iconSize = 16;
    // QRect::center() names a pixel, and the added 0.5 moves to that pixel's middle.
    const QRectF clock(rowRect.left() + m_leading, rowRect.center().y() - iconSize / 2.0 + 0.5,
                       iconSize, iconSize);
    painter->setPen(QPen(colors.hint, 1.5));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(clock.adjusted(1, 1, -1, -1));
    painter->drawLine(clock.center(), clock.center() + QPointF(0, -4.5));
    painter->drawLine(clock.center(), clock.center() + QPointF(3.5, 0));

    const QRect remove = deleteButtonRect(option.rect);
    ui_kit::AppIcons::paint(*painter, ui_kit::AppIcon::close,
                            QRectF(remove).adjusted(5, 5, -5, -5), colors.hint);

    const QFont body = theme.font(ui_kit::AppTextRole::bodyMedium);
    painter->setFont(body);
    painter->setPen(colors.text);
    // With a leading inset of 16 the clock ends at 32 and the text starts at 42. In a row 580 wide
    // the button starts at 540, which leaves 540 - 10 - 42 = 488 for the text.
    const QRect text(int(clock.right()) + kIconGap, rowRect.top(),
                     remove.left() - kIconGap - (int(clock.right()) + kIconGap), rowRect.height());
    QString entry = model->historyAt(index.row());
    entry.replace(u'\n', u' ');
    painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                      QFontMetrics(body).elidedText(entry, Qt::ElideRight, text.width()));
}

// Shows the tooltip just over the delete button of a history row and reports the event as handled;
// other positions go to the base class.
bool FindReplaceRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                       const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto* model = qobject_cast<const FindReplaceListModel*>(index.model());
    if (event && model && model->content() == FindReplaceListModel::Content::history &&
        deleteButtonRect(option.rect).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), platform::localized("Delete", "删除"), view);
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

} // namespace mirt::editor_tools
