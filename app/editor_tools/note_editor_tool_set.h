#pragma once

#include "editor/note_editor_tools.h"
#include "editor_tools/templates/template_interaction_key_handler.h"
#include "editor_tools/templates/template_session_manager.h"

#include <QMetaObject>

namespace mirt::editor_tools {

// The editor tools one open note editor runs on: the placeholder session and its keys, the
// placeholder tint, and the task and footnote tools at the caret.
class NoteEditorToolSet final : public editor::NoteEditorTools {
public:
    NoteEditorToolSet();
    ~NoteEditorToolSet() override;
    NoteEditorToolSet(const NoteEditorToolSet&) = delete;
    NoteEditorToolSet& operator=(const NoteEditorToolSet&) = delete;

    // What the application hands to every note editor it creates.
    [[nodiscard]] static editor::NoteEditorToolsFactory factory();

    [[nodiscard]] commands::TemplateSessionManager& templateManager() override { return m_session; }
    [[nodiscard]] TemplateSessionManager& session() { return m_session; }
    bool handleTab(Adapter& adapter) override;
    bool handleShiftTab(Adapter& adapter) override;
    bool handleEnter(Adapter& adapter) override;
    void onValueChanged(const QString& text, const engine::TextSelection& selection) override;
    void refreshSessionFromText(const QString& text) override;
    void resetSession() override;
    void setSessionChangedListener(std::function<void()> listener) override;
    [[nodiscard]] std::unique_ptr<commands::TaskManager> createTaskManager(Adapter& adapter) override;
    [[nodiscard]] std::unique_ptr<commands::FootnoteContextManager>
    createFootnoteManager(Adapter& adapter) override;
    [[nodiscard]] editor::VeskoCodeEditingController::SpanDecorator spanDecorator() const override;
    void dispose() override;

private:
    TemplateSessionManager m_session;
    TemplateInteractionKeyHandler m_keys{m_session};
    std::function<void()> m_sessionChanged;
    QMetaObject::Connection m_sessionConnection;
};

} // namespace mirt::editor_tools
