#pragma once

namespace mirt::commands {

// What enables the built-in editor commands that depend on the editor's state; computed by
// the editor's command delegate each time it registers its entries.
struct NoteEditorBuiltinCommandContext final {
    // Unsaved changes; also true when no editor state can be read.
    bool canSave = true;
    bool canDeleteNote = false;
    bool canRestoreNote = false;
    bool searchIndicatorActive = false;
    bool hasTemplatePlaceholders = false;
    bool canTemplatePrev = false;
    bool canTemplateNext = false;
    bool isInTaskItem = false;
    bool canAddFootnoteDefinition = false;
    bool canGotoFootnoteDefinition = false;
    bool canGotoFootnoteReference = false;

    bool operator==(const NoteEditorBuiltinCommandContext&) const = default;
};

} // namespace mirt::commands
