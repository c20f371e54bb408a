#pragma once

#include <QString>
#include <QStringList>

namespace mirt::platform {
class PreferencesStore;
}

namespace mirt::editor_tools {

// The find panel's recent queries in the preferences store: one list for all notes, oldest
// first, at most 20 trimmed entries without exact (case-sensitive) duplicates. Never raises:
// a store failure is logged and reads as an empty history.
class SearchHistoryManager final {
public:
    static inline const QString kPreferenceKey = QStringLiteral("find_replace_search_history_");
    static constexpr int kMaxEntries = 20;

    explicit SearchHistoryManager(platform::PreferencesStore* store) : m_store(store) {}

    // Trims the query; a blank one is ignored; an equal entry moves to the newest place.
    void addHistory(const QString& query);
    // Newest first.
    [[nodiscard]] QStringList getHistory() const;
    // Removes the first entry equal to `query` (not trimmed).
    void removeHistory(const QString& query);

private:
    [[nodiscard]] QStringList readStored() const;
    void writeStored(const QStringList& entries);

    platform::PreferencesStore* m_store;
};

} // namespace mirt::editor_tools
