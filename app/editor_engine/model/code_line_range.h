/*
 * Ties a column range to a line number as a plain, comparable value, with from attaching the line
 * to a range that lacks one.
 */
#pragma once

#include "editor_engine/model/text_range.h"

#include <QString>

namespace mirt::engine {

// A range of columns on line `index`.
struct CodeLineRange final {
    int index = 0;
    // Both columns default to -1, which keeps an unset range distinct from an empty one at column
    // 0.
    int start = -1;
    int end = -1;

    [[nodiscard]] static constexpr CodeLineRange from(int index, TextRange range)
    {
        return {index, range.start, range.end};
    }

    [[nodiscard]] constexpr bool operator==(const CodeLineRange&) const = default;

    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("CodeLineRange(index: %1 start: %2, end: %3)")
            .arg(index)
            .arg(start)
            .arg(end);
    }
};

} // namespace mirt::engine
