/*
 * Keeps confirmed queries newest first and walks them by index, where a larger index is older and
 * no index means no walk.
 */
#include "ui_kit/picker_search_query_history.h"

namespace mirt::ui_kit {

void PickerSearchQueryHistory::commit(const QString& query)
{
    const QString text = query.trimmed();
    if (!text.isEmpty()) {
        // Committing "a" to [b, a] gives [a, b].
        m_entries.removeAll(text);
        m_entries.prepend(text);
    }
    m_position.reset();
}

std::optional<QString> PickerSearchQueryHistory::moveOlder()
{
    // With one entry, the first call returns index 0 and the second ends the walk.
    const qsizetype next = m_position ? *m_position + 1 : 0;
    if (next >= m_entries.size()) {
        m_position.reset();
        return std::nullopt;
    }
    m_position = next;
    return m_entries.at(next);
}

std::optional<QString> PickerSearchQueryHistory::moveNewer()
{
    if (!m_position || *m_position <= 0) {
        m_position.reset();
        return std::nullopt;
    }
    m_position = *m_position - 1;
    return m_entries.at(*m_position);
}

} // namespace mirt::ui_kit
