#pragma once

#include <QHash>
#include <QString>

namespace mirt::engine {

// What find looks for. This system always matches the pattern as literal text, ignoring case.
struct CodeFindOption final {
    QString pattern;
    bool caseSensitive = false;
    bool regex = false;

    // Options are told apart by their pattern.
    [[nodiscard]] bool operator==(const CodeFindOption& other) const
    {
        return pattern == other.pattern;
    }

    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("{pattern: %1 caseSensitive: %2 regex: %3}")
            .arg(pattern, caseSensitive ? QStringLiteral("true") : QStringLiteral("false"),
                 regex ? QStringLiteral("true") : QStringLiteral("false"));
    }
};

[[nodiscard]] inline size_t qHash(const CodeFindOption& option, size_t seed = 0) noexcept
{
    return qHashMulti(seed, option.pattern, option.caseSensitive, option.regex);
}

} // namespace mirt::engine
