#pragma once

#include "commands/chord_activator.h"
#include "commands/chord_platform.h"

#include <QString>

namespace mirt::commands {

// The label shown beside a command: macOS modifier symbols then the key (⇧⌘P); elsewhere
// Qt's native text of the key combination (Ctrl+Shift+P).
class ChordDisplay final {
public:
    // The label of a chord text, or the text unchanged when it does not parse.
    [[nodiscard]] static QString formatChord(const QString& text,
                                             ChordPlatform platform = currentChordPlatform());
    [[nodiscard]] static QString formatActivator(const ChordActivator& activator,
                                                 ChordPlatform platform = currentChordPlatform());
};

} // namespace mirt::commands
