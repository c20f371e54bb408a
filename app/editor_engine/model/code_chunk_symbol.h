#pragma once

#include <QString>

namespace mirt::engine {

// A bracket found by the analysis and the top-level line it stands on.
struct CodeChunkSymbol final {
    QString value;
    int lineIndex = 0;

    [[nodiscard]] bool operator==(const CodeChunkSymbol&) const = default;

    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("%1@%2").arg(value).arg(lineIndex);
    }
};

} // namespace mirt::engine
