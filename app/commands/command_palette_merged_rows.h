#pragma once

#include "commands/command_chord_map.h"
#include "commands/command_palette_display_row.h"
#include "commands/command_palette_entry.h"
#include "commands/command_palette_registry_snapshot.h"
#include "platform/localized_text.h"

#include <QList>
#include <QString>
#include <optional>

namespace mirt::commands {

// Pure functions that turn the registry's snapshot into the palette's rows.

// The group's label: Chinese for the Chinese localisations, English otherwise; an unknown
// group is its own label.
[[nodiscard]] QString localizedCommandPaletteGroupLabel(
    const QString& group, std::optional<platform::LocalizationKind> localization);

// Sort rank of a group: core, Editor, Find, Note, View, then everything else together.
[[nodiscard]] int commandPaletteGroupRank(const QString& group);

// Every source's entries in source order, one per command id: a later entry replaces an
// earlier one with the same id at the earlier one's position.
[[nodiscard]] QList<CommandPaletteEntry>
mergeCommandPaletteEntries(const CommandPaletteRegistrySnapshot& snapshot);

// The merged entries as rows, stable-sorted by group rank. A label the bindings give for the
// command id (even an empty one) wins over the entry's own.
[[nodiscard]] QList<CommandPaletteDisplayRow>
buildMergedDisplayRows(std::optional<platform::LocalizationKind> localization,
                       const CommandChordMap& shortcutLabels,
                       const CommandPaletteRegistrySnapshot& snapshot);

} // namespace mirt::commands
