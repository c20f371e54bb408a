#pragma once

#include "commands/shortcut_scope.h"
#include "ui_kit/app_modal_surface_id.h"

#include <optional>

namespace mirt::commands {

// The scopes active at this moment, and whether a command's scopes allow it to run now.
class CommandShortcutScopeResolver final {
public:
    // Recording wins (no scope), then the palette (`palette` alone), then any other open
    // surface (`modal`), else `app` with `editor` and `noteList` by the focus flags.
    [[nodiscard]] static ShortcutScopeSet resolve(bool editorFocused,
                                                  std::optional<ui_kit::AppModalSurfaceId> surface,
                                                  bool noteListFocused, bool recording);
    // False when either set is empty; true when they share a scope.
    [[nodiscard]] static bool allowsDispatch(ShortcutScopeSet activeScopes,
                                             ShortcutScopeSet commandScopes);
};

} // namespace mirt::commands
