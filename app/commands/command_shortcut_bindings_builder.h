#pragma once

#include "commands/command_chord_map.h"
#include "commands/command_shortcut_bindings.h"

#include <QString>
#include <optional>

namespace mirt::commands {

// Merges the default chords and the user's chords into bindings. Among defaults the first in
// order keeps a contested chord; a user chord always wins over a default; among user chords
// the later member wins. Labels follow the chord texts, not who won the activator.
class CommandShortcutBindingsBuilder final {
public:
    [[nodiscard]] static CommandShortcutBindings build(const CommandChordMap& defaults,
                                                       const CommandChordMap& user);
    // The other command that already holds the chord; none when the chord does not parse, is
    // free, or is the command's own.
    [[nodiscard]] static std::optional<QString>
    findConflictCommandId(const CommandShortcutBindings& bindings, const QString& chord,
                          const QString& commandId);
};

} // namespace mirt::commands
