#pragma once

#include "commands/shortcut_scope.h"
#include "platform/notifier.h"
#include "platform/provider.h"
#include "platform/provider_container.h"

namespace mirt::ui_kit {
class AppModalLayerCoordinator;
}

namespace mirt::commands {

class CommandShortcutFocusScopeNotifier;
class CommandPaletteShortcutRecordingNotifier;

// The scopes active now, recomputed whenever the modal layer's active surface, the focus
// flags or the recording flag change.
class CommandShortcutScopeSnapshotNotifier final : public platform::Notifier<ShortcutScopeSet> {
public:
    CommandShortcutScopeSnapshotNotifier(ui_kit::AppModalLayerCoordinator& modalLayer,
                                         CommandShortcutFocusScopeNotifier& focus,
                                         CommandPaletteShortcutRecordingNotifier& recording);

private:
    void recompute();

    ui_kit::AppModalLayerCoordinator& m_modalLayer;
    CommandShortcutFocusScopeNotifier& m_focus;
    CommandPaletteShortcutRecordingNotifier& m_recording;
};

extern const platform::Provider<CommandShortcutScopeSnapshotNotifier>
    commandShortcutScopeSnapshotProvider;

} // namespace mirt::commands
