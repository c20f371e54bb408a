#pragma once

#include "editor_engine/model/text_selection.h"

#include <QString>

namespace mirt::commands {
class CodeLineEditingControllerAdapter;
}
namespace mirt::engine {
class CodeScrollController;
}

namespace mirt::editor_tools {

// A plain view of one open editor for the cursor pad: the text, the selection as a linear
// UTF-16 range, and the engine's scroll controller that takes floating-cursor points.
class NoteEditorCursorTouchpadAdapter final {
public:
    NoteEditorCursorTouchpadAdapter(commands::CodeLineEditingControllerAdapter& adapter,
                                    engine::CodeScrollController& scroll)
        : m_adapter(adapter), m_scroll(scroll)
    {}

    [[nodiscard]] QString text() const;
    [[nodiscard]] int textLength() const { return int(text().size()); }
    [[nodiscard]] engine::TextSelection selection() const;
    void setSelection(const engine::TextSelection& selection);
    [[nodiscard]] engine::CodeScrollController& scrollController() const { return m_scroll; }

private:
    commands::CodeLineEditingControllerAdapter& m_adapter;
    engine::CodeScrollController& m_scroll;
};

} // namespace mirt::editor_tools
