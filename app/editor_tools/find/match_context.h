#pragma once

#include <QString>
#include <QStringView>

namespace mirt::editor_tools {

// The text around one match as a result row shows it: trimmed, never across a line break.
struct MatchContext {
    QString beforeText;
    QString afterText;
    // No line break before the match, or the match lies within the context width of the text
    // start: no "…" goes in front of the context.
    bool isAtLineStart = false;
    // No line break after the match, or it ends within the context width of the text end.
    bool isAtLineEnd = false;

    bool operator==(const MatchContext&) const = default;
};

// The same context as views into the searched text: found without copying anything, so a
// search keeps only ranges and a row builds its texts when it is shown.
struct MatchContextView {
    QStringView beforeText;
    QStringView afterText;
    bool isAtLineStart = false;
    bool isAtLineEnd = false;

    [[nodiscard]] MatchContext toContext() const
    {
        return {beforeText.toString(), afterText.toString(), isAtLineStart, isAtLineEnd};
    }
    [[nodiscard]] bool operator==(const MatchContextView& other) const
    {
        return beforeText == other.beforeText && afterText == other.afterText &&
               isAtLineStart == other.isAtLineStart && isAtLineEnd == other.isAtLineEnd;
    }
};

// The context of the match [start, end) of text. Scans the match's own window, and beyond it
// only as far as the nearest line break on each side.
[[nodiscard]] MatchContextView matchContextView(QStringView text, int start, int end);

} // namespace mirt::editor_tools
