#pragma once

#include <QString>

namespace mirt::engine {

// A range of columns [start, end) in one text; -1, -1 is the empty range.
struct TextRange final {
    int start = -1;
    int end = -1;

    [[nodiscard]] static constexpr TextRange empty() { return {}; }
    [[nodiscard]] static constexpr TextRange collapsed(int offset) { return {offset, offset}; }

    [[nodiscard]] constexpr bool isValid() const { return start >= 0 && end >= 0; }
    [[nodiscard]] constexpr bool isCollapsed() const { return start == end; }
    [[nodiscard]] constexpr bool operator==(const TextRange&) const = default;

    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("TextRange(start: %1, end: %2)").arg(start).arg(end);
    }
};

} // namespace mirt::engine
