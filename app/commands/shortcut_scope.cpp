/*
 * Gives shortcut scopes a text form, with the form of a set joined from those of its members.
 */
#include "commands/shortcut_scope.h"

#include <QStringList>

namespace mirt::commands {

QString toString(ShortcutScope scope)
{
    switch (scope) {
    case ShortcutScope::app:
        return QStringLiteral("ShortcutScope.app");
    case ShortcutScope::editor:
        return QStringLiteral("ShortcutScope.editor");
    case ShortcutScope::noteList:
        return QStringLiteral("ShortcutScope.noteList");
    case ShortcutScope::palette:
        return QStringLiteral("ShortcutScope.palette");
    case ShortcutScope::modal:
        return QStringLiteral("ShortcutScope.modal");
    }
    // Reached only by a value outside the enum, as the switch names every enumerator.
    return {};
}

QString ShortcutScopeSet::toString() const
{
    QStringList names;
    // Listed by hand, so a new scope must be added here or sets would omit it from their text. An
    // empty set gives "{}".
    for (const ShortcutScope scope :
         {ShortcutScope::app, ShortcutScope::editor, ShortcutScope::noteList,
          ShortcutScope::palette, ShortcutScope::modal}) {
        if (contains(scope))
            names << commands::toString(scope);
    }
    return QLatin1Char('{') + names.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace mirt::commands
