#pragma once

#include "platform/provider.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::ui_kit {

// One filter-query history per picker.
enum class PickerSearchHistoryScope { commandPalette, recentOpenedNotes, spaceSelector };

// The filter texts a picker was used with, newest first, without duplicates, in memory for the
// life of the process; Alt+Up and Alt+Down browse it with a cursor.
class PickerSearchQueryHistory final {
public:
    // Trims `query`; a blank one is ignored; otherwise it moves to the front.
    void commit(const QString& query);
    // The next older entry; none past the oldest (which also ends the browse).
    std::optional<QString> moveOlder();
    // The next newer entry; none past the newest (which ends the browse) or when not browsing.
    std::optional<QString> moveNewer();
    void resetCursor() { m_cursor.reset(); }

    [[nodiscard]] QStringList history() const { return m_entries; }
    [[nodiscard]] std::optional<int> cursor() const { return m_cursor; }

private:
    QStringList m_entries;
    std::optional<int> m_cursor;
};

// The history of `scope`, one per state container.
[[nodiscard]] const platform::Provider<PickerSearchQueryHistory>&
pickerSearchQueryHistoryProvider(PickerSearchHistoryScope scope);

} // namespace mirt::ui_kit
