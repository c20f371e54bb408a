/*
 * Answers lookups on a finished chord table: which command a chord belongs to, which chords apply
 * in given scopes, and whether a command may run. Chords sit in an ordered list and scopes in a
 * separate hash keyed by command id; the scope filter joins the two.
 */
#include "commands/command_shortcut_bindings.h"

#include "commands/command_shortcut_scope_resolver.h"

namespace mirt::commands {

std::optional<QString> CommandShortcutBindings::commandIdFor(const ChordActivator& activator) const
{
    for (const auto& [held, commandId] : m_activatorToCommandId) {
        if (held == activator)
            return commandId;
    }
    return std::nullopt;
}

QHash<ChordActivator, QString>
CommandShortcutBindings::activatorMapForScopes(ShortcutScopeSet activeScopes) const
{
    QHash<ChordActivator, QString> map;
    if (activeScopes.isEmpty())
        return map;
    for (const auto& [activator, commandId] : m_activatorToCommandId) {
        // A command without a scope record yields an empty set here and is left out.
        const ShortcutScopeSet scopes = m_scopesByCommandId.value(commandId);
        if (!scopes.isEmpty() && scopes.intersects(activeScopes))
            map.insert(activator, commandId);
    }
    return map;
}

QHash<ChordActivator, RunCommandIntent> CommandShortcutBindings::shortcutsForRunCommand(
    const std::function<RunCommandIntent(const QString&)>& intentFor,
    ShortcutScopeSet activeScopes) const
{
    QHash<ChordActivator, RunCommandIntent> map;
    // The scope filter used below returns nothing for empty scopes, so this case copies the whole
    // table itself.
    if (activeScopes.isEmpty()) {
        for (const auto& [activator, commandId] : m_activatorToCommandId)
            map.insert(activator, intentFor(commandId));
        return map;
    }
    const auto scoped = activatorMapForScopes(activeScopes);
    for (auto it = scoped.cbegin(); it != scoped.cend(); ++it)
        map.insert(it.key(), intentFor(it.value()));
    return map;
}

bool CommandShortcutBindings::allowsDispatch(const QString& commandId,
                                             ShortcutScopeSet activeScopes) const
{
    const auto found = m_scopesByCommandId.constFind(commandId);
    // An unknown command and one with an empty scope set are both refused before the resolver is
    // asked.
    if (found == m_scopesByCommandId.constEnd() || found->isEmpty())
        return false;
    return CommandShortcutScopeResolver::allowsDispatch(activeScopes, *found);
}

} // namespace mirt::commands
