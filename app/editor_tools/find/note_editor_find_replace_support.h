#pragma once

#include "editor_tools/find/find_replace_open_request.h"
#include "editor_tools/find/match_result.h"

#include <QList>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::commands {
class CodeLineEditingControllerAdapter;
}
namespace mirt::platform {
class FrameScheduler;
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::editor_tools {

class NoteEditorSearchIndicatorNotifier;

// The editor's side of find, one per open editor: opens the find panel with the selected text
// as the proposed query, steps the selection from match to match, tells which match the
// selection is on and collapses it. Holds no state of its own.
class NoteEditorFindReplaceSupport final {
public:
    // A selection longer than this proposes only its first code units.
    static constexpr int kMaxInitialQueryLength = 100;

    using PanelOpener = std::function<QCoro::Task<void>(FindReplaceOpenRequest)>;

    struct Inputs {
        commands::CodeLineEditingControllerAdapter& adapter;
        // Reads the note being edited (a note in the trash opens the panel read-only).
        platform::ProviderContainer* container = nullptr;
        std::function<QWidget*()> contextProvider;
        std::function<bool()> isMounted;
        std::function<NoteEditorSearchIndicatorNotifier*()> searchIndicatorProvider;
        // Scrolls the editor so that the caret is visible.
        std::function<void()> onRevealCaret;
        // Gives the editor the keyboard focus when it can take it.
        std::function<void()> onRequestEditorFocus;
        // The reveal after a step waits for the next frame; none: at once.
        platform::FrameScheduler* frames = nullptr;
        // Whether the note being edited lies in the trash; none reads the note editor's state
        // from the container.
        std::function<bool()> isNoteInTrash;
        // Opens the panel; none opens FindReplaceScreen.
        PanelOpener openPanel;
    };

    explicit NoteEditorFindReplaceSupport(Inputs inputs);

    // Completes when the panel has closed; nothing when the editor is no longer shown.
    QCoro::Task<void> openFindReplace();
    // Selects the next (or previous) match that does not touch the caret, wrapping around;
    // its index, or none without matches.
    std::optional<int> navigateToAdjacentSearchMatch(bool forward, const QList<MatchResult>& matches);
    // The first match the selection covers exactly; none when it is on no match.
    [[nodiscard]] std::optional<int> findSelectedSearchMatchIndex(const QList<MatchResult>& matches) const;
    // Collapses a selection to its extent end; failures are logged.
    void collapseCurrentSelection();

    // The selected text as the proposed query: not blank, at most 100 code units.
    [[nodiscard]] std::optional<QString> candidateQuery() const;
    [[nodiscard]] bool isReadOnly() const;

private:
    Inputs m_inputs;
    // The open panel outlives the editor when the window closes; it checks this first.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor_tools
