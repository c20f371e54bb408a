#pragma once

#include "ui_kit/picker_search_query_history.h"

#include <functional>

namespace mirt::ui_kit {

// Connects one open picker's filter field to its scope's query history: commits what was
// searched when a row is taken, and writes older or newer queries into the field on Alt+Up
// and Alt+Down. Typing after browsing starts the next browse from the newest entry again.
class PickerFilterSearchHistoryHandle final {
public:
    PickerFilterSearchHistoryHandle(PickerSearchQueryHistory& history,
                                    std::function<QString()> readText,
                                    std::function<void(const QString&)> writeText);

    void commitIfNonEmpty();
    // Answers whether the field's text changed.
    bool navigateHistory(bool older);
    // The picker calls this on every change of the filter text.
    void onTextEditedByUser();

    [[nodiscard]] bool isApplyingHistory() const { return m_applyingHistory; }
    [[nodiscard]] PickerSearchQueryHistory& history() const { return m_history; }

private:
    PickerSearchQueryHistory& m_history;
    std::function<QString()> m_readText;
    std::function<void(const QString&)> m_writeText;
    bool m_applyingHistory = false;
};

} // namespace mirt::ui_kit
