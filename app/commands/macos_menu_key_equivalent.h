#pragma once

#include "commands/chord_activator.h"

#include <QString>
#include <optional>

namespace mirt::commands {

// The key equivalent of a native menu item: the members "key", "command", "control",
// "option" and "shift", in that order. Chords are read with the macOS words ("mod" is
// Command).
struct MacosMenuKeyEquivalent final {
    QString key;
    bool command = false;
    bool control = false;
    bool option = false;
    bool shift = false;

    bool operator==(const MacosMenuKeyEquivalent&) const = default;

    // None for no text, a blank text or a text that does not parse.
    [[nodiscard]] static std::optional<MacosMenuKeyEquivalent>
    fromChord(const std::optional<QString>& text);
    [[nodiscard]] static MacosMenuKeyEquivalent fromActivator(const ChordActivator& activator);

    // The map as compact JSON, members in order.
    [[nodiscard]] QString toJsonText() const;
};

} // namespace mirt::commands
