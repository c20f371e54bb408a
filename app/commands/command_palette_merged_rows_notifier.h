#pragma once

#include "commands/command_palette_display_row.h"
#include "commands/command_palette_registry_notifier.h"
#include "commands/command_shortcut_bindings_notifier.h"
#include "platform/notifier.h"
#include "platform/provider.h"
#include "platform/provider_container.h"

#include <QList>

namespace mirt::commands {

// The palette's rows, rebuilt from scratch whenever the registry publishes, the key bindings
// change or the interface language changes. Bindings that are loading or failed give no
// labels, so the entries' own labels show.
class CommandPaletteMergedRowsNotifier final
    : public platform::Notifier<QList<CommandPaletteDisplayRow>> {
public:
    CommandPaletteMergedRowsNotifier(CommandPaletteRegistryNotifier& registry,
                                     CommandShortcutBindingsNotifier& bindings);

    void rebuild();

private:
    CommandPaletteRegistryNotifier& m_registry;
    CommandShortcutBindingsNotifier& m_bindings;
};

inline const platform::Provider<CommandPaletteMergedRowsNotifier> commandPaletteMergedRowsProvider{
    "commandPaletteMergedRowsProvider", [](platform::ProviderContainer& container) {
        return std::make_unique<CommandPaletteMergedRowsNotifier>(
            container.read(commandPaletteRegistryProvider),
            container.read(commandShortcutBindingsProvider));
    }};

} // namespace mirt::commands
