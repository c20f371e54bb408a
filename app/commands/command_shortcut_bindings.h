#pragma once

#include "commands/chord_activator.h"
#include "commands/command_chord_map.h"
#include "commands/run_command_intent.h"
#include "commands/shortcut_scope.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace mirt::commands {

class CommandShortcutBindingsBuilder;

// Which chord runs which command and where: the merge of the default and the user's chords.
// Immutable; made only by CommandShortcutBindingsBuilder. Default-constructed it is empty.
class CommandShortcutBindings final {
public:
    using ActivatorEntry = std::pair<ChordActivator, QString>;

    CommandShortcutBindings() = default;

    // At most one command per activator, in the order the activators were assigned.
    [[nodiscard]] const QList<ActivatorEntry>& activatorToCommandId() const
    {
        return m_activatorToCommandId;
    }
    [[nodiscard]] std::optional<QString> commandIdFor(const ChordActivator& activator) const;
    [[nodiscard]] const QHash<QString, ShortcutScopeSet>& scopesByCommandId() const
    {
        return m_scopesByCommandId;
    }
    // Command id to the label shown beside it.
    [[nodiscard]] const CommandChordMap& displayLabels() const { return m_displayLabels; }
    // The defaults with the user's chords laid over them.
    [[nodiscard]] const CommandChordMap& effectiveChords() const { return m_effectiveChords; }
    [[nodiscard]] const CommandChordMap& defaultChords() const { return m_defaultChords; }
    [[nodiscard]] const CommandChordMap& userChords() const { return m_userChords; }

    // The entries whose command's scopes meet the active scopes; empty for no active scope.
    [[nodiscard]] QHash<ChordActivator, QString>
    activatorMapForScopes(ShortcutScopeSet activeScopes) const;
    // As above, each mapped to the intent `intentFor` makes; every entry when no scope is
    // active (a chord is being recorded), so that bound chords are still swallowed.
    [[nodiscard]] QHash<ChordActivator, RunCommandIntent>
    shortcutsForRunCommand(const std::function<RunCommandIntent(const QString&)>& intentFor,
                           ShortcutScopeSet activeScopes) const;
    // Whether the command may run now: it has scopes and they meet the active ones.
    [[nodiscard]] bool allowsDispatch(const QString& commandId,
                                      ShortcutScopeSet activeScopes) const;

    bool operator==(const CommandShortcutBindings&) const = default;

private:
    friend class CommandShortcutBindingsBuilder;

    QList<ActivatorEntry> m_activatorToCommandId;
    QHash<QString, ShortcutScopeSet> m_scopesByCommandId;
    CommandChordMap m_displayLabels;
    CommandChordMap m_effectiveChords;
    CommandChordMap m_defaultChords;
    CommandChordMap m_userChords;
};

} // namespace mirt::commands
