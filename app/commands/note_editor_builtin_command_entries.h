#pragma once

#include "commands/command_chord_map.h"
#include "commands/command_palette_entry.h"
#include "commands/note_editor_builtin_command_context.h"
#include "platform/localized_text.h"

#include <QList>
#include <optional>

namespace mirt::commands {

// The catalogue of the built-in editor commands as palette entries: 49 entries in a fixed
// order, titles in the given language, enabled by the context, and the given shortcut labels
// on the few entries that show one of their own.
class NoteEditorBuiltinCommandEntries final {
public:
    static constexpr int kCount = 49;

    [[nodiscard]] static QList<CommandPaletteEntry>
    build(std::optional<platform::LocalizationKind> localization,
          const NoteEditorBuiltinCommandContext& context, const CommandChordMap& shortcutLabels);
};

} // namespace mirt::commands
