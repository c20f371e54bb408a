/*
 * Keeps the palette's sources as one snapshot value. A change copies the current state, edits the
 * order list and the entry table together in the copy, and publishes that.
 */
#include "commands/command_palette_registry_notifier.h"

namespace mirt::commands {

void CommandPaletteRegistryNotifier::registerSource(const QString& sourceId,
                                                    const QList<CommandPaletteEntry>& entries)
{
    CommandPaletteRegistrySnapshot next = state();
    // Checked first so that registering again does not list the id twice.
    if (!next.sourceOrder.contains(sourceId)) {
        next.sourceOrder.append(sourceId);
    }
    next.entriesBySource.insert(sourceId, entries);
    setState(std::move(next));
}

void CommandPaletteRegistryNotifier::unregisterSource(const QString& sourceId)
{
    CommandPaletteRegistrySnapshot next = state();
    next.sourceOrder.removeAll(sourceId);
    next.entriesBySource.remove(sourceId);
    setState(std::move(next));
}

} // namespace mirt::commands
