#pragma once

#include "commands/note_editor_command_palette_delegate.h"
#include "editor/vesko_code_editing_controller.h"
#include "editor_engine/model/text_selection.h"

#include <QString>
#include <functional>
#include <memory>

namespace mirt::commands {
class CodeLineEditingControllerAdapter;
class FootnoteContextManager;
class TaskManager;
class TemplateSessionManager;
} // namespace mirt::commands
namespace mirt::platform {
class FrameScheduler;
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::editor {

// The tools one open editor works with that live above the editor: the template session with
// its placeholder keys and tint, and the task and footnote tools at the caret. The application
// hands the editor a factory for them, so the editor never names the tools themselves.
class NoteEditorTools {
public:
    using Adapter = commands::CodeLineEditingControllerAdapter;

    virtual ~NoteEditorTools() = default;

    // The session the editing commands insert templates through.
    [[nodiscard]] virtual commands::TemplateSessionManager& templateManager() = 0;

    // Tab, Shift-Tab and Enter go to the placeholders first; each answers whether it handled
    // the key, otherwise the editing controller acts.
    virtual bool handleTab(Adapter& adapter) = 0;
    virtual bool handleShiftTab(Adapter& adapter) = 0;
    virtual bool handleEnter(Adapter& adapter) = 0;
    // Every change of the editor's text or selection (UTF-16 offsets).
    virtual void onValueChanged(const QString& text, const engine::TextSelection& selection) = 0;

    // Brings the session up to date with the note's text.
    virtual void refreshSessionFromText(const QString& text) = 0;
    // Another note is shown: the old note's session is forgotten.
    virtual void resetSession() = 0;
    // Called after every change of the session (placeholders appeared, moved or went).
    virtual void setSessionChangedListener(std::function<void()> listener) = 0;

    // The caret's task and footnote tools over the editor's text-field view.
    [[nodiscard]] virtual std::unique_ptr<commands::TaskManager> createTaskManager(Adapter& adapter) = 0;
    [[nodiscard]] virtual std::unique_ptr<commands::FootnoteContextManager>
    createFootnoteManager(Adapter& adapter) = 0;

    // The last styling step of every line (the placeholder tint).
    [[nodiscard]] virtual VeskoCodeEditingController::SpanDecorator spanDecorator() const = 0;

    // What the find panel of one editor works over.
    struct FindInputs {
        Adapter& adapter;
        platform::ProviderContainer* container = nullptr;
        std::function<QWidget*()> context;
        std::function<bool()> isMounted;
        std::function<void()> onRevealCaret;
        std::function<void()> onRequestEditorFocus;
        platform::FrameScheduler* frames = nullptr;
    };
    // Makes this editor's find panel and search commands and puts them into the palette's
    // operations (they live as long as these tools). Without it the editor has no find.
    virtual void wireFind(FindInputs inputs, commands::NoteEditorCommandPaletteDelegate::Operations& operations)
    {
        (void)inputs;
        (void)operations;
    }

    // The editor goes away: listeners are dropped, nothing more is reported.
    virtual void dispose() = 0;
};

using NoteEditorToolsFactory = std::function<std::unique_ptr<NoteEditorTools>()>;

} // namespace mirt::editor
