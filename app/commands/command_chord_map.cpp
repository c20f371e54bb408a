/*
 * Stores command ids with their chords in a list that keeps insertion order and holds each id
 * once. Lookups and changes go through indexOf, a linear search, and set is the one place where
 * entries are added, which is what keeps the ids unique. Equality depends on that uniqueness.
 */
#include "commands/command_chord_map.h"

#include <QStringList>

namespace mirt::commands {

// Goes through set, so a repeated id keeps its first place and takes its last chord: a: 1, b: 2,
// a: 3 becomes a: 3, b: 2.
CommandChordMap::CommandChordMap(std::initializer_list<Entry> entries)
{
    for (const Entry& entry : entries)
        set(entry.first, entry.second);
}

qsizetype CommandChordMap::indexOf(const QString& commandId) const
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].first == commandId)
            return i;
    }
    return -1;
}

void CommandChordMap::set(const QString& commandId, const QString& chord)
{
    const qsizetype index = indexOf(commandId);
    if (index >= 0)
        m_entries[index].second = chord;
    else
        m_entries.append({commandId, chord});
}

bool CommandChordMap::remove(const QString& commandId)
{
    const qsizetype index = indexOf(commandId);
    if (index < 0)
        return false;
    m_entries.removeAt(index);
    return true;
}

bool CommandChordMap::contains(const QString& commandId) const
{
    return indexOf(commandId) >= 0;
}

// None means the id is absent; an id stored with an empty chord gives an empty string instead.
std::optional<QString> CommandChordMap::value(const QString& commandId) const
{
    const qsizetype index = indexOf(commandId);
    if (index < 0)
        return std::nullopt;
    return m_entries[index].second;
}

QList<QString> CommandChordMap::commandIds() const
{
    QList<QString> ids;
    for (const Entry& entry : m_entries)
        ids << entry.first;
    return ids;
}

bool CommandChordMap::operator==(const CommandChordMap& other) const
{
    if (size() != other.size())
        return false;
    // With equal sizes and unique ids, finding each entry in the other map is enough, and no
    // reverse check is needed. An absent id gives none, which differs even from an empty chord.
    for (const Entry& entry : m_entries) {
        if (other.value(entry.first) != entry.second)
            return false;
    }
    return true;
}

QString CommandChordMap::toString() const
{
    QStringList parts;
    for (const Entry& entry : m_entries)
        parts << entry.first + QStringLiteral(": ") + entry.second;
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace mirt::commands
