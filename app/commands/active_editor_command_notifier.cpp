/*
 * Hands out the editor slot by numbered claims and forwards command requests to its current
 * holder. If one editor claims 1 and a second claims 2, release(1) changes nothing and release(2)
 * empties the slot.
 */
#include "commands/active_editor_command_notifier.h"

namespace mirt::commands {

int ActiveEditorCommandNotifier::claim(CommandHandler handler)
{
    // Incremented first, so 0, the token of a default slot, is not handed out.
    ++m_lastToken;
    setState(ActiveEditorCommandSlot{m_lastToken, std::move(handler)});
    return m_lastToken;
}

void ActiveEditorCommandNotifier::release(int token)
{
    if (state() && state()->token == token)
        setState(std::nullopt);
}

bool ActiveEditorCommandNotifier::shouldAllowRegistryUnregister(int token) const
{
    return !state() || state()->token == token;
}

bool ActiveEditorCommandNotifier::dispatch(const CommandExecuteRequest& request) const
{
    if (!state() || !state()->handler)
        return false;
    // A copy: the handler may release the slot while it runs.
    const CommandHandler handler = state()->handler;
    return (*handler)(request);
}

} // namespace mirt::commands
