#include "editor/template_interaction_key_handler.h"

#include "commands/code_line_editing_controller_adapter.h"
#include "commands/template_session_manager.h"

namespace mirt::editor {

TemplateInteractionKeyHandler::TemplateInteractionKeyHandler(
    commands::TemplateSessionManager& templates)
    : m_templates(templates)
{}

bool TemplateInteractionKeyHandler::handleTab(commands::CodeLineEditingControllerAdapter& adapter)
{
    if (!m_templates.hasPlaceholders())
        return false;
    m_templates.next(adapter);
    return true;
}

bool TemplateInteractionKeyHandler::handleShiftTab(
    commands::CodeLineEditingControllerAdapter& adapter)
{
    if (!m_templates.hasPlaceholders())
        return false;
    m_templates.prev(adapter);
    return true;
}

bool TemplateInteractionKeyHandler::handleEnter(commands::CodeLineEditingControllerAdapter&)
{
    // Dropping a selected placeholder belongs to the placeholder session, which this editor
    // does not run yet: Enter always reaches the editing controller.
    return false;
}

void TemplateInteractionKeyHandler::onValueChanged(const QString& text,
                                                   const engine::TextSelection& selection)
{
    m_text = text;
    m_selection = selection;
}

} // namespace mirt::editor
