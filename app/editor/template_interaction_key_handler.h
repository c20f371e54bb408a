#pragma once

#include "editor_engine/model/text_selection.h"

#include <QString>

namespace mirt::commands {
class CodeLineEditingControllerAdapter;
class TemplateSessionManager;
} // namespace mirt::commands

namespace mirt::editor {

// What Tab, Shift-Tab and Enter do inside a template session: Tab and Shift-Tab walk the
// placeholders of an active session. Each answers whether it handled the key; otherwise the
// editing controller acts.
class TemplateInteractionKeyHandler final {
public:
    explicit TemplateInteractionKeyHandler(commands::TemplateSessionManager& templates);

    bool handleTab(commands::CodeLineEditingControllerAdapter& adapter);
    bool handleShiftTab(commands::CodeLineEditingControllerAdapter& adapter);
    bool handleEnter(commands::CodeLineEditingControllerAdapter& adapter);
    // Every change of the text or the selection; remembered for Enter.
    void onValueChanged(const QString& text, const engine::TextSelection& selection);

private:
    commands::TemplateSessionManager& m_templates;
    QString m_text;
    engine::TextSelection m_selection;
};

} // namespace mirt::editor
