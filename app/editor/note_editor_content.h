#pragma once

#include "editor/desktop_editor_exit_persistence.h"
#include "editor/editor_leave_intent.h"
#include "editor/editor_ui_restore_request.h"
#include "editor/note_editor_state.h"
#include "editor/note_editor_tools.h"

#include "platform/provider_container.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QAbstractButton;

namespace mirt::commands {
class EditorCommandManager;
}
namespace mirt::core_bridge {
class CoreLibApi;
}
namespace mirt::platform {
class Clock;
class FrameScheduler;
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::editor {

class EditorStateNotifier;
class NoteEditorBodyCodeEditor;
class NoteEditorContentController;
class NoteEditorNotifier;

// The editing area of the open note: the code editor, the formatting row's place in wide
// windows, and the floating preview button in narrow ones. Its host keeps one instance and
// moves it rather than rebuilding it; `deactivate` is the host's call when it takes the view
// out of its place. Destroying a view that was never deactivated deactivates it first, so an
// unsaved note is still saved.
class NoteEditorContent final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideMinWidth = 600;
    static constexpr std::chrono::milliseconds kDrawerCloseDelay{150};
    static constexpr int kPreviewButtonMargin = 24;
    static constexpr int kPreviewButtonSize = 48;

    // Given by the host on every change.
    struct Inputs {
        std::optional<QString> noteId;
        bool startsBlankNote = false;
        bool isRoutePage = false;
        // Required; the host screen's editor view state.
        EditorStateNotifier* editorStateProvider = nullptr;
        std::optional<EditorUiRestoreRequest> uiRestoreRequest;
        // The wide-layout editor has a command palette (and so the desktop formatting row).
        bool hasCommandPalette = false;
    };

    struct Services {
        platform::ProviderContainer& container;
        platform::Clock& clock;
        NoteEditorNotifier& noteState;
        // Null: no highlighting (tests without a core).
        core_bridge::CoreLibApi* core = nullptr;
        // Required: the template session and caret tools of each editor (the editor tools').
        NoteEditorToolsFactory toolsFactory;
        std::function<bool()> isPreviewSyncEnabled;
        std::function<void(double)> requestPreviewPanel;
        std::function<void()> openPreview;
        std::function<void(const QString&)> openNoteRoute;
        // Wide windows: the formatting row above the body (the editor tools'), given the
        // editor's command manager and the command dispatch. Empty: no row.
        std::function<QWidget*(commands::EditorCommandManager& manager,
                               std::function<void(const QString&)> dispatch, QWidget* parent)>
            buildDesktopToolbar;
        // Touch screens: the keyboard accessory under the body, given this view (the editor
        // tools'). It shows unless the desktop formatting row does. Empty: none.
        std::function<QWidget*(NoteEditorContent&, QWidget*)> buildTouchAccessory;
        // The editor screen's palette toggle.
        std::function<void()> onToggleCommandPalette;
        // The narrow note page's properties drawer toggle; empty: none.
        std::function<void()> toggleDrawer;
    };

    NoteEditorContent(Services services, Inputs inputs, QWidget* parent = nullptr);
    ~NoteEditorContent() override;

    // The host rebuilt with new inputs; hosts call it on every change of the note state too.
    void setInputs(Inputs inputs);
    [[nodiscard]] const Inputs& inputs() const { return m_inputs; }
    // The host takes the view out of its place; persistence runs with "deactivate".
    void deactivate();

    void captureAndScheduleLeavePersist(EditorLeaveIntent intent);
    QCoro::Task<bool> scheduleRestoreUiState(QString noteId);
    void requestEditorFocus();
    // The palette toggle of the editor screen's title bar and tools.
    void toggleCommandPalette();
    // Runs before the palette opens (the palette takes the editor's selection then).
    QCoro::Task<void> prepareCommandPaletteBeforeOpen();

    // The narrow properties drawer asked to close; it closes 150 ms later unless the view is
    // gone. Counts the closes, for hosts and tests.
    void requestPropertiesDrawerClose();
    [[nodiscard]] int propertiesDrawerCloseCount() const { return m_drawerCloses; }

    [[nodiscard]] NoteEditorContentController& controller() const { return *m_controller; }
    // The content hash of the highlighter's analysis of the current text; none before the
    // current text was analysed.
    [[nodiscard]] std::optional<uint64_t> analysedContentHash() const;
    [[nodiscard]] NoteEditorBodyCodeEditor* body() const { return m_body; }
    [[nodiscard]] platform::FrameScheduler& frames() const { return *m_frames; }
    [[nodiscard]] QWidget* desktopToolbarSlot() const { return m_desktopToolbarSlot; }
    // The formatting row in the slot; null without one.
    [[nodiscard]] QWidget* desktopToolbar() const { return m_desktopToolbar; }
    // The touch keyboard accessory under the body; null without one.
    [[nodiscard]] QWidget* touchAccessory() const { return m_touchAccessory; }
    [[nodiscard]] QAbstractButton* previewButton() const { return m_previewButton; }
    [[nodiscard]] bool isPreviewButtonShown() const;
    [[nodiscard]] bool isEditorBuilt() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void onEditorStateChanged();
    void onPreviewRequest();
    void onPreviewPanelOpened();
    void applyLayout();
    void pushUpdate(Inputs next);
    void bindEditorState(EditorStateNotifier* holder);
    void onApplicationStateChanged(Qt::ApplicationState state);

    Services m_services;
    // The holders the editor saves through live in the container; once it is gone nothing is
    // persisted.
    QPointer<platform::ProviderContainer> m_containerGuard;
    Inputs m_inputs;
    quint64 m_stateGeneration = 0;
    quint64 m_lastGeneration = 0;
    platform::FrameScheduler* m_frames;
    std::unique_ptr<NoteEditorContentController> m_controller;
    NoteEditorBodyCodeEditor* m_body = nullptr;
    QWidget* m_desktopToolbarSlot = nullptr;
    QWidget* m_desktopToolbar = nullptr;
    QWidget* m_touchAccessory = nullptr;
    QAbstractButton* m_previewButton = nullptr;
    QPointer<EditorStateNotifier> m_boundEditorState;
    QMetaObject::Connection m_editorStateConnection;
    DesktopEditorExitPersistence::Registration m_exitRegistration;
    NoteEditorState m_lastNoteState;
    int m_drawerCloses = 0;
    bool m_deactivated = false;
    bool m_mounted = true;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor
