#pragma once

#include "commands/command_palette_entry.h"

#include <QHash>
#include <QList>
#include <QString>

namespace mirt::commands {

// What every source offers the palette now. Immutable; starts empty.
struct CommandPaletteRegistrySnapshot final {
    // Source ids in the order of their first registration.
    QList<QString> sourceOrder;
    QHash<QString, QList<CommandPaletteEntry>> entriesBySource;

    bool operator==(const CommandPaletteRegistrySnapshot&) const = default;
};

} // namespace mirt::commands
