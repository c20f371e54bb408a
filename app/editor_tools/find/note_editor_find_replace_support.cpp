/*
 * Connects an open editor with the find panel and with the matches of its search, reading and
 * setting the selection through the editing adapter. Opening gathers the proposed query, the
 * read-only flag and the callbacks into one request, then waits until the panel closes. Stepping,
 * looking up and collapsing read the selection anew on each call, and a negative base or extent
 * offset counts as no selection. The callbacks given to the panel check that the editor side or
 * the indicator still exists before they act.
 */
#include "editor_tools/find/note_editor_find_replace_support.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "editor/note_editor_notifier.h"
#include "editor/note_editor_providers.h"
#include "editor_tools/find/find_replace_screen.h"
#include "editor_tools/note_editor_search_indicator_notifier.h"
#include "platform/frame_scheduler.h"
#include "platform/logging.h"
#include "platform/provider_container.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QPointer>
#include <algorithm>

MIRT_LOGGING_CATEGORY(lcFindSupport, "mirt.editor_tools.find")

namespace mirt::editor_tools {

NoteEditorFindReplaceSupport::NoteEditorFindReplaceSupport(Inputs inputs)
    : m_inputs(std::move(inputs))
{}

std::optional<QString> NoteEditorFindReplaceSupport::candidateQuery() const
{
    const engine::TextSelection selection = m_inputs.adapter.selection();
    if (selection.baseOffset < 0 || selection.extentOffset < 0 || selection.isCollapsed())
        return std::nullopt;
    const QString text = m_inputs.adapter.text();
    const int length = int(text.size());
    // The selection may reach past the text: 5..20 in a text of 10 units becomes 5..10, while
    // 12..20 shrinks to 10..10 and proposes nothing.
    const int start = std::clamp(selection.start(), 0, length);
    const int end = std::clamp(selection.end(), 0, length);
    if (start >= end)
        return std::nullopt;
    const QString selected = text.mid(start, end - start);
    // Trimming serves only this test; the proposed query keeps its outer white space.
    if (selected.trimmed().isEmpty())
        return std::nullopt;
    return selected.left(kMaxInitialQueryLength);
}

bool NoteEditorFindReplaceSupport::isReadOnly() const
{
    // The host's own answer wins over the container. With neither, or while no note detail is
    // loaded, the note counts as editable.
    if (m_inputs.isNoteInTrash)
        return m_inputs.isNoteInTrash();
    if (m_inputs.container == nullptr)
        return false;
    const auto& detail = m_inputs.container->read(editor::noteEditorProvider).state().noteDetail;
    return detail && detail->deletedAt.has_value();
}

QCoro::Task<void> NoteEditorFindReplaceSupport::openFindReplace()
{
    // Read before the input method is hidden and the panel opens, so neither can alter the
    // selection the query comes from.
    const std::optional<QString> candidate = candidateQuery();
    if (QInputMethod* input = QGuiApplication::inputMethod())
        input->hide();
    QWidget* context = m_inputs.contextProvider ? m_inputs.contextProvider() : nullptr;
    // A missing isMounted counts as not mounted, so both callbacks are needed for the panel to
    // open.
    if (context == nullptr || !m_inputs.isMounted || !m_inputs.isMounted())
        co_return;
    NoteEditorSearchIndicatorNotifier* indicator =
        m_inputs.searchIndicatorProvider ? m_inputs.searchIndicatorProvider() : nullptr;
    FindReplaceOpenRequest request{
        .context = context,
        .initialQuery = candidate,
        .readOnly = isReadOnly(),
        .onMatchSelected =
            [alive = std::weak_ptr<bool>(m_alive), reveal = m_inputs.onRevealCaret] {
                // The reveal function is a copy, but what it reaches belongs to the editor, so it
                // runs only while the token is held.
                if (!alive.expired() && reveal)
                    reveal();
            },
        .onClosed =
            [alive = std::weak_ptr<bool>(m_alive), focus = m_inputs.onRequestEditorFocus] {
                if (!alive.expired() && focus)
                    focus();
            },
        .onSessionChanged =
            [indicator = QPointer<NoteEditorSearchIndicatorNotifier>(indicator)](const QString& query, const QList<MatchResult>& matches,
                                              std::optional<int> current) {
                if (!indicator)
                    return;
                // The matches go first because the index refers to this new list.
                indicator->updateSession(query, matches);
                indicator->setCurrentMatchIndex(current);
            },
        .ref = m_inputs.container,
        .searchIndicator = indicator,
        .adapter = &m_inputs.adapter,
        .isEditorAlive = [alive = std::weak_ptr<bool>(m_alive)] { return !alive.expired(); },
    };
    // The opener is a local of the coroutine and so lives until the awaited task is done. No
    // member is read after the await, since this object may be gone when the panel closes.
    const PanelOpener open = m_inputs.openPanel ? m_inputs.openPanel : PanelOpener(&FindReplaceScreen::push);
    co_await open(std::move(request));
}

std::optional<int>
NoteEditorFindReplaceSupport::navigateToAdjacentSearchMatch(bool forward,
                                                            const QList<MatchResult>& matches)
{
    if (matches.isEmpty())
        return std::nullopt;
    const engine::TextSelection selection = m_inputs.adapter.selection();
    const int length = int(m_inputs.adapter.text().size());
    // The caret is the extent end of the selection, or offset 0 without one, so a forward step
    // then looks from the start of the text.
    const int caret = selection.baseOffset < 0 || selection.extentOffset < 0
                          ? 0
                          : std::clamp(selection.extentOffset, 0, length);
    int chosen = -1;
    if (forward) {
        // Relies on matches in text order. The strict comparison passes over a match starting at
        // the caret: with matches 2..5, 8..11 and 14..17 and the caret at 11, forward picks index
        // 2; from 17 nothing follows and it wraps to 0.
        const auto it = std::find_if(matches.cbegin(), matches.cend(),
                                     [caret](const MatchResult& m) { return m.start > caret; });
        chosen = it == matches.cend() ? 0 : int(it - matches.cbegin());
    } else {
        const auto it = std::find_if(matches.crbegin(), matches.crend(),
                                     [caret](const MatchResult& m) { return m.end < caret; });
        // Turns the distance from the back into an index from the front. With the caret at 11 in
        // the same example, 2..5 is the first match from the back that ends before it, at distance
        // 2, giving 3 - 1 - 2 = 0.
        chosen = it == matches.crend() ? int(matches.size()) - 1
                                       : int(matches.size()) - 1 - int(it - matches.crbegin());
    }
    const MatchResult& match = matches[chosen];
    // The offsets are passed on unclamped, so the matches must belong to the text as it is now.
    // The selection is set before the reveal, which scrolls to the caret.
    m_inputs.adapter.setSelection({match.start, match.end});
    if (m_inputs.onRevealCaret) {
        if (m_inputs.frames)
            m_inputs.frames->addPostFrameCallback(m_inputs.onRevealCaret);
        else
            m_inputs.onRevealCaret();
    }
    return chosen;
}

std::optional<int>
NoteEditorFindReplaceSupport::findSelectedSearchMatchIndex(const QList<MatchResult>& matches) const
{
    if (matches.isEmpty())
        return std::nullopt;
    const engine::TextSelection selection = m_inputs.adapter.selection();
    if (selection.baseOffset < 0 || selection.extentOffset < 0)
        return std::nullopt;
    for (int i = 0; i < matches.size(); ++i) {
        // Both ends must agree: a selection 2..4 is not on the match 2..5. A collapsed selection
        // is allowed here, so a caret at 7 is on a zero-length match at 7.
        if (matches[i].start == selection.start() && matches[i].end == selection.end())
            return i;
    }
    return std::nullopt;
}

void NoteEditorFindReplaceSupport::collapseCurrentSelection()
{
    try {
        const engine::TextSelection selection = m_inputs.adapter.selection();
        if (selection.baseOffset < 0 || selection.extentOffset < 0 || selection.isCollapsed())
            return;
        const int length = int(m_inputs.adapter.text().size());
        // Keeping the extent leaves the caret where the selection was last extended: base 9 and
        // extent 3 collapse to 3.
        m_inputs.adapter.setSelection(
            engine::TextSelection::collapsed(std::clamp(selection.extentOffset, 0, length)));
    } catch (...) {
        platform::Logging::logFailure(lcFindSupport(),
                                      QStringLiteral("Collapsing the selection failed:"),
                                      std::current_exception());
    }
}

} // namespace mirt::editor_tools
