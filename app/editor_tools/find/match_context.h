#pragma once

#include <QString>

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

} // namespace mirt::editor_tools
