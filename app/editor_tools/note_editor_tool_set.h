#pragma once

#include "editor/note_editor_tools.h"
#include "editor_tools/templates/template_interaction_key_handler.h"
#include "editor_tools/templates/template_session_manager.h"

#include <QMetaObject>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace mirt::editor {
class NoteEditorContentController;
}

namespace mirt::editor_tools {

class NoteEditorFindTools;
class NoteEditorSearchIndicatorNotifier;

// The editor tools one open note editor runs on: the placeholder session and its keys, the
// placeholder tint, and the task and footnote tools at the caret.
class NoteEditorToolSet final : public editor::NoteEditorTools {
public:
    using SearchIndicator = std::function<NoteEditorSearchIndicatorNotifier*()>;

    // `searchIndicator`: the host screen's indicator the find panel reports to (may be empty).
    explicit NoteEditorToolSet(SearchIndicator searchIndicator = {});
    ~NoteEditorToolSet() override;
    NoteEditorToolSet(const NoteEditorToolSet&) = delete;
    NoteEditorToolSet& operator=(const NoteEditorToolSet&) = delete;

    // What the application hands to every note editor it creates.
    [[nodiscard]] static editor::NoteEditorToolsFactory factory(SearchIndicator searchIndicator = {});

    using SearchTitleFactory = std::function<QWidget*(editor::NoteEditorContentController&,
                                                      std::function<void(bool)>, QWidget*)>;
    // The title bar's search indicator over an editor made with these tools: it follows the
    // selection (the counter shows the match it covers) and puts its buttons' commands on the
    // editor's palette bus. Makes nothing without an indicator.
    [[nodiscard]] static SearchTitleFactory searchTitleFactory(NoteEditorSearchIndicatorNotifier* indicator,
                                                               std::optional<int> maxKeywordWidth);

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
    void wireFind(FindInputs inputs, commands::NoteEditorCommandPaletteDelegate::Operations& operations) override;
    void dispose() override;

    // Null until the editor wired its find panel.
    [[nodiscard]] NoteEditorFindTools* findTools() const { return m_findTools.get(); }

private:
    TemplateSessionManager m_session;
    TemplateInteractionKeyHandler m_keys{m_session};
    std::function<void()> m_sessionChanged;
    QMetaObject::Connection m_sessionConnection;
    SearchIndicator m_searchIndicator;
    std::unique_ptr<NoteEditorFindTools> m_findTools;
};

} // namespace mirt::editor_tools
