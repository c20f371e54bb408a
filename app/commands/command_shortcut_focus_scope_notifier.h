#pragma once

#include "commands/command_shortcut_focus_state.h"
#include "platform/notifier.h"
#include "platform/provider.h"

namespace mirt::commands {

// The focus flags that the note editor and the note list report.
class CommandShortcutFocusScopeNotifier final
    : public platform::Notifier<CommandShortcutFocusState> {
public:
    CommandShortcutFocusScopeNotifier() = default;

    void setEditorFocused(bool value) { setState(state().withEditorFocused(value)); }
    void setNoteListFocused(bool value) { setState(state().withNoteListFocused(value)); }
};

inline const platform::Provider<CommandShortcutFocusScopeNotifier>
    commandShortcutFocusScopeProvider{"commandShortcutFocusScopeProvider"};

} // namespace mirt::commands
