#pragma once

#include "editor_engine/model/code_line_position.h"
#include "editor_engine/model/code_line_range.h"
#include "editor_engine/view/code_paragraph.h"

#include <QList>
#include <QPointF>
#include <memory>
#include <optional>

namespace mirt::engine {

// One visible line placed in the code field: its index, its laid-out paragraph, the top-left
// corner of the paragraph (content or local coordinates, as the holder says) and whether lines
// are folded under it. Queries take points relative to the paragraph's corner.
struct CodeLineRenderParagraph final {
    static constexpr double kFoldedExtraWidth = 15.0;

    int index = 0;
    std::shared_ptr<const CodeParagraph> paragraph;
    QPointF offset;
    bool folded = false;

    [[nodiscard]] double top() const { return offset.y(); }
    [[nodiscard]] double height() const { return paragraph->height(); }
    [[nodiscard]] double bottom() const { return top() + height(); }
    [[nodiscard]] double width() const
    {
        return paragraph->width() + (folded ? kFoldedExtraWidth : 0.0);
    }
    [[nodiscard]] int length() const { return int(paragraph->text().size()); }
    [[nodiscard]] double preferredLineHeight() const { return paragraph->preferredLineHeight(); }
    [[nodiscard]] int lineCount() const { return paragraph->lineCount(); }

    [[nodiscard]] CodeLinePosition getPosition(QPointF point) const
    {
        const TextPosition position = paragraph->getPosition(point);
        return {index, position.offset, position.affinity};
    }
    [[nodiscard]] std::optional<QPointF> getOffset(TextPosition position) const
    {
        return paragraph->getOffset(position);
    }
    [[nodiscard]] CodeLineRange getWord(QPointF point) const
    {
        return CodeLineRange::from(index, paragraph->getWord(point));
    }
    [[nodiscard]] QList<QRectF> getRangeRects(int start, int end) const
    {
        return paragraph->getRangeRects(start, end);
    }
    [[nodiscard]] CodeLineRenderParagraph copyWith(QPointF newOffset) const
    {
        return {index, paragraph, newOffset, folded};
    }

    [[nodiscard]] bool operator==(const CodeLineRenderParagraph& other) const
    {
        return index == other.index && offset == other.offset && folded == other.folded &&
               paragraph == other.paragraph;
    }
};

// What the line-number gutter shows: the lines of the field's last layout (local coordinates)
// and the caret's line.
struct CodeIndicatorValue final {
    QList<CodeLineRenderParagraph> paragraphs;
    int focusedIndex = -1;

    [[nodiscard]] bool operator==(const CodeIndicatorValue&) const = default;
};

} // namespace mirt::engine
