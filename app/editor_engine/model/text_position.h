#pragma once

#include "editor_engine/model/text_affinity.h"

#include <QString>

namespace mirt::engine {

// A column in one line's text with its affinity.
struct TextPosition final {
    int offset = 0;
    TextAffinity affinity = TextAffinity::downstream;

    [[nodiscard]] constexpr bool operator==(const TextPosition&) const = default;

    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("TextPosition(offset: %1, affinity: %2)")
            .arg(offset)
            .arg(engine::toString(affinity));
    }
};

} // namespace mirt::engine
