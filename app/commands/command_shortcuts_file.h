#pragma once

#include "commands/command_chord_map.h"

#include <QString>
#include <nlohmann/json_fwd.hpp>

namespace mirt::commands {

// One key-binding file: a flat JSON object of command id to chord text.
struct CommandShortcutsFile final {
    CommandChordMap bindings;

    // Every member of the object; a value that is not a text is taken in its JSON text form
    // ("12", "true", "null"), which never parses as a chord.
    [[nodiscard]] static CommandShortcutsFile fromJson(const nlohmann::ordered_json& object);
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    bool operator==(const CommandShortcutsFile&) const = default;

    // "CommandShortcutsFile(bindings: {…})"
    [[nodiscard]] QString toString() const;
};

} // namespace mirt::commands
