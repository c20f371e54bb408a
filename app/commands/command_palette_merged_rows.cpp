/*
 * Builds the palette's rows from the entries of its sources. The entries are first merged into one
 * list with a single entry per command id, then sorted by group, and last turned into display rows
 * with localised labels and shortcuts. One group table supplies both the labels and the sort
 * order.
 */
#include "commands/command_palette_merged_rows.h"

#include <QHash>
#include <algorithm>

namespace mirt::commands {

namespace {

struct PaletteGroupInfo {
    const char* id;
    const char* en;
    const char* zh;
};

// The position in this table is the sort rank. A new group with a rank of its own goes before
// "Extended" and raises kPaletteOtherGroupRank by one.
constexpr PaletteGroupInfo kPaletteGroups[] = {
    {"core", "Core", "核心"}, {"Editor", "Editing", "编辑"}, {"Find", "Find", "查找"},
    {"Note", "Note", "笔记"}, {"View", "View", "视图"},     {"Extended", "Extended", "扩展"},
};

// Also the index of "Extended", which thus shares the last rank with unknown groups.
constexpr int kPaletteOtherGroupRank = 5;

CommandPaletteDisplayRow paletteEntryToDisplayRow(
    const CommandPaletteEntry& entry, std::optional<platform::LocalizationKind> localization,
    const CommandChordMap& shortcutLabels)
{
    const QString label = localizedCommandPaletteGroupLabel(entry.group, localization);
    // In English, "Bold" in "Editor" stays "Bold" but is read out as "Editing · Bold"; "Replace"
    // in "Find" is shown as "Find: Replace".
    const bool titleAlone =
        entry.group == QLatin1String("core") || entry.group == QLatin1String("Editor");
    CommandPaletteDisplayRow row;
    row.commandId = entry.commandId;
    row.group = entry.group;
    row.title = entry.title;
    row.primaryTitle = titleAlone ? entry.title : label + QStringLiteral(": ") + entry.title;
    row.semanticsLabel = label + QStringLiteral(" · ") + entry.title;
    row.keywords = entry.keywords;
    // Lets a search find the row by its translated group label, as matchesQuery() itself looks
    // only at the group id.
    row.keywords.append(label);
    row.iconSvg = entry.iconSvg;
    row.enabled = entry.enabled;
    const std::optional<QString> bound = shortcutLabels.value(entry.commandId);
    // A label from the key bindings goes before the entry's own.
    row.shortcutLabel = bound ? bound : entry.shortcutLabel;
    return row;
}

} // namespace

QString localizedCommandPaletteGroupLabel(const QString& group,
                                          std::optional<platform::LocalizationKind> localization)
{
    for (const PaletteGroupInfo& info : kPaletteGroups) {
        if (group == QLatin1String(info.id)) {
            return QString::fromUtf8(platform::isChinese(localization) ? info.zh : info.en);
        }
    }
    // An unknown group serves as its own label, untranslated.
    return group;
}

int commandPaletteGroupRank(const QString& group)
{
    // Stops short of "Extended", which gets its rank from the fallback below.
    for (int rank = 0; rank < kPaletteOtherGroupRank; ++rank) {
        if (group == QLatin1String(kPaletteGroups[rank].id)) {
            return rank;
        }
    }
    return kPaletteOtherGroupRank;
}

QList<CommandPaletteEntry> mergeCommandPaletteEntries(const CommandPaletteRegistrySnapshot& snapshot)
{
    QList<CommandPaletteEntry> merged;
    QHash<QString, qsizetype> positionById;
    for (const QString& sourceId : snapshot.sourceOrder) {
        const auto it = snapshot.entriesBySource.constFind(sourceId);
        if (it == snapshot.entriesBySource.cend()) {
            // A source may stand in the order without having any entries.
            continue;
        }
        for (const CommandPaletteEntry& entry : *it) {
            const auto known = positionById.constFind(entry.commandId);
            if (known != positionById.cend()) {
                // The later source wins but keeps the earlier place: a, b followed by b', c gives
                // a, b', c.
                merged[*known] = entry;
            } else {
                // The size before the append is the index the new entry will have.
                positionById.insert(entry.commandId, merged.size());
                merged.append(entry);
            }
        }
    }
    return merged;
}

QList<CommandPaletteDisplayRow>
buildMergedDisplayRows(std::optional<platform::LocalizationKind> localization,
                       const CommandChordMap& shortcutLabels,
                       const CommandPaletteRegistrySnapshot& snapshot)
{
    QList<CommandPaletteEntry> entries = mergeCommandPaletteEntries(snapshot);
    // Must be stable: entries of equal rank keep their merged order, and in the last rank
    // "Extended" and unknown groups stay mixed as they came.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const CommandPaletteEntry& a, const CommandPaletteEntry& b) {
                         return commandPaletteGroupRank(a.group) < commandPaletteGroupRank(b.group);
                     });
    QList<CommandPaletteDisplayRow> rows;
    rows.reserve(entries.size());
    for (const CommandPaletteEntry& entry : entries) {
        rows.append(paletteEntryToDisplayRow(entry, localization, shortcutLabels));
    }
    return rows;
}

} // namespace mirt::commands
