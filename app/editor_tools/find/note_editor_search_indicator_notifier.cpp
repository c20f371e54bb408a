/*
 * Holds a screen's search session and changes it by building a whole new state and handing it to
 * setState. The methods keep the current match index either inside the match list or unset, and a
 * blank query ends the session.
 */
#include "editor_tools/note_editor_search_indicator_notifier.h"

namespace mirt::editor_tools {

void NoteEditorSearchIndicatorNotifier::updateSession(const QString& keyword,
                                                      const QList<MatchResult>& matches)
{
    if (keyword.trimmed().isEmpty()) {
        clearSession();
        return;
    }
    // Starting from the present state keeps the form's fields and the current index.
    NoteEditorSearchIndicatorState next = state();
    next.keyword = keyword;
    next.matches = matches;
    // With 3 new matches an old index of 2 stays, while 5 is dropped.
    if (next.currentMatchIndex && *next.currentMatchIndex >= matches.size())
        next.currentMatchIndex.reset();
    setState(std::move(next));
}

void NoteEditorSearchIndicatorNotifier::setCurrentMatchIndex(std::optional<int> index)
{
    const bool valid = index && *index >= 0 && *index < state().totalMatches();
    // In copyWith an empty index means "keep", so dropping it needs the flag as well.
    setState(state().copyWith({.currentMatchIndex = valid ? index : std::nullopt,
                               .clearCurrentMatchIndex = !valid}));
}

void NoteEditorSearchIndicatorNotifier::updateFindReplaceFormState(
    const QString& keyword, bool ignoreCase, bool isReplaceMode, bool matchWordBoundary,
    const QString& replaceText, bool useRegex)
{
    setState(state().copyWith({.keyword = keyword,
                               .replaceText = replaceText,
                               .isReplaceMode = isReplaceMode,
                               .ignoreCase = ignoreCase,
                               .matchWordBoundary = matchWordBoundary,
                               .useRegex = useRegex}));
}

void NoteEditorSearchIndicatorNotifier::clearSession()
{
    // The replace text and the form's options go back to their defaults too.
    setState(NoteEditorSearchIndicatorState::defaults());
}

} // namespace mirt::editor_tools
