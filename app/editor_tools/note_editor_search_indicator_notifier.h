#pragma once

#include "editor_tools/find/match_result.h"
#include "editor_tools/find/note_editor_search_indicator_state.h"
#include "platform/notifier.h"

#include <optional>

namespace mirt::editor_tools {

// The in-note search indicator of one host screen: the screen creates its own and hands it to
// the note editor it embeds, so two screens never share a search. Nothing of it is stored.
class NoteEditorSearchIndicatorNotifier final
    : public platform::Notifier<NoteEditorSearchIndicatorState> {
public:
    explicit NoteEditorSearchIndicatorNotifier(QObject* parent = nullptr)
        : Notifier(NoteEditorSearchIndicatorState::defaults(), parent)
    {}

    // A blank keyword ends the session. Otherwise the new keyword and matches; the current
    // match survives only while it is still one of them; the form is kept.
    void updateSession(const QString& keyword, const QList<MatchResult>& matches);
    // An index outside the matches (or none) clears the current match.
    void setCurrentMatchIndex(std::optional<int> index);
    // The panel's form; the matches and the current match stay.
    void updateFindReplaceFormState(const QString& keyword, bool ignoreCase, bool isReplaceMode,
                                    bool matchWordBoundary, const QString& replaceText,
                                    bool useRegex);
    // Back to the defaults, the find options included.
    void clearSession();
};

} // namespace mirt::editor_tools
