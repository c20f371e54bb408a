#pragma once

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace mirt::commands {

// Command id to chord text, in member order: setting an existing member keeps its place, a
// new one goes last. Equality ignores the order.
class CommandChordMap final {
public:
    using Entry = std::pair<QString, QString>;

    CommandChordMap() = default;
    CommandChordMap(std::initializer_list<Entry> entries);

    void set(const QString& commandId, const QString& chord);
    // True when the member existed.
    bool remove(const QString& commandId);

    [[nodiscard]] bool contains(const QString& commandId) const;
    [[nodiscard]] std::optional<QString> value(const QString& commandId) const;
    [[nodiscard]] QList<QString> commandIds() const;
    [[nodiscard]] qsizetype size() const { return m_entries.size(); }
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }
    [[nodiscard]] const QList<Entry>& entries() const { return m_entries; }
    [[nodiscard]] auto begin() const { return m_entries.cbegin(); }
    [[nodiscard]] auto end() const { return m_entries.cend(); }

    bool operator==(const CommandChordMap& other) const;

    // "{id: chord, …}" in member order.
    [[nodiscard]] QString toString() const;

private:
    [[nodiscard]] qsizetype indexOf(const QString& commandId) const;

    QList<Entry> m_entries;
};

} // namespace mirt::commands
