/*
 * Lays out one line with a QTextLayout and answers where a caret sits, which column or word a
 * point hits and which rectangles cover a range. The constructor does all the layout, stacking
 * rows at a fixed height, and nothing changes it afterwards, so the queries only read it and
 * getOffset can keep its cached answers for good. A column on a soft wrap belongs to two rows; the
 * affinity returned by getPosition is what rowOf later uses to pick one.
 */
#include "editor_engine/view/code_paragraph.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextOption>
#include <QtMath>
#include <cmath>
#include <limits>

namespace mirt::engine {

// Formats count only by range and number of properties, so spans that differ just in a colour
// value share a hash and are told apart by operator==. Equal spans still hash alike, as QHash
// requires.
size_t qHash(const CodeLineSpan& span, size_t seed) noexcept
{
    size_t hash = qHashMulti(seed, span.text, span.displayText, span.formats.size());
    for (const QTextLayout::FormatRange& range : span.formats)
        hash = qHashMulti(hash, range.start, range.length, range.format.properties().size());
    return hash;
}

// m_layout is built from m_span, so m_span has to stay declared before it in the class.
CodeParagraph::CodeParagraph(CodeLineSpan span, const QFont& font, double preferredLineHeight,
                             double width)
    : m_span(std::move(span)), m_layout(m_span.shownText(), font),
      m_preferredLineHeight(preferredLineHeight)
{
    const bool wraps = std::isfinite(width);
    QTextOption option(Qt::AlignLeft);
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(wraps ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    m_layout.setTextOption(option);
    m_layout.setFormats(m_span.formats);
    m_layout.setCacheEnabled(true);

    // With a row height of 20 and a font of height 16 and ascent 12, the baseline is (20 - 16) / 2
    // + 12 = 14; a line with ascent 13 in row 1 is then placed at 20 + 14 - 13 = 21.
    const QFontMetricsF metrics(font);
    // Every row's baseline sits where the base font, centred in the row, puts it, whatever
    // fallback fonts the row's glyphs come from.
    const double baseline = (m_preferredLineHeight - metrics.height()) / 2 + metrics.ascent();
    m_layout.beginLayout();
    int row = 0;
    double widest = 0;
    for (;;) {
        QTextLine line = m_layout.createLine();
        if (!line.isValid())
            break;
        // Setting the width is what breaks the row, so the ascent and natural width read below are
        // known only after it.
        line.setLineWidth(wraps ? qMax(1.0, width) : 1e9);
        line.setPosition(QPointF(0, row * m_preferredLineHeight + baseline - line.ascent()));
        widest = qMax(widest, line.naturalTextWidth());
        ++row;
    }
    m_layout.endLayout();
    m_lineCount = qMax(1, row);
    m_width = std::ceil(qMax(0.0, widest));
}

// With rows 0-10 and 10-20, column 10 upstream probes 9 and gives row 0, while downstream it gives
// row 1. The end column 20 lies in no row and falls through to the last one.
int CodeParagraph::rowOf(TextPosition position) const
{
    const int length = int(m_span.text.size());
    const int rows = m_layout.lineCount();
    if (rows <= 1 || length == 0)
        return 0;
    const int column = qBound(0, position.offset, length);
    // A column on a wrap belongs to the upper row when upstream.
    const int probe = position.affinity == TextAffinity::upstream && column > 0 ? column - 1
                                                                               : column;
    for (int row = 0; row < rows; ++row) {
        const QTextLine line = m_layout.lineAt(row);
        if (probe < line.textStart() + line.textLength())
            return row;
    }
    return rows - 1;
}

std::optional<QPointF> CodeParagraph::caretAtRow(int row, int column) const
{
    if (row < 0 || row >= m_layout.lineCount())
        return std::nullopt;
    const QTextLine line = m_layout.lineAt(row);
    return QPointF(line.cursorToX(column), row * m_preferredLineHeight);
}

// Offsets below 0 or past a non-empty text give none, and that answer is cached too; an empty text
// puts the caret at the origin for any offset.
std::optional<QPointF> CodeParagraph::getOffset(TextPosition position) const
{
    const QPair<int, int> key(position.offset, int(position.affinity));
    const auto cached = m_offsetCache.constFind(key);
    if (cached != m_offsetCache.constEnd())
        return *cached;
    std::optional<QPointF> answer;
    const int length = int(m_span.text.size());
    if (length == 0 || position.offset == 0) {
        answer = QPointF(0, 0);
    } else if (position.offset > 0 && position.offset <= length) {
        answer = caretAtRow(rowOf(position), position.offset);
    }
    m_offsetCache.insert(key, answer);
    return answer;
}

TextPosition CodeParagraph::getPosition(QPointF point) const
{
    const int rows = m_layout.lineCount();
    if (rows == 0 || m_span.text.isEmpty())
        return {0, TextAffinity::downstream};
    // Points above or below the paragraph snap to the first or last row: with rows 20 high, y = 45
    // gives 2, clamped to 1 when there are two rows.
    const int row = qBound(0, int(std::floor(point.y() / m_preferredLineHeight)), rows - 1);
    const QTextLine line = m_layout.lineAt(row);
    const int column = line.xToCursor(point.x(), QTextLine::CursorBetweenCharacters);
    const int rowEnd = line.textStart() + line.textLength();
    // Past the text of a wrapped row is its end, which is also the next row's start column;
    // the upstream affinity keeps the caret on the upper row.
    if (row < rows - 1 && rowEnd > line.textStart() &&
        (column >= rowEnd || point.x() >= line.naturalTextWidth()))
        return {rowEnd, TextAffinity::upstream};
    return {column, TextAffinity::downstream};
}

TextRange CodeParagraph::getWord(QPointF point) const
{
    const QString& text = m_span.text;
    const int length = int(text.size());
    if (length == 0)
        return {0, 0};
    int column = getPosition(point).offset;
    // A point after the last character takes the word that ends the line.
    if (column >= length)
        column = length - 1;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
    // Looking for the end from column + 1 keeps the character at column inside the range: in "foo
    // bar" column 1 gives [0, 3) and column 3, the space, gives [3, 4).
    finder.setPosition(column + 1);
    int end = finder.isAtBoundary() ? column + 1 : finder.toNextBoundary();
    if (end < 0)
        end = length;
    finder.setPosition(column);
    int start = finder.isAtBoundary() ? column : finder.toPreviousBoundary();
    if (start < 0)
        start = 0;
    // Boundaries split surrogate pairs and clusters nowhere, but make the range whole anyway.
    return {qBound(0, start, length), qBound(0, end, length)};
}

QList<QRectF> CodeParagraph::getRangeRects(int start, int end) const
{
    QList<QRectF> rects;
    if (m_span.text.isEmpty()) {
        rects.append(QRectF(0, 0, 0, m_preferredLineHeight));
        return rects;
    }
    if (start >= end)
        return rects;
    for (int row = 0; row < m_layout.lineCount(); ++row) {
        const QTextLine line = m_layout.lineAt(row);
        const int rowStart = line.textStart();
        const int rowEnd = rowStart + line.textLength();
        // Clips the range to this row: [8, 14) over rows 0-10 and 10-20 gives [8, 10) and [10,
        // 14).
        const int from = qMax(start, rowStart);
        const int to = qMin(end, rowEnd);
        if (from >= to)
            continue;
        const double left = line.cursorToX(from);
        const double right = line.cursorToX(to);
        rects.append(QRectF(QPointF(qMin(left, right), row * m_preferredLineHeight),
                            QPointF(qMax(left, right), (row + 1) * m_preferredLineHeight)));
    }
    return rects;
}

void CodeParagraph::draw(QPainter* painter, QPointF point) const
{
    m_layout.draw(painter, point);
}

} // namespace mirt::engine
