#pragma once

#include "editor_engine/model/change_notifier.h"
#include "editor_engine/model/text_selection.h"

#include <QString>

namespace mirt::engine {

// The text of a find or replace field, held apart from any widget: the view binds its line
// edit to it and takes the keyboard focus when asked.
class CodeFindField final {
public:
    [[nodiscard]] const QString& text() const { return m_text; }
    // Tells the listeners when the text or the selection changes.
    void setText(const QString& text);
    [[nodiscard]] TextSelection selection() const { return m_selection; }
    void setSelection(TextSelection selection);
    void selectAll();

    void addListener(const Listener& listener) { m_changes.addListener(listener); }
    void removeListener(const Listener& listener) { m_changes.removeListener(listener); }

    // Asks the view showing this field for the keyboard focus.
    void requestFocus() { m_focusRequests.notifyListeners(); }
    void addFocusRequestListener(const Listener& listener)
    {
        m_focusRequests.addListener(listener);
    }
    void removeFocusRequestListener(const Listener& listener)
    {
        m_focusRequests.removeListener(listener);
    }

    void dispose();

private:
    QString m_text;
    TextSelection m_selection = TextSelection::collapsed(0);
    ChangeNotifier m_changes;
    ChangeNotifier m_focusRequests;
};

} // namespace mirt::engine
