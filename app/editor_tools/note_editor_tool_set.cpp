#include "editor_tools/note_editor_tool_set.h"

#include "editor_tools/footnote_context_manager.h"
#include "editor_tools/task_manager.h"
#include "editor_tools/templates/template_placeholder_highlight.h"

namespace mirt::editor_tools {

NoteEditorToolSet::NoteEditorToolSet()
{
    m_sessionConnection = QObject::connect(&m_session.stateNotifier(), &platform::NotifierBase::changed,
                                           [this] {
                                               if (m_sessionChanged)
                                                   m_sessionChanged();
                                           });
}

NoteEditorToolSet::~NoteEditorToolSet()
{
    QObject::disconnect(m_sessionConnection);
}

editor::NoteEditorToolsFactory NoteEditorToolSet::factory()
{
    return []() -> std::unique_ptr<editor::NoteEditorTools> {
        return std::make_unique<NoteEditorToolSet>();
    };
}

bool NoteEditorToolSet::handleTab(Adapter& adapter)
{
    return m_keys.handleTab(adapter) == TemplateInteractionKeyHandler::Result::handled;
}

bool NoteEditorToolSet::handleShiftTab(Adapter& adapter)
{
    return m_keys.handleShiftTab(adapter) == TemplateInteractionKeyHandler::Result::handled;
}

bool NoteEditorToolSet::handleEnter(Adapter& adapter)
{
    return m_keys.handleEnter(adapter) == TemplateInteractionKeyHandler::Result::handled;
}

void NoteEditorToolSet::onValueChanged(const QString& text, const engine::TextSelection& selection)
{
    m_keys.onValueChanged({text, selection, engine::TextRange::empty()});
}

void NoteEditorToolSet::refreshSessionFromText(const QString& text)
{
    m_session.refreshSessionFromText(text);
}

void NoteEditorToolSet::resetSession()
{
    m_session.reset();
}

void NoteEditorToolSet::setSessionChangedListener(std::function<void()> listener)
{
    m_sessionChanged = std::move(listener);
}

std::unique_ptr<commands::TaskManager> NoteEditorToolSet::createTaskManager(Adapter& adapter)
{
    return std::make_unique<TaskManager>(adapter);
}

std::unique_ptr<commands::FootnoteContextManager>
NoteEditorToolSet::createFootnoteManager(Adapter& adapter)
{
    return std::make_unique<FootnoteContextManager>(adapter);
}

editor::VeskoCodeEditingController::SpanDecorator NoteEditorToolSet::spanDecorator() const
{
    return templatePlaceholderSpanDecorator();
}

void NoteEditorToolSet::dispose()
{
    m_sessionChanged = nullptr;
    QObject::disconnect(m_sessionConnection);
    m_session.dispose();
}

} // namespace mirt::editor_tools
