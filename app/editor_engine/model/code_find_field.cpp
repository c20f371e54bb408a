/*
 * Holds a field's text and selection and reports changes of either through one notifier, while
 * focus requests use another.
 */
#include "editor_engine/model/code_find_field.h"

namespace mirt::engine {

void CodeFindField::setText(const QString& text)
{
    if (text == m_text)
        return;
    // Text and selection are both updated before the single notification, so listeners never see a
    // selection left over from the old text.
    m_text = text;
    // A text set from outside leaves the caret at its end.
    m_selection = TextSelection::collapsed(int(text.size()));
    m_changes.notifyListeners();
}

void CodeFindField::setSelection(TextSelection selection)
{
    if (selection == m_selection)
        return;
    m_selection = selection;
    m_changes.notifyListeners();
}

void CodeFindField::selectAll()
{
    setSelection({0, int(m_text.size()), TextAffinity::downstream});
}

void CodeFindField::dispose()
{
    m_changes.dispose();
    m_focusRequests.dispose();
}

} // namespace mirt::engine
