/*
 * Computes the geometry of one row once, in the constructor, which walks down the row with a
 * running y: title and pin, then the summary if there is one, then the meta items, and last the
 * total height. The summary is broken into at most two lines of text, while the meta items flow
 * from left to right and wrap in groups. The results are kept as rectangles in members, and the
 * hit tests at the end only search those, so a new width or content needs a new object.
 */
#include "notes/note_list_row_layout.h"

#include <QFontMetricsF>
#include <QTextCharFormat>

namespace mirt::notes {

namespace {

constexpr double kIconSize = 12;
constexpr double kIconGap = 3;
constexpr double kMetaGap = 6;
constexpr double kTitleGap = 4;
constexpr double kSummaryGap = 6;
constexpr double kPinSize = 14;
const QString kSeparator = QStringLiteral("\u2022");
const QString kMore = QStringLiteral("...");

} // namespace

QFont NoteListRowLayout::titleFont(const ui_kit::AppTheme& theme)
{
    return theme.fontOfSize(14, 500);
}

QFont NoteListRowLayout::summaryFont(const ui_kit::AppTheme& theme)
{
    return theme.fontOfSize(13);
}

QFont NoteListRowLayout::metaFont(const ui_kit::AppTheme& theme)
{
    return theme.fontOfSize(12);
}

QFont NoteListRowLayout::chipFont(const ui_kit::AppTheme& theme, bool active)
{
    return theme.fontOfSize(kChipFontSize, active ? 500 : 400);
}

NoteListRowLayout::NoteListRowLayout(const NoteListRowContent& content, double width,
                                     bool selectionMode, const ui_kit::AppTheme& theme)
{
    const double left = kPaddingH;
    // Keeps at least 40 px between the edges, so a row narrower than 64 px is laid out as if it
    // were 64 px wide. Selection mode then takes 24 px of that for the checkbox and its gap.
    double right = std::max(left + 40, width - kPaddingH);
    if (selectionMode) {
        // Only the horizontal place is final here; the top is set at the end, once the row's
        // height is known.
        m_checkboxRect = QRectF(right - kCheckboxSize, 0, kCheckboxSize, kCheckboxSize);
        right -= kCheckboxSize + 8;
    }
    const double inner = right - left;
    double y = kPaddingV;

    const QFontMetricsF titleMetrics(titleFont(theme));
    const double titleHeight = titleMetrics.height();
    double titleWidth = inner;
    if (content.showPin) {
        // At a width of 200 without a checkbox, inner is 176, the title gets 158 and ends at 170,
        // and the pin spans 174 to 188.
        titleWidth -= kPinSize + 4;
        m_pinRect = QRectF(right - kPinSize, y + (titleHeight - kPinSize) / 2, kPinSize, kPinSize);
    }
    m_titleRect = QRectF(left, y, std::max(0.0, titleWidth), titleHeight);
    y += titleHeight;

    if (content.summary) {
        y += kTitleGap;
        layOutSummary(*content.summary, summaryFont(theme), left, y, inner);
        y += m_summaryRect.height();
    }

    y += kSummaryGap;
    layOutMeta(content, theme, left, y, inner);
    // The meta items may have wrapped onto more lines, and y was passed by value, so the bottom
    // has to come from the placed items.
    double metaBottom = y;
    for (const MetaItem& item : m_meta) {
        metaBottom = std::max(metaBottom, item.rect.bottom());
    }
    m_height = std::ceil(metaBottom + kPaddingV + 1);
    if (selectionMode) {
        m_checkboxRect.moveTop((m_height - kCheckboxSize) / 2);
    }
}

void NoteListRowLayout::layOutSummary(const std::vector<SearchMarkSpan>& spans,
                                      const QFont& font, double left, double top, double width)
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const SearchMarkSpan& span : spans) {
        QString part = span.text;
        // QTextLayout breaks lines at the line separator, not at a newline. The swap is one
        // character for one, so the format offsets below still match.
        part.replace(QLatin1Char('\n'), QChar::LineSeparator);
        if (span.marked && !part.isEmpty()) {
            QTextCharFormat bold;
            bold.setFontWeight(700);
            bold.setBackground(QColor(255, 235, 59));
            bold.setForeground(QColor(0x1f, 0x1f, 0x1f));
            // The range starts at the length of the text so far, so it must be added before the
            // part is: "ab" followed by a marked "cd" gives start 2, length 2.
            formats.append({static_cast<int>(text.size()), static_cast<int>(part.size()), bold});
        }
        text += part;
    }
    const QFontMetricsF metrics(font);
    const double ellipsisWidth = metrics.horizontalAdvance(QStringLiteral("\u2026"));
    // Breaks the whole text from scratch on each call, since the second pass needs a different
    // width for its last line.
    auto build = [&](bool shortLastLine) {
        auto layout = std::make_unique<QTextLayout>(text, font);
        layout->setFormats(formats);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        double y = 0;
        for (int i = 0; i < kSummaryMaxLines; ++i) {
            QTextLine line = layout->createLine();
            if (!line.isValid()) {
                break;
            }
            const bool last = i == kSummaryMaxLines - 1;
            // The narrower last line leaves room for an ellipsis after the text; the floor of 1
            // keeps the width positive in a very narrow row.
            line.setLineWidth(last && shortLastLine ? std::max(1.0, width - ellipsisWidth)
                                                    : width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        return layout;
    };
    m_summary = build(false);
    auto endOf = [](const QTextLayout& layout) {
        const QTextLine last = layout.lineAt(layout.lineCount() - 1);
        return last.isValid() ? last.textStart() + last.textLength() : 0;
    };
    // Text left over after the last line means the summary overflows. Only then is it laid out
    // again with the short line, so a summary that just fits keeps the full width.
    if (m_summary->lineCount() > 0 && endOf(*m_summary) < text.size()) {
        m_summary = build(true);
        m_summaryElided = true;
    }
    double height = 0;
    for (int i = 0; i < m_summary->lineCount(); ++i) {
        height += m_summary->lineAt(i).height();
    }
    // An empty summary part still takes the height of one text line.
    m_summaryRect = QRectF(left, top, width, std::max(height, metrics.height()));
}

void NoteListRowLayout::layOutMeta(const NoteListRowContent& content,
                                   const ui_kit::AppTheme& theme, double left, double top,
                                   double width)
{
    const QFontMetricsF metrics(metaFont(theme));
    const double lineHeight = std::max(metrics.height(), kChipHeight);
    const double right = left + width;
    double x = left;
    double y = top;

    // A unit is kept whole on one line; it starts a new line when it does not fit.
    using Unit = std::vector<MetaItem>;
    // Takes a group whose items have sizes but no positions, positions them at x and y, and moves
    // them into m_meta in reading order.
    auto place = [&](Unit unit) {
        double unitWidth = 0;
        for (const MetaItem& item : unit) {
            unitWidth += item.rect.width();
        }
        // There is one gap fewer than there are items. A unit must not be empty, because size() is
        // unsigned and would wrap around.
        unitWidth += kIconGap * static_cast<double>(unit.size() - 1);
        // A unit that is too wide even for a whole line stays where it is when it comes first,
        // instead of leaving an empty line above it.
        if (x > left && x + unitWidth > right) {
            x = left;
            y += lineHeight + 2;
        }
        for (MetaItem& item : unit) {
            item.rect.moveTopLeft(QPointF(x, y + (lineHeight - item.rect.height()) / 2));
            x += item.rect.width() + kIconGap;
            m_meta.push_back(std::move(item));
        }
        // The loop has already added one icon gap of 3 after the last item, so adding 6 - 3 makes
        // the distance to the next unit 6.
        x += kMetaGap - kIconGap;
    };
    auto textItem = [&](MetaKind kind, const QString& text) {
        return MetaItem{kind, QRectF(0, 0, metrics.horizontalAdvance(text), metrics.height()),
                        text};
    };
    auto icon = [](MetaKind kind) {
        return MetaItem{kind, QRectF(0, 0, kIconSize, kIconSize), {}};
    };

    Unit time;
    if (content.showBin) {
        time.push_back(icon(MetaKind::bin));
    }
    time.push_back(textItem(MetaKind::time, content.timeText));
    place(std::move(time));

    if (!content.spaceName.isEmpty()) {
        const MetaItem separator = textItem(MetaKind::separator, kSeparator);
        // What is left of a full line after the separator, the folder icon and the two gaps. With
        // a width of 176 and a separator of 5 that is 153, so the elided name keeps the unit
        // within one line.
        const double room = width - separator.rect.width() - kIconSize - 2 * kIconGap;
        const QString name =
            metrics.elidedText(content.spaceName, Qt::ElideRight, std::max(0.0, room));
        place({separator, icon(MetaKind::folder), textItem(MetaKind::space, name)});
    }

    if (!content.chips.isEmpty()) {
        // Measured in the heavier font of an active chip, so that a chip's size does not depend on
        // whether it is active.
        const QFontMetricsF chipMetrics(chipFont(theme, true));
        for (int i = 0; i < content.chips.size(); ++i) {
            const double natural = std::ceil(chipMetrics.horizontalAdvance(content.chips[i])) + 2;
            const double chipWidth = std::min(kChipMaxWidth, natural + 2 * kChipPaddingH);
            // A natural width of 70 gives a chip of 84, not clipped; 90 would need 104, so the
            // chip is held at 96 and marked as clipped.
            MetaItem chip{MetaKind::chip, QRectF(0, 0, chipWidth, kChipHeight), content.chips[i],
                          i, natural + 2 * kChipPaddingH > kChipMaxWidth};
            Unit unit;
            if (i == 0) {
                unit.push_back(textItem(MetaKind::separator, kSeparator));
            }
            unit.push_back(chip);
            // "..." never starts a line of its own.
            if (content.moreTags && i == content.chips.size() - 1) {
                unit.push_back(textItem(MetaKind::more, kMore));
            }
            place(std::move(unit));
        }
    }
}

int NoteListRowLayout::chipAt(const QPointF& point) const
{
    for (const MetaItem& item : m_meta) {
        if (item.kind == MetaKind::chip && item.rect.contains(point)) {
            return item.chipIndex;
        }
    }
    return -1;
}

bool NoteListRowLayout::spaceLabelAt(const QPointF& point) const
{
    // The icon and the name are joined into one area, so the gap between them counts as a hit too,
    // while the separator before them does not.
    QRectF label;
    for (const MetaItem& item : m_meta) {
        if (item.kind == MetaKind::folder || item.kind == MetaKind::space) {
            label = label.isNull() ? item.rect : label.united(item.rect);
        }
    }
    return !label.isNull() && label.contains(point);
}

} // namespace mirt::notes
