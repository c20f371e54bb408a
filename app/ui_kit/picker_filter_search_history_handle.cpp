/*
 * Carries text between a filter field and its query history through two callbacks, so it needs no
 * knowledge of the field's widget. The history is held by reference and must outlive the handle.
 */
#include "ui_kit/picker_filter_search_history_handle.h"

namespace mirt::ui_kit {

PickerFilterSearchHistoryHandle::PickerFilterSearchHistoryHandle(
    PickerSearchQueryHistory& history, std::function<QString()> readText,
    std::function<void(const QString&)> writeText)
    : m_history(history), m_readText(std::move(readText)), m_writeText(std::move(writeText))
{}

void PickerFilterSearchHistoryHandle::commitIfNonEmpty()
{
    // Trimming and the empty check are left to commit().
    m_history.commit(m_readText());
}

bool PickerFilterSearchHistoryHandle::navigateHistory(bool older)
{
    const std::optional<QString> entry = older ? m_history.moveOlder() : m_history.moveNewer();
    if (!entry) {
        m_history.resetCursor();
        return false;
    }
    // Cleared also when writing fails, so that later typing still resets the cursor.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_applyingHistory};
    // Set before the write, since writeText may report the change straight back through
    // onTextEditedByUser().
    m_applyingHistory = true;
    m_writeText(*entry);
    return true;
}

void PickerFilterSearchHistoryHandle::onTextEditedByUser()
{
    if (!m_applyingHistory)
        m_history.resetCursor();
}

} // namespace mirt::ui_kit
