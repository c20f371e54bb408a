#include "ui_kit/picker_search_query_history.h"

namespace mirt::ui_kit {

namespace {

const platform::Provider<PickerSearchQueryHistory>
    commandPaletteHistory{"pickerSearchQueryHistoryProvider(commandPalette)"};
const platform::Provider<PickerSearchQueryHistory>
    recentOpenedNotesHistory{"pickerSearchQueryHistoryProvider(recentOpenedNotes)"};
const platform::Provider<PickerSearchQueryHistory>
    spaceSelectorHistory{"pickerSearchQueryHistoryProvider(spaceSelector)"};

} // namespace

void PickerSearchQueryHistory::commit(const QString& query)
{
    const QString text = query.trimmed();
    if (text.isEmpty())
        return;
    m_entries.removeAll(text);
    m_entries.prepend(text);
    m_cursor.reset();
}

std::optional<QString> PickerSearchQueryHistory::moveOlder()
{
    if (m_entries.isEmpty())
        return std::nullopt;
    if (!m_cursor) {
        m_cursor = 0;
        return m_entries.first();
    }
    if (*m_cursor + 1 < m_entries.size()) {
        m_cursor = *m_cursor + 1;
        return m_entries[*m_cursor];
    }
    m_cursor.reset();
    return std::nullopt;
}

std::optional<QString> PickerSearchQueryHistory::moveNewer()
{
    if (m_entries.isEmpty() || !m_cursor)
        return std::nullopt;
    if (*m_cursor > 0) {
        m_cursor = *m_cursor - 1;
        return m_entries[*m_cursor];
    }
    m_cursor.reset();
    return std::nullopt;
}

const platform::Provider<PickerSearchQueryHistory>&
pickerSearchQueryHistoryProvider(PickerSearchHistoryScope scope)
{
    switch (scope) {
    case PickerSearchHistoryScope::commandPalette:
        return commandPaletteHistory;
    case PickerSearchHistoryScope::recentOpenedNotes:
        return recentOpenedNotesHistory;
    case PickerSearchHistoryScope::spaceSelector:
        break;
    }
    return spaceSelectorHistory;
}

} // namespace mirt::ui_kit
