/*
 * Withdraws the current palette toggle, provided the caller passes that same one.
 */
#include "commands/command_palette_host_notifier.h"

namespace mirt::commands {

void CommandPaletteHostNotifier::detachIfMatches(const Toggle& toggle)
{
    if (state() && state() == toggle)
        setState(nullptr);
}

} // namespace mirt::commands
