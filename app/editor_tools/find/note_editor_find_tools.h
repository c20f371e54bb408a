#pragma once

#include "commands/note_editor_command_palette_delegate.h"

#include <QString>
#include <functional>
#include <memory>

namespace mirt::commands {
class CodeLineEditingControllerAdapter;
}
namespace mirt::platform {
class FrameScheduler;
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::editor_tools {

class NoteEditorFindReplaceSupport;
class NoteEditorSearchIndicatorCommands;
class NoteEditorSearchIndicatorNotifier;

// The find pieces of one open editor, made together: the find support and the search
// indicator's commands over it, and the palette delegate's find operations wired to them
// ("editor.cmd.find_replace" opens the panel; next, previous and clear step and end the search).
// While a search is active its matches follow the note's text: any change of the text (typing,
// a replacement, its undo and redo) searches again with the session's query and options.
class NoteEditorFindTools final {
public:
    struct Inputs {
        commands::CodeLineEditingControllerAdapter& adapter;
        platform::ProviderContainer* container = nullptr;
        std::function<QWidget*()> context;
        std::function<bool()> isMounted;
        // The host screen's indicator; null when the host shows none.
        std::function<NoteEditorSearchIndicatorNotifier*()> searchIndicator;
        std::function<void()> onRevealCaret;
        std::function<void()> onRequestEditorFocus;
        platform::FrameScheduler* frames = nullptr;
    };

    explicit NoteEditorFindTools(Inputs inputs);
    ~NoteEditorFindTools();
    NoteEditorFindTools(const NoteEditorFindTools&) = delete;
    NoteEditorFindTools& operator=(const NoteEditorFindTools&) = delete;

    // Sets `openFindReplace` and `searchIndicatorCommands`; they live as long as this object.
    void wire(commands::NoteEditorCommandPaletteDelegate::Operations& operations);
    // Opens the panel, not awaited; failures are logged.
    void openFindReplace();

    [[nodiscard]] NoteEditorFindReplaceSupport& support() const { return *m_support; }
    [[nodiscard]] NoteEditorSearchIndicatorCommands& commands() const { return *m_commands; }

private:
    void followText();

    commands::CodeLineEditingControllerAdapter& m_adapter;
    std::function<NoteEditorSearchIndicatorNotifier*()> m_indicator;
    // The text last searched while a search is active; a change of the selection alone searches
    // nothing.
    QString m_followedText;
    std::unique_ptr<NoteEditorFindReplaceSupport> m_support;
    std::unique_ptr<NoteEditorSearchIndicatorCommands> m_commands;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor_tools
