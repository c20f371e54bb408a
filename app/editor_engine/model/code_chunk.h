#pragma once

#include <QString>

namespace mirt::engine {

// A foldable region: the line of an opening bracket and the later line of its closing bracket
// (top-level line indexes). Folding hides the lines between; the closing line stays visible.
struct CodeChunk final {
    int index = 0;
    int end = 0;

    [[nodiscard]] constexpr bool operator==(const CodeChunk&) const = default;

    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("[%1, %2]").arg(index).arg(end);
    }
};

} // namespace mirt::engine
