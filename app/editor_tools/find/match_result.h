#pragma once

#include "editor_tools/find/match_context.h"

#include <QExplicitlySharedDataPointer>
#include <QRegularExpressionMatch>
#include <QSharedData>
#include <QString>
#include <ostream>
#include <vector>

namespace mirt::editor_tools {

// What every match of one search shares: the note as searched and, for an expression with
// capture groups, the groups of each match in text order.
struct SearchedNote : QSharedData {
    QString text;
    std::vector<QRegularExpressionMatch> groups;
};

// One match of a search of the note, in UTF-16 code-unit offsets. A search stores only the
// range and a handle on the searched note: the match's text and context are cut from the note
// when a row shows them, so a search with a hundred thousand matches copies no text.
struct MatchResult {
    int start = 0;
    // Just past the match; equal to `start` for a zero-length match.
    int end = 0;
    QExplicitlySharedDataPointer<const SearchedNote> note;

    // The note as searched; empty for a match made by hand.
    [[nodiscard]] QStringView source() const
    {
        return note ? QStringView(note->text) : QStringView();
    }
    [[nodiscard]] QStringView textView() const { return source().mid(start, end - start); }
    [[nodiscard]] QString text() const { return textView().toString(); }
    [[nodiscard]] MatchContextView contextView() const
    {
        return matchContextView(source(), start, end);
    }
    [[nodiscard]] MatchContext context() const { return contextView().toContext(); }
    // Group 0 is the match. A group that did not take part, or that the expression lacks, is
    // a null text; so is every other group of a search without groups.
    [[nodiscard]] QString captured(int group) const;
    // The expression's number of capture groups; 0 for a literal search.
    [[nodiscard]] int captureCount() const;
    // White space stood right before (after) the match, which the trimmed context dropped:
    // the result row shows it again between the context and the match.
    [[nodiscard]] bool spaceBeforeMatch() const
    {
        return start > 0 && start <= source().size() && source()[start - 1].isSpace();
    }
    [[nodiscard]] bool spaceAfterMatch() const
    {
        return end >= 0 && end < source().size() && source()[end].isSpace();
    }

    // Equal ranges, texts and context. Matches of one search share their note, so comparing
    // them reads no text.
    bool operator==(const MatchResult& other) const
    {
        if (start != other.start || end != other.end)
            return false;
        if (note == other.note)
            return true;
        return textView() == other.textView() && contextView() == other.contextView();
    }

private:
    [[nodiscard]] const QRegularExpressionMatch* groupsOfThisMatch() const;
};

inline std::ostream& operator<<(std::ostream& out, const MatchResult& m)
{
    const MatchContextView c = m.contextView();
    return out << "MatchResult{" << m.start << ".." << m.end << " \"" << m.text().toStdString()
               << "\" before \"" << c.beforeText.toString().toStdString() << "\" after \""
               << c.afterText.toString().toStdString() << "\""
               << (c.isAtLineStart ? " lineStart" : "") << (c.isAtLineEnd ? " lineEnd" : "") << "}";
}

} // namespace mirt::editor_tools

// Two offsets and a pointer: a growing list moves results as plain memory.
Q_DECLARE_TYPEINFO(mirt::editor_tools::MatchResult, Q_RELOCATABLE_TYPE);
