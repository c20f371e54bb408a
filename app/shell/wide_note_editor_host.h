#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

namespace mirt::editor {
class EditorStateNotifier;
class NoteEditorContent;
class NoteEditorScreen;
} // namespace mirt::editor
namespace mirt::editor_tools {
class NoteEditorSearchIndicatorNotifier;
}
namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

class WideEditorCommandWiring;

// The wide layout's editor area: the note editor screen joined to the shell (the persisted
// panel layout and its toggle requests, the layout hand-off tick, the editor tools' template
// session and formatting row). Holds the editor view state of this host screen.
class WideNoteEditorHost final : public QWidget {
    Q_OBJECT
public:
    // The widest keyword the title bar's search indicator shows.
    static constexpr int kWideSearchKeywordWidth = 220;

    // `searchIndicator`: the home screen's in-note search the editor's find panel reports to.
    explicit WideNoteEditorHost(platform::ProviderContainer& container,
                                editor_tools::NoteEditorSearchIndicatorNotifier* searchIndicator = nullptr,
                                QWidget* parent = nullptr);
    ~WideNoteEditorHost() override;

    // The home screen's notice while the navigation panel has no room; empty: none.
    void setNarrowWindowNotice(const QString& notice);
    // The note the launch resumes gets the launch's restore: its place and the keyboard.
    void restoreOnLaunch(const QString& noteId);
    // Gives the open note's editor the keyboard and `key`; false when no note is shown.
    bool passKeyToOpenNote(const QKeyEvent& key);

    [[nodiscard]] editor::NoteEditorScreen* screen() const { return m_screen; }
    [[nodiscard]] editor::NoteEditorContent* editorContent() const;
    [[nodiscard]] editor::EditorStateNotifier& editorState() const { return *m_editorState; }
    // The editor's analysis of its current text, for the live preview's staleness check.
    [[nodiscard]] std::function<std::optional<uint64_t>()> latestContentHashSource() const;

private:
    std::unique_ptr<editor::EditorStateNotifier> m_editorState;
    editor::NoteEditorScreen* m_screen = nullptr;
    QPointer<WideEditorCommandWiring> m_commands;
    qint64 m_restoreTokens = 0;
};

} // namespace mirt::shell
