#pragma once

#include "editor_engine/model/text_editing_value.h"
#include "editor_tools/templates/template_hole.h"

#include <QString>
#include <optional>

namespace mirt::commands {
class CodeLineEditingControllerAdapter;
}

namespace mirt::editor_tools {

class TemplateSessionManager;

// How a caret or selection stands to a placeholder when Tab is pressed.
enum class TabHoleContextKind { covered, atLeftSeparator, atRightSeparator };

[[nodiscard]] QString toString(TabHoleContextKind kind);

// Offered Tab, Shift-Tab and Enter before the editor's own indent, outdent and new line: a key
// over a placeholder moves between or fills placeholders, any other is left to the editor. It
// also keeps the session's current placeholder in step with the selection. Holds the editor's
// session without owning it.
class TemplateInteractionKeyHandler final {
public:
    using Adapter = commands::CodeLineEditingControllerAdapter;
    enum class Result { handled, ignored };

    struct TabContext {
        TemplateHole hole;
        int index = -1;
        TabHoleContextKind kind = TabHoleContextKind::covered;
    };

    explicit TemplateInteractionKeyHandler(TemplateSessionManager& session) : m_session(session) {}

    Result handleTab(Adapter& adapter) { return handleTabNavigation(adapter, true); }
    Result handleShiftTab(Adapter& adapter) { return handleTabNavigation(adapter, false); }
    // A selected placeholder is emptied and the next one selected; one undo step.
    Result handleEnter(Adapter& adapter);
    // After every change of the editor's value: a selection covering a placeholder exactly
    // makes it current, whatever made the selection.
    void onValueChanged(const engine::TextEditingValue& value);

    // The placeholder the selection stands at for Tab, if any.
    [[nodiscard]] std::optional<TabContext>
    resolveTabHoleContext(const engine::TextSelection& selection) const;

private:
    Result handleTabNavigation(Adapter& adapter, bool forward);
    void deleteHoleAndJumpToNext(Adapter& adapter, const TemplateHole& hole, int index);

    TemplateSessionManager& m_session;
};

} // namespace mirt::editor_tools
