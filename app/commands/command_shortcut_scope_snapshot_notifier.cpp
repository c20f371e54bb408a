/*
 * Combines three separately owned notifiers into one scope set: a change signal from the modal
 * layer, the focus state or the recording flag leads to a fresh read of all three, so the result
 * does not depend on which one changed first.
 */
#include "commands/command_shortcut_scope_snapshot_notifier.h"

#include "commands/command_palette_shortcut_recording_notifier.h"
#include "commands/command_shortcut_focus_scope_notifier.h"
#include "commands/command_shortcut_scope_resolver.h"
#include "ui_kit/app_modal_layer_coordinator.h"

namespace mirt::commands {

const platform::Provider<CommandShortcutScopeSnapshotNotifier> commandShortcutScopeSnapshotProvider{
    "commandShortcutScopeSnapshotProvider", [](platform::ProviderContainer& container) {
        return std::make_unique<CommandShortcutScopeSnapshotNotifier>(
            container.read(ui_kit::appModalLayerCoordinatorProvider),
            container.read(commandShortcutFocusScopeProvider),
            container.read(commandPaletteShortcutRecordingProvider));
    }};

CommandShortcutScopeSnapshotNotifier::CommandShortcutScopeSnapshotNotifier(
    ui_kit::AppModalLayerCoordinator& modalLayer, CommandShortcutFocusScopeNotifier& focus,
    CommandPaletteShortcutRecordingNotifier& recording)
    : m_modalLayer(modalLayer), m_focus(focus), m_recording(recording)
{
    // The casts give three different pointer types the one element type that a braced list needs.
    // With `this` as context, the connections end when this notifier is destroyed.
    for (platform::NotifierBase* source : {static_cast<platform::NotifierBase*>(&modalLayer),
                                           static_cast<platform::NotifierBase*>(&focus),
                                           static_cast<platform::NotifierBase*>(&recording)})
        connect(source, &platform::NotifierBase::changed, this, [this] { recompute(); });
    // The connections only report later changes, so the first scope set has to be computed here.
    recompute();
}

void CommandShortcutScopeSnapshotNotifier::recompute()
{
    const CommandShortcutFocusState& focus = m_focus.state();
    setState(CommandShortcutScopeResolver::resolve(focus.editorFocused,
                                                   m_modalLayer.activeSurfaceId(),
                                                   focus.noteListFocused, m_recording.state()));
}

} // namespace mirt::commands
