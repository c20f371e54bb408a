#pragma once

#include "commands/command_shortcut_layer.h"

namespace mirt::commands {

// The key layer around the open command palette: it binds only the palette toggle, so the
// same chord closes the palette while the focus is inside it.
class CommandPaletteModalShortcuts final : public CommandShortcutLayer {
    Q_OBJECT
public:
    static constexpr const char* kToggleCommandId = "editor.cmd.toggle_command_palette";

    CommandPaletteModalShortcuts(platform::ProviderContainer& container, QWidget* child,
                                 QWidget* parent = nullptr);

protected:
    [[nodiscard]] QHash<ChordActivator, RunCommandIntent>
    buildChordMap(const CommandShortcutBindings& bindings,
                  ShortcutScopeSet activeScopes) const override;
    [[nodiscard]] bool allows(const RunCommandIntent& intent,
                              const CommandShortcutBindings& bindings,
                              ShortcutScopeSet activeScopes) const override;
};

} // namespace mirt::commands
