#pragma once

#include "commands/active_editor_command_slot.h"
#include "platform/notifier.h"
#include "platform/provider.h"

#include <optional>

namespace mirt::commands {

// The active-editor slot. The newest claim always wins; a release only clears the slot when
// it comes with the token that holds it, so an editor that lost the slot cannot clear the
// newer editor's claim.
class ActiveEditorCommandNotifier final
    : public platform::Notifier<std::optional<ActiveEditorCommandSlot>> {
public:
    ActiveEditorCommandNotifier() = default;

    // Takes the slot for the handler, whoever held it; returns the new token (1, 2, …).
    int claim(CommandHandler handler);
    void release(int token);
    // True when the slot is empty or held by exactly this token.
    [[nodiscard]] bool shouldAllowRegistryUnregister(int token) const;
    // The slot holder's answer; false when the slot is empty.
    bool dispatch(const CommandExecuteRequest& request) const;

private:
    // Only grows, never reset: tokens stay unique for the life of the holder.
    int m_lastToken = 0;
};

inline const platform::Provider<ActiveEditorCommandNotifier> activeEditorCommandSurfaceProvider{
    "activeEditorCommandSurfaceProvider"};

} // namespace mirt::commands
