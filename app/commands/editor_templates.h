#pragma once

#include "commands/editor_template_definition.h"

#include <QList>

namespace mirt::commands {

// The fixed templates of the formatting commands that travel over the command bus, and three
// more that only the touch keyboard's secondary toolbar applies directly.
class EditorTemplates final {
public:
    EditorTemplates() = delete;

    // The 17 bus commands, in catalogue order.
    [[nodiscard]] static const QList<EditorTemplateDefinition>& all();
    // The definition of a bus command, or null (also for the three toolbar-only ones).
    [[nodiscard]] static const EditorTemplateDefinition* forCommand(const QString& commandId);

    [[nodiscard]] static const EditorTemplateDefinition& todoChecked();
    [[nodiscard]] static const EditorTemplateDefinition& heading4();
    [[nodiscard]] static const EditorTemplateDefinition& inlineFormula();
};

} // namespace mirt::commands
