/*
 * Derives a command's scopes from its id: a few exact ids first, then the prefix.
 */
#include "commands/command_shortcut_default_scopes.h"

namespace mirt::commands {

ShortcutScopeSet CommandShortcutDefaultScopes::forCommandId(const QString& commandId)
{
    using S = ShortcutScope;
    // The exact ids must come before the prefix tests: "editor.cmd.open_recent_notes" would
    // otherwise match "editor.cmd." and lose the app scope.
    if (commandId == u"editor.cmd.toggle_command_palette")
        return {S::app, S::editor, S::palette};
    if (commandId == u"editor.cmd.open_recent_notes")
        return {S::app, S::editor};
    if (commandId == u"app.cmd.focus_note_list_search")
        return {S::app, S::noteList};
    if (commandId.startsWith(u"app.cmd."))
        return {S::app};
    if (commandId.startsWith(u"editor.cmd.") || commandId.startsWith(u"editor.user_cmd."))
        return {S::editor};
    // An id with an unknown prefix counts as app-wide.
    return {S::app};
}

QHash<QString, ShortcutScopeSet>
CommandShortcutDefaultScopes::forCommandIds(const QList<QString>& commandIds)
{
    // A repeated id just overwrites its entry with the same scopes.
    QHash<QString, ShortcutScopeSet> scopes;
    for (const QString& id : commandIds)
        scopes.insert(id, forCommandId(id));
    return scopes;
}

} // namespace mirt::commands
