#pragma once

#include "commands/command_palette_entry.h"
#include "commands/command_palette_registry_snapshot.h"
#include "platform/notifier.h"
#include "platform/provider.h"

#include <QList>
#include <QString>

namespace mirt::commands {

// The palette's sources and their entries. Each source hands over its whole list again
// whenever it may have changed; every call publishes, so watchers rebuild their rows.
class CommandPaletteRegistryNotifier final
    : public platform::Notifier<CommandPaletteRegistrySnapshot> {
public:
    static inline const QString kAppSource = QStringLiteral("app");
    static inline const QString kEditorBuiltinSource = QStringLiteral("note_editor.builtin");
    static inline const QString kEditorExtendedSource = QStringLiteral("note_editor.extended");

    CommandPaletteRegistryNotifier() = default;

    // Replaces the source's entries; a new source goes last, a known one keeps its place.
    void registerSource(const QString& sourceId, const QList<CommandPaletteEntry>& entries);
    // Removes the source and its entries; an unknown source publishes an equal snapshot.
    void unregisterSource(const QString& sourceId);

protected:
    [[nodiscard]] bool updateShouldNotify(const CommandPaletteRegistrySnapshot&,
                                          const CommandPaletteRegistrySnapshot&) const override
    {
        return true;
    }
};

inline const platform::Provider<CommandPaletteRegistryNotifier> commandPaletteRegistryProvider{
    "commandPaletteRegistryProvider"};

} // namespace mirt::commands
