#pragma once

#include "commands/command_chord_map.h"

#include <QString>

namespace mirt::commands {

// Reads the default chords from the application's resources. Never fails: a missing or
// malformed asset is logged and reads as no default chords.
class DefaultCommandShortcutsLoader final {
public:
    static constexpr const char* kAssetPath = ":/assets/config/default_command_shortcuts.json";

    [[nodiscard]] static CommandChordMap
    load(const QString& path = QString::fromLatin1(kAssetPath));
    // The chords of one JSON text; throws on text that is not JSON, logs a non-object.
    [[nodiscard]] static CommandChordMap parse(const QByteArray& text);
};

} // namespace mirt::commands
