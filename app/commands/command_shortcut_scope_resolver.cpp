/*
 * Works out the active shortcut scopes from focus, modal surface and recording, and tests a
 * command's scopes against them.
 */
#include "commands/command_shortcut_scope_resolver.h"

namespace mirt::commands {

ShortcutScopeSet
CommandShortcutScopeResolver::resolve(bool editorFocused,
                                      std::optional<ui_kit::AppModalSurfaceId> surface,
                                      bool noteListFocused, bool recording)
{
    // Recording outranks everything: with an empty set allowsDispatch() refuses any command.
    if (recording)
        return {};
    // Tested before the general case, which would report the palette as modal.
    if (surface == ui_kit::AppModalSurfaceId::commandPalette)
        return {ShortcutScope::palette};
    if (surface)
        return {ShortcutScope::modal};
    // Focus adds to the app scope: a focused editor gives app and editor.
    ShortcutScopeSet scopes{ShortcutScope::app};
    if (editorFocused)
        scopes.insert(ShortcutScope::editor);
    if (noteListFocused)
        scopes.insert(ShortcutScope::noteList);
    return scopes;
}

bool CommandShortcutScopeResolver::allowsDispatch(ShortcutScopeSet activeScopes,
                                                  ShortcutScopeSet commandScopes)
{
    // One shared scope is enough.
    return !activeScopes.isEmpty() && !commandScopes.isEmpty() &&
           activeScopes.intersects(commandScopes);
}

} // namespace mirt::commands
