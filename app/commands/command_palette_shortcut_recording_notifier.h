#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

namespace mirt::commands {

// True while the user records a chord: no chord runs a command meanwhile.
class CommandPaletteShortcutRecordingNotifier final : public platform::Notifier<bool> {
public:
    CommandPaletteShortcutRecordingNotifier() : Notifier(false) {}

    void setActive(bool value) { setState(value); }
};

inline const platform::Provider<CommandPaletteShortcutRecordingNotifier>
    commandPaletteShortcutRecordingProvider{"commandPaletteShortcutRecordingProvider"};

} // namespace mirt::commands
