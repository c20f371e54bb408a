/*
 * Builds the find support and the search commands of one editor, hooks them into the command
 * palette and keeps an active search in step with the note. When the adapter notifies, the text is
 * compared with the one last searched, and a difference leads to a new search whose matches go to
 * the indicator. The listener and the palette callback both check a shared flag, cleared on
 * destruction, before they touch this object.
 */
#include "editor_tools/find/note_editor_find_tools.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "editor_engine/model/change_notifier.h"
#include "editor_tools/find/find_replace_format_error.h"
#include "editor_tools/find/find_replace_logic.h"
#include "editor_tools/find/note_editor_find_replace_support.h"
#include "editor_tools/find/note_editor_search_indicator_commands.h"
#include "editor_tools/note_editor_search_indicator_notifier.h"
#include "platform/logging.h"

MIRT_LOGGING_CATEGORY(lcFindTools, "mirt.editor_tools.find_tools")

namespace mirt::editor_tools {

NoteEditorFindTools::NoteEditorFindTools(Inputs inputs)
    : m_adapter(inputs.adapter), m_indicator(inputs.searchIndicator)
{
    m_support = std::make_unique<NoteEditorFindReplaceSupport>(NoteEditorFindReplaceSupport::Inputs{
        .adapter = inputs.adapter,
        .container = inputs.container,
        .contextProvider = std::move(inputs.context),
        .isMounted = std::move(inputs.isMounted),
        .searchIndicatorProvider = inputs.searchIndicator,
        .onRevealCaret = std::move(inputs.onRevealCaret),
        .onRequestEditorFocus = std::move(inputs.onRequestEditorFocus),
        .frames = inputs.frames,
    });
    // The commands work over the support, so it must be built first; the member order also
    // destroys it after them. The indicator getter is moved only here, at its last use, after two
    // copies were taken.
    m_commands = std::make_unique<NoteEditorSearchIndicatorCommands>(*m_support,
                                                                     std::move(inputs.searchIndicator));
    // The adapter keeps its listeners as long as it lives, which may be longer than this.
    m_adapter.addListener(engine::makeListener([this, alive = std::weak_ptr<bool>(m_alive)] {
        // The flag is tested as well as the pointer because the destructor clears it before the
        // members go, so a notification during destruction is dropped too.
        const auto live = alive.lock();
        if (live && *live)
            followText();
    }));
}

NoteEditorFindTools::~NoteEditorFindTools()
{
    *m_alive = false;
}

void NoteEditorFindTools::wire(commands::NoteEditorCommandPaletteDelegate::Operations& operations)
{
    operations.searchIndicatorCommands = m_commands.get();
    operations.openFindReplace = [this, alive = std::weak_ptr<bool>(m_alive)] {
        const auto live = alive.lock();
        if (live && *live)
            openFindReplace();
    };
}

void NoteEditorFindTools::followText()
{
    // Without a search nothing is compared: joining a long note's text on every key costs more
    // than the key itself.
    NoteEditorSearchIndicatorNotifier* indicator = m_indicator ? m_indicator() : nullptr;
    if (indicator == nullptr || !indicator->state().hasKeyword()) {
        // Forgetting the text makes a later search run again on its first notification, even if
        // the note has not changed since, unless it is empty.
        m_followedText.clear();
        return;
    }
    const QString text = m_adapter.text();
    // The sharing test is a cheap pointer comparison; the full comparison catches an equal text
    // that was joined anew.
    if (text.isSharedWith(m_followedText) || text == m_followedText)
        return;
    // Stored before the search, so a refused pattern is not tried again until the text changes.
    m_followedText = text;
    // A copy, so the keyword passed to updateSession does not depend on the state which that call
    // changes.
    const NoteEditorSearchIndicatorState session = indicator->state();
    QList<MatchResult> matches;
    try {
        matches = FindReplaceLogic::performTextSearch(
            text, FindReplaceSearchConfig{.query = session.keyword,
                                          .ignoreCase = session.ignoreCase,
                                          .matchWordBoundary = session.matchWordBoundary,
                                          .useRegex = session.useRegex});
    } catch (const FindReplaceFormatError&) {
        // A pattern the panel refused too: the session keeps no matches, as it does there.
    }
    indicator->updateSession(session.keyword, matches);
}

void NoteEditorFindTools::openFindReplace()
{
    // The task is a parameter and not a capture: parameters move into the coroutine's frame, while
    // captures would die with this temporary lambda at the first suspension.
    [](QCoro::Task<void> running) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (...) {
            platform::Logging::logFailure(lcFindTools(),
                                          QStringLiteral("Opening find and replace failed:"),
                                          std::current_exception());
        }
    }(m_support->openFindReplace());
}

} // namespace mirt::editor_tools
