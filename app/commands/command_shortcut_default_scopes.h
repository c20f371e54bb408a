#pragma once

#include "commands/shortcut_scope.h"

#include <QHash>
#include <QList>
#include <QString>

namespace mirt::commands {

// The scopes a command's chord may fire in, from its id. No command gets `modal`, so no chord
// fires while a modal surface other than the palette is open.
class CommandShortcutDefaultScopes final {
public:
    [[nodiscard]] static ShortcutScopeSet forCommandId(const QString& commandId);
    [[nodiscard]] static QHash<QString, ShortcutScopeSet>
    forCommandIds(const QList<QString>& commandIds);
};

} // namespace mirt::commands
