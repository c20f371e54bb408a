#pragma once

namespace mirt::commands {

// Which of the two focus-dependent areas has keyboard focus.
struct CommandShortcutFocusState final {
    bool editorFocused = false;
    bool noteListFocused = false;

    [[nodiscard]] CommandShortcutFocusState withEditorFocused(bool value) const
    {
        return {value, noteListFocused};
    }
    [[nodiscard]] CommandShortcutFocusState withNoteListFocused(bool value) const
    {
        return {editorFocused, value};
    }

    bool operator==(const CommandShortcutFocusState&) const = default;
};

} // namespace mirt::commands
