/*
 * Steps through the matches of the running search and ends that search. Each command first checks
 * that the indicator holds a query and does nothing without one. The find support carries out the
 * step, and its answer goes back into the indicator as the current match. Exceptions thrown by
 * that work are logged here and go no further, so a caller gets no sign of the failure.
 */
#include "editor_tools/find/note_editor_search_indicator_commands.h"

#include "editor_tools/find/note_editor_find_replace_support.h"
#include "editor_tools/note_editor_search_indicator_notifier.h"
#include "platform/logging.h"

MIRT_LOGGING_CATEGORY(lcSearchCommands, "mirt.editor_tools.search_commands")

namespace mirt::editor_tools {

NoteEditorSearchIndicatorCommands::NoteEditorSearchIndicatorCommands(
    NoteEditorFindReplaceSupport& support,
    std::function<NoteEditorSearchIndicatorNotifier*()> indicator)
    : m_support(support), m_indicator(std::move(indicator))
{}

bool NoteEditorSearchIndicatorCommands::isSearchIndicatorActive() const
{
    // Both the getter and the pointer it returns may be empty; either way there is no indicator
    // and the commands stay idle.
    NoteEditorSearchIndicatorNotifier* indicator = m_indicator ? m_indicator() : nullptr;
    return indicator && indicator->state().hasKeyword();
}

void NoteEditorSearchIndicatorCommands::goToNextMatch()
{
    navigateMatch(true);
}

void NoteEditorSearchIndicatorCommands::goToPreviousMatch()
{
    navigateMatch(false);
}

void NoteEditorSearchIndicatorCommands::navigateMatch(bool forward)
{
    if (!isSearchIndicatorActive())
        return;
    try {
        NoteEditorSearchIndicatorNotifier& indicator = *m_indicator();
        // A copy: the step may make the holder publish while the list is read.
        const QList<MatchResult> matches = indicator.state().matches;
        // A query without matches leaves nothing to step to, so a leftover index is dropped.
        if (matches.isEmpty()) {
            indicator.setCurrentMatchIndex(std::nullopt);
            return;
        }
        // The notifier turns a missing or out-of-range result into "no current match".
        indicator.setCurrentMatchIndex(m_support.navigateToAdjacentSearchMatch(forward, matches));
    } catch (...) {
        platform::Logging::logFailure(lcSearchCommands(),
                                      QStringLiteral("Jumping to the search result failed:"),
                                      std::current_exception());
    }
}

void NoteEditorSearchIndicatorCommands::clearFindResults()
{
    if (!isSearchIndicatorActive())
        return;
    try {
        m_support.collapseCurrentSelection();
        // This blanks the query too, so a repeated clear returns early at the check above.
        m_indicator()->clearSession();
    } catch (...) {
        platform::Logging::logFailure(lcSearchCommands(),
                                      QStringLiteral("Clearing the search results failed:"),
                                      std::current_exception());
    }
}

} // namespace mirt::editor_tools
