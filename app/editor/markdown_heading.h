#pragma once

#include <QHashFunctions>
#include <QString>

namespace mirt::editor {

// One heading of the note for the outline: its level (1 to 6), trimmed text and offsets.
struct MarkdownHeading {
    int level = 0;
    QString text;
    int startOffset = 0;
    int endOffset = 0;

    bool operator==(const MarkdownHeading&) const = default;
};

[[nodiscard]] inline size_t qHash(const MarkdownHeading& heading, size_t seed = 0) noexcept
{
    return qHashMulti(seed, heading.level, heading.text, heading.startOffset, heading.endOffset);
}

} // namespace mirt::editor
