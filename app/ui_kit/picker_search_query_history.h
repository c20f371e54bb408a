#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::ui_kit {

// The search texts a user confirmed in one search field, newest first and without repeats,
// with a walking position for stepping through them by keyboard. Held in memory only.
class PickerSearchQueryHistory final {
public:
    // Stores the text trimmed at the front (an equal older entry removed; an empty text is
    // ignored) and ends any walk.
    void commit(const QString& query);
    // The next older entry: the newest when no walk is under way. Past the oldest: none, and
    // the walk ends.
    [[nodiscard]] std::optional<QString> moveOlder();
    // The next newer entry; none without a walk or at the newest, and the walk ends.
    [[nodiscard]] std::optional<QString> moveNewer();
    void resetWalk() { m_position.reset(); }

    [[nodiscard]] const QStringList& entries() const { return m_entries; }
    // The index of the entry last handed out; none without a walk.
    [[nodiscard]] std::optional<qsizetype> position() const { return m_position; }

private:
    QStringList m_entries;
    std::optional<qsizetype> m_position;
};

} // namespace mirt::ui_kit
