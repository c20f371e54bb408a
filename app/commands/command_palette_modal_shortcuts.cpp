/*
 * Narrows the shared key layer to one command. The chord map is built by filtering the scoped
 * bindings down to the toggle's id, and the dispatch check tests that id again before it asks the
 * bindings about scopes.
 */
#include "commands/command_palette_modal_shortcuts.h"

#include "commands/command_shortcut_bindings.h"

namespace mirt::commands {

CommandPaletteModalShortcuts::CommandPaletteModalShortcuts(platform::ProviderContainer& container,
                                                           QWidget* child, QWidget* parent)
    : CommandShortcutLayer(container, QStringLiteral("CommandPaletteModalShortcuts"), parent)
{
    connectSources();
    setChild(child);
}

QHash<ChordActivator, RunCommandIntent>
CommandPaletteModalShortcuts::buildChordMap(const CommandShortcutBindings& bindings,
                                            ShortcutScopeSet activeScopes) const
{
    QHash<ChordActivator, RunCommandIntent> map;
    const auto scoped = bindings.activatorMapForScopes(activeScopes);
    // The map is keyed by chord, so finding the toggle means looking at each value. With no active
    // scope the scoped map is empty and nothing is bound here.
    for (auto it = scoped.cbegin(); it != scoped.cend(); ++it) {
        if (it.value() == QLatin1String(kToggleCommandId))
            map.insert(it.key(), RunCommandIntent{it.value()});
    }
    return map;
}

bool CommandPaletteModalShortcuts::allows(const RunCommandIntent& intent,
                                          const CommandShortcutBindings& bindings,
                                          ShortcutScopeSet activeScopes) const
{
    return intent.commandId == QLatin1String(kToggleCommandId) &&
           bindings.allowsDispatch(intent.commandId, activeScopes);
}

} // namespace mirt::commands
