/*
 * Keeps the gutter's latest value and compares each new one with it before storing and notifying.
 */
#pragma once

#include "editor_engine/model/change_notifier.h"
#include "editor_engine/view/code_line_render_paragraph.h"

#include <optional>

namespace mirt::engine {

// Holds what the gutter shows and tells its listeners only when that changes.
class CodeIndicatorNotifier final {
public:
    [[nodiscard]] const std::optional<CodeIndicatorValue>& value() const { return m_value; }
    void setValue(std::optional<CodeIndicatorValue> value)
    {
        // Paragraphs compare by pointer, so a line laid out into a new paragraph object counts as
        // a change even when its text is the same.
        if (value == m_value)
            return;
        // Stored before notifying, so a listener that reads value() gets the new one.
        m_value = std::move(value);
        m_notifier.notifyListeners();
    }
    void addListener(const Listener& listener) { m_notifier.addListener(listener); }
    void removeListener(const Listener& listener) { m_notifier.removeListener(listener); }

private:
    std::optional<CodeIndicatorValue> m_value;
    ChangeNotifier m_notifier;
};

} // namespace mirt::engine
