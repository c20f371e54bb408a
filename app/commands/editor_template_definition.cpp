/*
 * Passes a template's text and its two line-prefix settings to the command manager, which performs
 * the edit.
 */
#include "commands/editor_template_definition.h"

#include "commands/editor_command_manager.h"

namespace mirt::commands {

void EditorTemplateDefinition::apply(EditorCommandManager& manager) const
{
    manager.applyTemplate(templateText, linePrefix, useNumberedPrefix);
}

} // namespace mirt::commands
