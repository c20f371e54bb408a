#pragma once

#include <QString>

namespace mirt::engine {

// On which side of a soft line wrap a column that falls exactly on the wrap belongs.
enum class TextAffinity { upstream, downstream };

[[nodiscard]] inline QString toString(TextAffinity affinity)
{
    return affinity == TextAffinity::upstream ? QStringLiteral("TextAffinity.upstream")
                                              : QStringLiteral("TextAffinity.downstream");
}

} // namespace mirt::engine
