#pragma once

#include <QDebug>
#include <QRegularExpressionMatch>
#include <QString>
#include <ostream>

namespace mirt::editor_tools {

// One match of a search of the note, in UTF-16 code-unit offsets. `match` keeps the capture
// groups, so a replacement can refer to the groups of this very match.
struct MatchResult {
    int start = 0;
    // Just past the match; equal to `start` for a zero-length match.
    int end = 0;
    QString text;
    QString beforeText;
    QString afterText;
    bool isAtLineStart = false;
    bool isAtLineEnd = false;
    QRegularExpressionMatch match;
    // White space stood right before (after) the match, which the trimmed context dropped:
    // the result row shows it again between the context and the match.
    bool spaceBeforeMatch = false;
    bool spaceAfterMatch = false;

    // Equal ranges, texts and context; the match objects are not compared.
    bool operator==(const MatchResult& other) const
    {
        return start == other.start && end == other.end && text == other.text &&
               beforeText == other.beforeText && afterText == other.afterText &&
               isAtLineStart == other.isAtLineStart && isAtLineEnd == other.isAtLineEnd;
    }
};

inline std::ostream& operator<<(std::ostream& out, const MatchResult& m)
{
    return out << "MatchResult{" << m.start << ".." << m.end << " \"" << m.text.toStdString()
               << "\" before \"" << m.beforeText.toStdString() << "\" after \""
               << m.afterText.toStdString() << "\"" << (m.isAtLineStart ? " lineStart" : "")
               << (m.isAtLineEnd ? " lineEnd" : "") << "}";
}

} // namespace mirt::editor_tools
