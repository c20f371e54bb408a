#include "editor_tools/find/note_editor_find_tools.h"

#include "editor_tools/find/note_editor_find_replace_support.h"
#include "editor_tools/find/note_editor_search_indicator_commands.h"
#include "platform/logging.h"

MIRT_LOGGING_CATEGORY(lcFindTools, "mirt.editor_tools.find_tools")

namespace mirt::editor_tools {

NoteEditorFindTools::NoteEditorFindTools(Inputs inputs)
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
    m_commands = std::make_unique<NoteEditorSearchIndicatorCommands>(*m_support,
                                                                     std::move(inputs.searchIndicator));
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

void NoteEditorFindTools::openFindReplace()
{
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
