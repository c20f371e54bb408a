/*
 * Keeps the direction of a selection by storing both ends as they were set, while start() and
 * end() give the ordered bounds. A default value has both offsets at -1 and so counts as
 * collapsed.
 */
#pragma once

#include "editor_engine/model/text_affinity.h"

#include <QString>
#include <algorithm>

namespace mirt::engine {

// A selection inside one text: the anchored end, the moving end and one affinity.
struct TextSelection final {
    int baseOffset = -1;
    int extentOffset = -1;
    TextAffinity affinity = TextAffinity::downstream;

    [[nodiscard]] static constexpr TextSelection
    collapsed(int offset, TextAffinity affinity = TextAffinity::downstream)
    {
        return {offset, offset, affinity};
    }

    // A selection made backwards from column 8 to 3 has base 8 and extent 3, so start() gives 3
    // and end() gives 8.
    [[nodiscard]] constexpr int start() const { return std::min(baseOffset, extentOffset); }
    [[nodiscard]] constexpr int end() const { return std::max(baseOffset, extentOffset); }
    [[nodiscard]] constexpr bool isCollapsed() const { return baseOffset == extentOffset; }
    [[nodiscard]] constexpr bool operator==(const TextSelection&) const = default;

    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("TextSelection(baseOffset: %1, extentOffset: %2, affinity: %3)")
            .arg(baseOffset)
            .arg(extentOffset)
            .arg(engine::toString(affinity));
    }
};

} // namespace mirt::engine
