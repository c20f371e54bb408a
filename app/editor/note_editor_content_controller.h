#pragma once

#include "core_bridge/script_command_records.h"
#include "editor/editor_content_widget_snapshot.h"
#include "editor/editor_leave_intent.h"
#include "editor/note_editor_tools.h"
#include "commands/note_editor_command_palette_delegate.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::commands {
class CodeLineEditingControllerAdapter;
class EditorCommandManager;
class NoteEditorCommandPaletteDelegate;
} // namespace mirt::commands
namespace mirt::core_bridge {
class CoreLibApi;
}
namespace mirt::engine {
class CodeEditor;
}
namespace mirt::platform {
class Clock;
class FrameScheduler;
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::editor {

class CodeEditorViewPort;
class EditorStateNotifier;
class JsTextBridge;
class NoteEditorContentEditingModel;
class NoteEditorNotifier;
class NoteEditorPreviewScrollSyncCoordinator;
class NoteEditorRecentNotesPicker;
class NoteEditorUiPersistenceCoordinator;
class NoteEditorUiRestoreScheduler;
class NoteEditorAssetTools;

// The cooperating objects of one open editor, made in a fixed order for one content view and
// kept in step with its inputs: another note (the old note's view state is stored before the
// new text shows), a new note, a restore request, another view-state holder. It stores the
// view state when the editor is left, deactivated, disposed or the window closes, and holds no
// user data of its own.
class NoteEditorContentController final : public QObject {
    Q_OBJECT
public:
    struct Init {
        platform::ProviderContainer& container;
        platform::FrameScheduler& frames;
        platform::Clock& clock;
        NoteEditorNotifier& noteState;
        // Null: no highlighting.
        core_bridge::CoreLibApi* core = nullptr;
        // Required: makes this editor's template session and caret tools.
        NoteEditorToolsFactory toolsFactory;
        std::optional<QString> noteId;
        QString initialContent;
        QString title;
        EditorStateNotifier* editorStateProvider = nullptr;
        bool startsBlankNote = false;
        bool isRoutePage = false;
        std::optional<EditorUiRestoreRequest> uiRestoreRequest;
        std::function<QWidget*()> context;
        std::function<bool()> isMounted;
        std::function<void()> onRebuild;
        // Whether the editor and the preview keep their scroll positions in step now.
        std::function<bool()> isPreviewSyncEnabled;
        // Wide windows: opens or closes the preview panel for that window width.
        std::function<void(double)> requestPreviewPanel;
        // Narrow windows: the preview route for the note.
        std::function<void()> openPreview;
        // Narrow windows: goes to a route ("/note/" and an id).
        std::function<void(const QString&)> openNoteRoute;
        // Narrow note page: opens or closes its properties drawer. Empty: no drawer.
        std::function<void()> toggleDrawer;
        Qt::ApplicationState applicationState = Qt::ApplicationActive;
    };

    static inline const QString kReasonSwitchNote = QStringLiteral("switch_note");
    static inline const QString kReasonOpenNote = QStringLiteral("open_note");
    static inline const QString kReasonAppRestore = QStringLiteral("app_restore");
    static inline const QString kReasonLayoutHandoff = QStringLiteral("layout_handoff");

    explicit NoteEditorContentController(QObject* parent = nullptr);
    ~NoteEditorContentController() override;

    // Creates the text machinery and the command objects.
    void init(Init init);
    // The view built its code editor over the pieces: the view-state persistence, the restore
    // scheduler and the first focus or restore follow.
    void attachEditor(engine::CodeEditor& editor);

    void handleWidgetUpdate(const EditorContentWidgetSnapshot& previous,
                            const EditorContentWidgetSnapshot& next);
    void captureAndScheduleLeavePersist(EditorLeaveIntent intent);
    void markExplicitExit() { m_explicitExit = true; }
    QCoro::Task<void> persistOnExitRequested();
    void handleDeactivate();
    void handleDispose();
    QCoro::Task<bool> scheduleRestoreUiState(QString noteId, QString reason);
    QCoro::Task<void> persistUiState();
    void requestEditorFocus();
    void scrollCursorIntoView(bool toTop = false);
    void reportPropertiesDrawerOpen(bool open);
    void handleAppLifecycleState(Qt::ApplicationState state);

    [[nodiscard]] NoteEditorContentEditingModel& editing() const { return *m_editing; }
    [[nodiscard]] commands::EditorCommandManager& commandManager() const { return *m_commandManager; }
    [[nodiscard]] commands::NoteEditorCommandPaletteDelegate& commandPaletteDelegate() const
    {
        return *m_paletteDelegate;
    }
    [[nodiscard]] NoteEditorTools& tools() const { return *m_tools; }
    [[nodiscard]] NoteEditorPreviewScrollSyncCoordinator& previewScrollSync() const
    {
        return *m_previewSync;
    }
    [[nodiscard]] NoteEditorUiPersistenceCoordinator* persistence() const
    {
        return m_persistence.get();
    }
    [[nodiscard]] const std::optional<QString>& boundNoteId() const { return m_boundNoteId; }
    // The text-command handler of one script run starting now: it refuses every command once
    // another note is open here or the editor is gone, so nothing is written elsewhere.
    [[nodiscard]] core_bridge::TextCommandCallback scriptTextCommand();
    [[nodiscard]] qint64 lastAppliedRestoreToken() const { return m_lastAppliedRestoreToken; }
    [[nodiscard]] bool isLeavePersistScheduled() const { return m_leavePersistScheduled; }
    [[nodiscard]] bool isDisposed() const { return m_disposed; }
    // Whether a note may take pictures and files now (not in the trash).
    [[nodiscard]] bool canInsertAssets() const;
    // Pictures or files from the clipboard; true when something was taken (false: paste text).
    QCoro::Task<bool> pasteAssets();

private:
    [[nodiscard]] bool mounted() const;
    [[nodiscard]] std::optional<QString> trimmedBoundNoteId() const;
    void applyRestoreRequest(const std::optional<EditorUiRestoreRequest>& request);
    QCoro::Task<void> runRestoreRequest(EditorUiRestoreRequest request);
    void persistUiStateBeforeBoundNoteIdChange(const EditorContentWidgetSnapshot& previous);
    void wireUserScripts(commands::NoteEditorCommandPaletteDelegate::Operations& operations,
                         core_bridge::CoreLibApi& core, platform::ProviderContainer& container);
    void handleNoteDetailUpdate(const EditorContentWidgetSnapshot& previous,
                                const EditorContentWidgetSnapshot& next);
    QCoro::Task<void> persistOnLeaveEditor(QString reason);
    void deactivateSaveIfNeeded();
    QCoro::Task<void> onRecentNotePicked(QString noteId);
    void dispose();

    std::unique_ptr<Init> m_ownedInit;
    std::unique_ptr<NoteEditorTools> m_tools;
    std::unique_ptr<NoteEditorContentEditingModel> m_editing;
    std::unique_ptr<commands::EditorCommandManager> m_commandManager;
    std::unique_ptr<NoteEditorRecentNotesPicker> m_recentNotes;
    std::shared_ptr<NoteEditorAssetTools> m_assetTools;
    std::unique_ptr<commands::NoteEditorCommandPaletteDelegate> m_paletteDelegate;
    std::unique_ptr<NoteEditorPreviewScrollSyncCoordinator> m_previewSync;
    std::unique_ptr<CodeEditorViewPort> m_viewPort;
    std::unique_ptr<NoteEditorUiPersistenceCoordinator> m_persistence;
    std::unique_ptr<NoteEditorUiRestoreScheduler> m_restoreScheduler;
    QPointer<engine::CodeEditor> m_editor;
    EditorStateNotifier* m_editorState = nullptr;
    std::optional<QString> m_boundNoteId;
    // Counts switches to another note, which end the text commands of running scripts.
    int m_noteSwitches = 0;
    std::unique_ptr<JsTextBridge> m_textBridge;
    std::optional<notes::EditorUiState> m_pendingRestoreEditorState;
    std::optional<EditorUiRestoreRequest> m_restoreBeforeAttach;
    qint64 m_lastAppliedRestoreToken = -1;
    bool m_isRoutePage = false;
    bool m_explicitExit = false;
    bool m_leavePersistScheduled = false;
    bool m_disposed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor
