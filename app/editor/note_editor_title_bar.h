#pragma once

#include "editor/note_editor_state.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;

namespace mirt::platform {
class Clock;
}

namespace mirt::editor {

class NoteEditorHeaderTitle;
class NoteEditorSaveButton;

// The wide editor's title bar, left to right: the title, the save button (or the more-actions
// menu), the properties, preview and command palette buttons, and the home screen's narrow
// window notice when it has one. Every control sends a command id, except the palette button,
// which asks the editor to toggle its palette.
class NoteEditorTitleBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    static constexpr int kNoticeGap = 4;

    struct Actions {
        std::function<void(const QString& commandId)> dispatch;
        std::function<void()> toggleCommandPalette;
    };

    NoteEditorTitleBar(platform::Clock& clock, Actions actions, QWidget* parent = nullptr);

    // Every change of the note, the opened note or the panels.
    void setNoteState(const NoteEditorState& state, const std::optional<QString>& openedNoteId,
                      bool isNew);
    void setPanelsOpen(bool propertiesOpen, bool previewOpen);
    void setNarrowWindowNotice(const QString& notice);
    // The in-note search indicator, shown in the title's place while `setSearchActive(true)`.
    void setSearchTitle(QWidget* widget);
    void setSearchActive(bool active);

    [[nodiscard]] NoteEditorHeaderTitle* title() const { return m_title; }
    [[nodiscard]] NoteEditorSaveButton* saveButton() const { return m_save; }
    [[nodiscard]] QToolButton* propertiesButton() const { return m_properties; }
    [[nodiscard]] QToolButton* previewButton() const { return m_preview; }
    [[nodiscard]] QToolButton* paletteButton() const { return m_palette; }
    [[nodiscard]] QLabel* notice() const { return m_notice; }
    [[nodiscard]] QWidget* searchTitle() const { return m_searchTitle; }
    // Opens the more-actions menu under `anchor` for the current note.
    void openMoreActions(QWidget* anchor);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTexts();
    void applyIcons();

    Actions m_actions;
    NoteEditorHeaderTitle* m_title;
    NoteEditorSaveButton* m_save;
    QToolButton* m_properties;
    QToolButton* m_preview;
    QToolButton* m_palette;
    QLabel* m_notice;
    QWidget* m_gap;
    QWidget* m_searchTitle = nullptr;
    bool m_searchActive = false;
    NoteEditorState m_state;
    std::optional<QString> m_openedNoteId;
    QString m_noticeText;
    // The notice's width when its text was last elided.
    int m_noticeRoom = -1;
    bool m_noticeApplied = false;
    bool m_propertiesOpen = false;
    bool m_previewOpen = false;
};

} // namespace mirt::editor
