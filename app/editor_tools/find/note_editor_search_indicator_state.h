#pragma once

#include "editor_tools/find/match_result.h"

#include <QList>
#include <QString>
#include <optional>

namespace mirt::editor_tools {

// The search session of one host screen (query, matches, current match) and the last state of
// the find panel's form, from which the panel starts when it opens again.
struct NoteEditorSearchIndicatorState {
    // The values copyWith may change; none keeps the field.
    struct Changes {
        std::optional<QString> keyword;
        std::optional<int> currentMatchIndex;
        std::optional<QString> replaceText;
        std::optional<bool> isReplaceMode;
        std::optional<bool> ignoreCase;
        std::optional<bool> matchWordBoundary;
        std::optional<bool> useRegex;
        // Drops the current match whatever else is given.
        bool clearCurrentMatchIndex = false;
    };

    // As typed, not trimmed.
    QString keyword;
    // In text order; offsets into the text they were found in.
    QList<MatchResult> matches;
    std::optional<int> currentMatchIndex;
    QString replaceText;
    bool isReplaceMode = false;
    bool ignoreCase = true;
    bool matchWordBoundary = false;
    bool useRegex = false;

    // The one default state, also every holder's first.
    [[nodiscard]] static const NoteEditorSearchIndicatorState& defaults();

    // A query that is not blank: the title bar shows the indicator.
    [[nodiscard]] bool hasKeyword() const { return !keyword.trimmed().isEmpty(); }
    [[nodiscard]] int totalMatches() const { return int(matches.size()); }
    // The matches stay; they change only with a new session.
    [[nodiscard]] NoteEditorSearchIndicatorState copyWith(const Changes& changes) const;

    bool operator==(const NoteEditorSearchIndicatorState&) const = default;
};

} // namespace mirt::editor_tools
