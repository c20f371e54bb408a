#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

class QStackedLayout;

namespace mirt::editor {
class EditorStateNotifier;
class NoteEditorContent;
} // namespace mirt::editor
namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

class WideEditorPlaceholder;

// The wide layout's editor area: the note editor for the opened note (a note the list opens is
// loaded into the editor) or for a new blank note, and the stand-in while the editor shows only
// a load failure. Holds the editor view state of this host screen.
class WideNoteEditorHost final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kContentMarginLeft = 12;
    static constexpr int kContentMarginTop = 8;

    explicit WideNoteEditorHost(platform::ProviderContainer& container, QWidget* parent = nullptr);
    ~WideNoteEditorHost() override;

    [[nodiscard]] editor::NoteEditorContent* editorContent() const { return m_content; }
    [[nodiscard]] WideEditorPlaceholder* placeholder() const { return m_placeholder; }
    [[nodiscard]] editor::EditorStateNotifier& editorState() const { return *m_editorState; }

private:
    void onOpenedNoteChanged();
    void onNoteStateChanged();

    platform::ProviderContainer& m_container;
    std::unique_ptr<editor::EditorStateNotifier> m_editorState;
    QStackedLayout* m_stack;
    WideEditorPlaceholder* m_placeholder;
    editor::NoteEditorContent* m_content;
    QWidget* m_contentFrame = nullptr;
    bool m_wasBlank = true;
    bool m_startsBlankNote = false;
};

} // namespace mirt::shell
