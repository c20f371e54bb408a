#pragma once

#include <QString>

namespace mirt::engine {

// Where a flat line (every folded line counted) lives: the top-level line `index` and the
// position of the folded line in that line's chunks, or -1 for the top-level line itself.
struct CodeLineIndex final {
    int index = -1;
    int chunkIndex = -1;

    // The value for a flat index that names no line.
    [[nodiscard]] static constexpr CodeLineIndex none() { return {}; }

    [[nodiscard]] constexpr bool operator==(const CodeLineIndex&) const = default;

    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("CodeLineIndex(index: %1 chunkIndex: %2)").arg(index).arg(chunkIndex);
    }
};

} // namespace mirt::engine
