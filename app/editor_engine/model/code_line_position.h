/*
 * Holds a document place as a plain value that can be compared, hashed, printed or reduced to a
 * column within its line.
 */
#pragma once

#include "editor_engine/model/text_position.h"

#include <QHash>
#include <QString>

namespace mirt::engine {

// A place in the document: a top-level line, a UTF-16 column in it and the column's affinity.
struct CodeLinePosition final {
    int index = 0;
    int offset = 0;
    TextAffinity affinity = TextAffinity::downstream;

    [[nodiscard]] constexpr TextPosition textPosition() const { return {offset, affinity}; }
    [[nodiscard]] constexpr CodeLinePosition withOffset(int newOffset) const
    {
        // The column is not checked against the line's text, so the caller keeps it in range.
        return {index, newOffset, affinity};
    }

    // Affinity counts too: the same line and column with different affinities are unequal.
    [[nodiscard]] constexpr bool operator==(const CodeLinePosition&) const = default;

    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("CodeLinePosition(index: %1, offset: %2, affinity: %3)")
            .arg(index)
            .arg(offset)
            .arg(engine::toString(affinity));
    }
};

[[nodiscard]] inline size_t qHash(const CodeLinePosition& position, size_t seed = 0) noexcept
{
    // Mixes the same three fields that equality compares, so equal positions hash alike.
    return qHashMulti(seed, position.index, position.offset, int(position.affinity));
}

} // namespace mirt::engine
