#pragma once

#include "commands/chord_activator.h"
#include "commands/chord_platform.h"

#include <QString>
#include <optional>

class QKeyEvent;

namespace mirt::commands {

// Chord texts: tokens joined by "+", the last the main key, the others modifiers; case and
// blanks around tokens do not matter. Canonical text, as recorded: "mod" or "ctrl", then
// "shift", then "alt", then the main key, lower case, as in "mod+shift+alt+k".
class ChordParser final {
public:
    // The activator of a chord text; none (and one error line in the log) for every text that
    // does not fit the grammar. An empty or blank text gives none without a log line.
    [[nodiscard]] static std::optional<ChordActivator>
    tryParse(const QString& text, ChordPlatform platform = currentChordPlatform());

    // The canonical chord text of the keys held at a key press, the modifier-only preview
    // ("mod+shift") when no main key is held, or none. Elsewhere than on macOS "mod" is
    // Control, and a press with the Super key held records nothing.
    [[nodiscard]] static std::optional<QString>
    chordFromKeyDownEvent(const QKeyEvent& event, ChordPlatform platform = currentChordPlatform());
};

} // namespace mirt::commands
