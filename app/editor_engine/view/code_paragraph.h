#pragma once

#include "editor_engine/model/text_position.h"
#include "editor_engine/model/text_range.h"
#include "editor_engine/view/code_line_span.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QTextLayout>
#include <optional>

class QPainter;

namespace mirt::engine {

// One line laid out as a paragraph that may wrap onto several rows. Every row is exactly one
// preferred line height high, whatever the fonts of its glyphs, so a line's height is its row
// count times that height. Columns are UTF-16 offsets into the span's text; a column that falls
// on a soft wrap is drawn at the end of the upper row when upstream and at the start of the
// lower row when downstream.
class CodeParagraph final {
public:
    // `width` is the wrap width; infinity lays the line out on one row.
    CodeParagraph(CodeLineSpan span, const QFont& font, double preferredLineHeight, double width);
    CodeParagraph(const CodeParagraph&) = delete;
    CodeParagraph& operator=(const CodeParagraph&) = delete;

    [[nodiscard]] const QString& text() const { return m_span.text; }
    [[nodiscard]] const CodeLineSpan& span() const { return m_span; }
    [[nodiscard]] double preferredLineHeight() const { return m_preferredLineHeight; }
    [[nodiscard]] int lineCount() const { return m_lineCount; }
    [[nodiscard]] double height() const { return m_lineCount * m_preferredLineHeight; }
    // The width of the longest row, rounded up to a whole pixel.
    [[nodiscard]] double width() const { return m_width; }

    // The text position nearest to a point relative to the paragraph's top-left corner.
    [[nodiscard]] TextPosition getPosition(QPointF point) const;
    // The top of the caret at a column, or none when the layout cannot place it.
    [[nodiscard]] std::optional<QPointF> getOffset(TextPosition position) const;
    // The word (or run of spaces) around the position nearest to the point.
    [[nodiscard]] TextRange getWord(QPointF point) const;
    // Rectangles covering the columns [start, end), one per row.
    [[nodiscard]] QList<QRectF> getRangeRects(int start, int end) const;
    void draw(QPainter* painter, QPointF point) const;

    // The row index that holds a column with the given affinity.
    [[nodiscard]] int rowOf(TextPosition position) const;

private:
    [[nodiscard]] std::optional<QPointF> caretAtRow(int row, int column) const;

    CodeLineSpan m_span;
    QTextLayout m_layout;
    double m_preferredLineHeight;
    int m_lineCount = 1;
    double m_width = 0;
    mutable QHash<QPair<int, int>, std::optional<QPointF>> m_offsetCache;
};

} // namespace mirt::engine
