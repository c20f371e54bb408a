/*
 * Binds one open note to its code editor: it builds the editing model, command manager, palette,
 * preview sync and view-state persistence, and keeps them in step with the host. The host calls
 * init first and attachEditor second, then passes each change as a pair of snapshots to
 * handleWidgetUpdate. Typed text flows from the model to the note notifier, and a differing text
 * in a snapshot flows back into the model. Restores of the caret and scroll position go through a
 * scheduler that waits for note and layout. Leaving stores text and view state, and dispose cuts
 * the callbacks. Coroutines hold a weak pointer to m_alive and check it after each wait before
 * touching members.
 */
#include "editor/note_editor_content_controller.h"

#include "editor/note_editor_asset_tools.h"

#include "commands/command_shortcut_focus_scope_notifier.h"
#include "core_bridge/core_lib.h"
#include "commands/editor_command_manager.h"
#include "commands/note_editor_command_palette_delegate.h"
#include "commands/editor_js_command_runner.h"
#include "commands/user_script_documents_root.h"
#include "editor/js_text_bridge.h"
#include "editor/code_editor_view_port.h"
#include "editor/editor_leave_persist.h"
#include "editor/editor_state_notifier.h"
#include "editor/last_editor_session_manager.h"
#include "editor/note_editor_content_editing_model.h"
#include "editor/note_editor_font_size_dialog.h"
#include "editor/note_editor_notifier.h"
#include "editor/note_editor_preview_scroll_sync_coordinator.h"
#include "editor/note_editor_providers.h"
#include "editor/note_editor_recent_notes_picker.h"
#include "editor/note_editor_ui_persistence_coordinator.h"
#include "editor/note_editor_ui_restore_scheduler.h"
#include "editor/preview_sync/preview_sync_providers.h"
#include "editor_engine/view/code_editor.h"
#include "notes/opened_note_id_notifier.h"
#include "notes/recent_notes_environment.h"
#include "notes/recent_opened_notes_notifier.h"
#include "notes/recent_opened_notes_repository.h"
#include "platform/clock.h"
#include "platform/frame_scheduler.h"
#include "platform/logging.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "platform/localized_text.h"
#include "ui_kit/app_snack_bar.h"

#include <QPointer>
#include <QWidget>

namespace mirt::editor {

MIRT_LOGGING_CATEGORY(lcEditorContentController, "mirt.editor.content_controller")

namespace {

// Makes a missing id and a blank one the same case, so callers test only for nullopt. For example
// " a1 " gives "a1", while "  " gives nullopt.
std::optional<QString> trimmedOrNone(const std::optional<QString>& id)
{
    if (!id)
        return std::nullopt;
    const QString trimmed = id->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
}

// Starts a background task whose failure is only logged.
void startLogged(QCoro::Task<void> task, const char* what)
{
    // The lambda has no captures and takes everything as parameters: the lambda object dies at the
    // end of this statement, while parameters are kept in the coroutine frame. QCoro tasks start
    // at once, so the work is already under way when it arrives here and the wrapper only waits
    // for its end.
    [](QCoro::Task<void> running, QString label) -> QCoro::Task<void> {
        try {
            co_await std::move(running);
        } catch (...) {
            // Nobody awaits the wrapper, so an exception that left this block would go unnoticed.
            platform::Logging::logFailure(lcEditorContentController(), label,
                                          std::current_exception());
        }
    }(std::move(task), QString::fromLatin1(what));
}

} // namespace

NoteEditorContentController::NoteEditorContentController(QObject* parent) : QObject(parent) {}

// Stores nothing by itself: a host that wants the view state kept calls handleDeactivate or
// handleDispose before destroying the controller.
NoteEditorContentController::~NoteEditorContentController()
{
    dispose();
    *m_alive = false;
}

// The gate for callbacks that arrive late. It is false before init, after dispose, and when the
// host gave no isMounted callback, so a true answer also means that m_ownedInit can be
// dereferenced.
bool NoteEditorContentController::mounted() const
{
    return !m_disposed && m_ownedInit && m_ownedInit->isMounted && m_ownedInit->isMounted();
}

std::optional<QString> NoteEditorContentController::trimmedBoundNoteId() const
{
    return trimmedOrNone(m_boundNoteId);
}

QCoro::Task<bool> NoteEditorContentController::pasteAssets()
{
    // Held by the paste while it runs, even when the editor closes meanwhile.
    const std::shared_ptr<NoteEditorAssetTools> tools = m_assetTools;
    // m_assetTools is filled by attachEditor, and only when the asset slot offers an attach
    // function; otherwise the paste reports that it handled nothing.
    if (!tools)
        co_return false;
    co_return co_await tools->handlePasteFromClipboard();
}

// Only a deletion date blocks inserting. A note with no detail, such as one not stored yet,
// accepts assets.
bool NoteEditorContentController::canInsertAssets() const
{
    if (!mounted())
        return false;
    const auto& detail = m_ownedInit->noteState.state().noteDetail;
    return !detail || !detail->deletedAt.has_value();
}

// First of the two set-up steps, called once. The order inside matters: tools, then the editing
// model that refers to them, then the command manager that refers to both, then the palette and
// preview sync that use the command manager or the model.
void NoteEditorContentController::init(Init init)
{
    Q_ASSERT(!m_ownedInit);
    // Kept on the heap for the controller's life, because the reference below, the later methods
    // and many callbacks read from it after init has returned.
    m_ownedInit = std::make_unique<Init>(std::move(init));
    Init& in = *m_ownedInit;
    m_editorState = in.editorStateProvider;
    m_boundNoteId = in.noteId;
    m_isRoutePage = in.isRoutePage;
    // Becomes null when the container is destroyed, so the callbacks below that look up a provider
    // answer null or none instead of reading from a dead container.
    QPointer<platform::ProviderContainer> guard(&in.container);
    const std::weak_ptr<bool> alive = m_alive;
    NoteEditorNotifier* noteState = &in.noteState;

    // Template system, then the editing model over it.
    Q_ASSERT(in.toolsFactory);
    // Must exist before the editing model, which is given a reference to it.
    m_tools = in.toolsFactory();
    m_editing = std::make_unique<NoteEditorContentEditingModel>(
        NoteEditorContentEditingModel::Services{
            .core = in.core,
            .clock = in.clock,
            .isMounted = [this] { return mounted(); },
            .editorState = [this] { return m_editorState; },
            .viewportSync = [guard]() -> EditorViewportSyncNotifier* {
                return guard ? &guard->read(editorViewportSyncPayloadProvider) : nullptr;
            },
            .focusScope = [guard]() -> commands::CommandShortcutFocusScopeNotifier* {
                return guard ? &guard->read(commands::commandShortcutFocusScopeProvider) : nullptr;
            },
            .onContentChanged = [noteState](const QString& text) { noteState->updateContent(text); },
            .onEmptinessChanged =
                [this] {
                    // mounted() comes first because it also proves that m_ownedInit is set.
                    if (mounted() && m_ownedInit->onRebuild)
                        m_ownedInit->onRebuild();
                },
            .tools = *m_tools,
        },
        in.initialContent);
    m_editing->contentController().setSpanDecorator(m_tools->spanDecorator());

    // Command system.
    QWidget* (*noContext)() = [] { return static_cast<QWidget*>(nullptr); };
    // A host without a context callback gets one that returns null, so the code below can call it
    // without testing the function itself; messages then have no window and are dropped.
    auto context = in.context ? in.context : std::function<QWidget*()>(noContext);
    // Works on the model's own controllers, so palette commands and typing change the same text.
    // Without a core in Init it falls back to the shared core API, whereas user scripts further
    // down are simply left out.
    m_commandManager = std::make_unique<commands::EditorCommandManager>(
        commands::EditorCommandManager::Collaborators{
            .contentController = m_editing->contentController(),
            .contentAdapter = m_editing->contentAdapter(),
            .codeScrollController = m_editing->codeScrollController(),
            .templateManager = m_tools->templateManager(),
            .core = in.core != nullptr ? *in.core : core_bridge::coreApi(),
            .taskManager = m_tools->createTaskManager(m_editing->contentAdapter()),
            .footnoteManager = m_tools->createFootnoteManager(m_editing->contentAdapter()),
            .onRichPaste = [this]() { return pasteAssets(); },
            .onErrorMessage =
                [this, context](const QString& text) {
                    // The host widget is looked up when the message arrives, not when the callback
                    // is made, since the view may have moved to another window or been unmounted
                    // by then.
                    if (QWidget* host = mounted() ? context() : nullptr)
                        ui_kit::AppSnackBar::show(host->window(), text, ui_kit::AppSnackBar::Tint::error);
                },
            .onInfoMessage =
                [this, context](const QString& text) {
                    if (QWidget* host = mounted() ? context() : nullptr)
                        ui_kit::AppSnackBar::show(host->window(), text);
                },
            .clipboard = {},
            .clock = &in.clock,
        });
    // Assigned only now because it calls m_commandManager. dispose clears it again, as the
    // callback holds a bare this.
    m_editing->scheduleToolbarContext = [this](const QList<core_bridge::AstTag>& tags) {
        m_commandManager->scheduleToolbarContextUi(tags);
    };
    // The toolbar context follows the caret's syntax nodes and every change of the session.
    const auto scheduleToolbarContext = [this] {
        // Without an editor state the toolbar is given an empty tag list, which still lets it
        // refresh for a session change.
        m_commandManager->scheduleToolbarContextUi(m_editorState ? m_editorState->state().ancestorTags
                                                                 : QList<core_bridge::AstTag>{});
    };
    m_tools->setSessionChangedListener(scheduleToolbarContext);
    // The listener reports later changes only, so the first toolbar context has to be asked for
    // here.
    scheduleToolbarContext();

    // The recent-notes switcher and the palette delegate.
    m_recentNotes = std::make_unique<NoteEditorRecentNotesPicker>(NoteEditorRecentNotesPicker::Inputs{
        .context = context(),
        .container = &in.container,
        .isMounted = [this] { return mounted(); },
        .currentNoteId = [this] { return m_boundNoteId; },
        .onPicked = [this](QString noteId) { return onRecentNotePicked(std::move(noteId)); },
        .requestEditorFocus = [this] { requestEditorFocus(); },
    });
    // Collects what the palette can do. It is moved into the delegate near the end of init, so
    // every entry, including those from wireUserScripts and wireFind, has to be set before that
    // point.
    commands::NoteEditorCommandPaletteDelegate::Operations operations;
    operations.context = context;
    operations.isMounted = [this] { return mounted(); };
    operations.ancestorTags = [this] {
        return m_editorState ? m_editorState->state().ancestorTags : QList<core_bridge::AstTag>{};
    };
    // Reads the app-wide opened note, not m_boundNoteId; the two can differ, for instance while
    // the host has yet to pass a new id on.
    operations.openedNoteId = [guard]() -> std::optional<QString> {
        return guard ? trimmedOrNone(guard->read(notes::openedNoteIdProvider).state()) : std::nullopt;
    };
    // A save the user asked for that fails says why at once (a full disk, say); autosaves only
    // mark the save button, so a disk that stays full does not raise a message per retry.
    operations.saveNote = [this, noteState, context] {
        // The notifier, the guarded controller and the context function are parameters rather than
        // captures, so they live in the coroutine frame while the save runs. The save itself does
        // not need the controller; only the message at the end does.
        [](NoteEditorNotifier* state, QPointer<NoteEditorContentController> self,
           std::function<QWidget*()> where) -> QCoro::Task<void> {
            try {
                co_await state->saveNow();
            } catch (...) {
                // The exception is logged and not rethrown, so the code below still runs and can
                // show the failure.
                platform::Logging::logFailure(lcEditorContentController(),
                                              QStringLiteral("save the note"),
                                              std::current_exception());
            }
            // Read after the save has ended, whether or not it threw. The notifier's own failure
            // message is preferred, and the raw saveError text is the fallback; without a
            // saveError there is nothing to show.
            const std::optional<QString> failure = state->state().saveError
                                                       ? state->saveFailureMessage().value_or(
                                                             *state->state().saveError)
                                                       : std::optional<QString>();
            // The editor may have closed during the save, in which case self is null or unmounted
            // and the failure is left to the log and the note state.
            QWidget* host = self && self->mounted() ? where() : nullptr;
            if (failure && host)
                ui_kit::AppSnackBar::show(host->window(),
                                          platform::localized("Save failed: ",
                                                              "保存失败: ") +
                                              *failure,
                                          ui_kit::AppSnackBar::Tint::error);
        }(noteState, QPointer<NoteEditorContentController>(this), context);
    };
    operations.openRecentNotes = m_recentNotes->operation();
    operations.showFontSizeDialog = [guard](QWidget* at) {
        if (guard)
            (void)NoteEditorFontSizeDialog::show(at, guard->read(noteEditorFontSizeProvider));
    };
    operations.requestPreviewPanel = in.requestPreviewPanel;
    operations.openPreview = in.openPreview;
    operations.toggleDrawer = in.toggleDrawer;
    // Pictures and files: the dialog and the gallery when the editor tools filled the slot.
    const NoteEditorAssetToolsSlot& assetSlot = in.container.read(noteEditorAssetToolsSlotProvider);
    // An unfilled slot leaves the operation empty rather than wrapping an empty function, so the
    // palette can tell that the feature is absent.
    if (assetSlot.showInsertImageDialog)
        operations.showInsertImageDialog = assetSlot.showInsertImageDialog;
    if (assetSlot.insertImagesFromGallery) {
        // The gallery delivers its markdown later through a callback, and the controller may be
        // gone by then; the QPointer turns that late delivery into a no-op.
        operations.insertImagesFromGallery = [gallery = assetSlot.insertImagesFromGallery,
                                              self = QPointer<NoteEditorContentController>(this)](
                                                 QWidget* at) {
            gallery(at, [self](const QString& markdown) {
                if (self && self->mounted())
                    self->m_commandManager->insertBlock(markdown);
            });
        };
    }
    // The palette's enabling flags read the open note's save and trash state.
    operations.noteStatus = [noteState]() -> std::optional<commands::NoteEditorCommandPaletteDelegate::NoteStatus> {
        // Read on every call, so the flags follow the note as it is saved or trashed. A note
        // without detail counts as not deleted.
        const NoteEditorState& state = noteState->state();
        return commands::NoteEditorCommandPaletteDelegate::NoteStatus{
            .unsaved = state.saveStatus == SaveStatus::unsaved,
            .deleted = state.noteDetail && state.noteDetail->deletedAt.has_value(),
        };
    };
    operations.clock = &in.clock;
    // User script commands: listed by the core for the palette, run against this editor
    // through its text-command bridge.
    m_textBridge = std::make_unique<JsTextBridge>(*m_commandManager);
    // Without a core both user script operations stay empty.
    if (in.core != nullptr)
        wireUserScripts(operations, *in.core, in.container);
    // Find and replace over this editor, and the search indicator's commands.
    m_tools->wireFind(
        NoteEditorTools::FindInputs{
            .adapter = m_editing->contentAdapter(),
            .container = &in.container,
            .context = context,
            .isMounted = [this] { return mounted(); },
            .onRevealCaret = [this] { scrollCursorIntoView(); },
            .onRequestEditorFocus = [this] { requestEditorFocus(); },
            .frames = &in.frames,
        },
        operations);
    // Takes the operations by move, so anything assigned to them after this line would be lost.
    m_paletteDelegate = std::make_unique<commands::NoteEditorCommandPaletteDelegate>(
        *m_commandManager, std::move(operations));
    m_paletteDelegate->init(in.container, in.frames);

    // Preview sync.
    m_previewSync = std::make_unique<NoteEditorPreviewScrollSyncCoordinator>(
        NoteEditorPreviewScrollSyncCoordinator::Services{
            .frames = in.frames,
            .clock = in.clock,
            .isMounted = [this] { return mounted(); },
            .isSyncEnabled = in.isPreviewSyncEnabled ? in.isPreviewSyncEnabled
                                                     : std::function<bool()>([] { return false; }),
            .hasScrollPosition = [this] { return m_editing->scrollOffset().has_value(); },
            .readViewportTopUtf16Offset = [this] { return m_editing->readViewportTopUtf16Offset(); },
            .cancelViewportTopOffsetDebounce = [this] { m_editing->cancelViewportTopOffsetDebounce(); },
            .publishViewportTopOffsetNow = [this] { m_editing->publishViewportTopOffsetNow(); },
            .u16Top = [guard]() -> EditorPreviewSyncU16TopNotifier* {
                return guard ? &guard->read(editorPreviewSyncU16TopProvider) : nullptr;
            },
            .droveEditorAt = [guard]() -> PreviewDroveEditorAtNotifier* {
                return guard ? &guard->read(previewDroveEditorAtProvider) : nullptr;
            },
        });
    // Connected after the coordinator exists, since the callback dereferences it. When the host
    // gave no isPreviewSyncEnabled callback, the coordinator is told that sync is off.
    m_editing->schedulePreviewSync = [this] { m_previewSync->schedulePublishEditorPreviewSyncU16(); };
    (void)alive;
}

// Second set-up step, called once after init when the code editor exists. It adds what needs a
// real view: asset pasting, the view port, persistence and the restore scheduler. Methods that may
// run before it therefore test m_persistence and m_restoreScheduler for null.
void NoteEditorContentController::attachEditor(engine::CodeEditor& editor)
{
    Q_ASSERT(m_ownedInit && !m_persistence);
    Init& in = *m_ownedInit;
    m_editor = &editor;
    // The model is joined to the text field first, because the view port and the restore checks
    // below read scroll positions through the model.
    m_editing->attach(editor.field(), &in.frames);
    QPointer<platform::ProviderContainer> guard(&in.container);

    // Pictures and files pasted or dropped on the editor.
    if (const auto& attach = in.container.read(noteEditorAssetToolsSlotProvider).attach) {
        // The asset tools are shared and a running paste keeps them alive, so their callbacks can
        // outlast this controller and must not hold a bare this.
        const QPointer<NoteEditorContentController> self(this);
        m_assetTools = attach(NoteEditorAssetHost{
            .editor = &editor,
            .canInsert = [self] { return self && self->canInsertAssets(); },
            .isMounted = [self] { return self && self->mounted(); },
            .insertMarkdown =
                [self](const QString& markdown) {
                    if (self && self->mounted())
                        self->m_commandManager->insertBlock(markdown);
                },
        });
    }

    // View-state persistence over the editor and the model's remembered anchor.
    m_viewPort = std::make_unique<CodeEditorViewPort>(
        editor, m_editing->codeScrollController(), [this] { return m_boundNoteId.value_or(QString()); });
    // The remembered top line stays in the editing model; the view port only reads and writes it
    // through these callbacks, so there is one copy to keep right.
    m_viewPort->setAnchorStore({
        .read = [this] {
            return NoteEditorViewPort::TopLineAnchor{m_editing->lastTopLineIndex(),
                                                     m_editing->lastTopLinePixelOffset()};
        },
        .write = [this](NoteEditorViewPort::TopLineAnchor anchor) {
            m_editing->overrideTopLineAnchor(anchor.line.value_or(0), anchor.pixelOffset);
        },
        .writeLastScrollOffset = [this](double pixels) { m_editing->overrideLastScrollOffset(pixels); },
    });
    // Lets the view port know whether the user has acted on this text. handleWidgetUpdate has the
    // model forget that on a switch of notes, so input in the old note does not count for the new
    // one.
    m_viewPort->setUserInputSource([this] { return m_editing->userActedSinceLoad(); });
    m_persistence = std::make_unique<NoteEditorUiPersistenceCoordinator>(
        NoteEditorUiPersistenceCoordinator::Services{
            .view = *m_viewPort,
            .editor = in.noteState,
            .lastSession = in.container.read(lastEditorSessionManagerProvider),
            .repository = notes::RecentOpenedNotesRepository(
                in.container.read(notes::recentNotesEnvironmentProvider)),
            .recentNotes = [guard]() -> notes::RecentOpenedNotesNotifier* {
                return guard ? &guard->read(notes::recentOpenedNotesProvider) : nullptr;
            },
            .openedNoteId = [guard]() -> std::optional<QString> {
                // Throws instead of returning none, so that a lost container is not taken for the
                // valid answer that no note is open.
                if (!guard)
                    throw std::runtime_error("the state container is gone");
                return guard->read(notes::openedNoteIdProvider).state();
            },
            .clock = in.clock,
        },
        m_boundNoteId, in.title.trimmed());
    // Starts from the application state given in Init; later states arrive through
    // handleAppLifecycleState.
    m_persistence->initLifecycleBinding(in.applicationState);
    m_editing->reapplyPendingScrollRestore = [this] {
        if (m_persistence)
            m_persistence->reapplyPendingScrollRestoreIfNeeded();
    };
    // Stores the position once scrolling has come to rest rather than on each scroll step.
    m_editing->onScrollIdle = [this] {
        if (m_persistence)
            m_persistence->persistEditorUiStateForCurrentNote(QStringLiteral("scroll_idle"));
    };

    NoteEditorNotifier* noteState = &in.noteState;
    // Holds a restore back until the note and the layout are ready. The note counts as ready when
    // it is not loading and the notifier's current id is the requested one, so a position is not
    // applied to the text of the previous note.
    m_restoreScheduler = std::make_unique<NoteEditorUiRestoreScheduler>(NoteEditorUiRestoreScheduler::Services{
        .isMounted = [this] { return mounted(); },
        .boundNoteId = [this] { return m_boundNoteId.value_or(QString()); },
        .isNoteStateReady =
            [noteState](const QString& noteId) {
                return !noteState->state().isLoading && noteState->currentNoteId() == noteId;
            },
        .isScrollLayoutReady = [this] { return m_editing->isScrollLayoutReady(); },
        .restore = [this](QString noteId, QString reason) -> QCoro::Task<bool> {
            // Takes the hint out as it reads it, so a saved state from one request is used for a
            // single restore. A later plain restore finds none and passes an empty hint on.
            std::optional<notes::EditorUiState> hint = std::exchange(m_pendingRestoreEditorState, std::nullopt);
            co_return co_await m_persistence->restoreUiState(std::move(hint), std::move(noteId),
                                                             std::move(reason));
        },
    });
    // The scheduler does not poll by itself here: this listener reports layout changes, and
    // handleWidgetUpdate reports a changed note id.
    m_editing->registerScrollReadinessListener([this] {
        if (m_restoreScheduler)
            m_restoreScheduler->notifyReadinessChanged();
    });

    // A new note the user asked for takes the focus, also when the blank note was already shown.
    connect(&in.noteState, &NoteEditorNotifier::newNoteFocusRequested, this, [this] {
        if (mounted())
            m_editing->scheduleNewNoteFocusRequest();
    });

    // First focus or restore.
    if (in.startsBlankNote) {
        m_editing->scheduleNewNoteFocusRequest();
    } else if (!m_isRoutePage) {
        // A note route page gets no automatic restore on opening; it restores only when the host
        // sends a request.
        if (const auto id = trimmedBoundNoteId())
            (void)scheduleRestoreUiState(*id, kReasonOpenNote);
    }
    // Comes after the plain restore above, so when both apply the explicit request is the later
    // one the scheduler sees.
    applyRestoreRequest(in.uiRestoreRequest);
}

// Returns true only if the place was restored and the controller still exists. Blank ids, and
// calls made before attachEditor, give false at once.
QCoro::Task<bool> NoteEditorContentController::scheduleRestoreUiState(QString noteId, QString reason)
{
    if (noteId.trimmed().isEmpty() || !m_restoreScheduler)
        co_return false;
    const std::weak_ptr<bool> alive = m_alive;
    // The field may have been laid out while the readiness look was still running out behind
    // a hidden page: look again, so the place comes back before the user types.
    m_editing->watchScrollReadiness();
    const bool restored = co_await m_restoreScheduler->schedule(noteId.trimmed(), std::move(reason));
    // Only locals are read here, because the controller may have been destroyed during the wait.
    // An expired pointer turns the answer into false, which also tells callers not to rely on
    // members.
    co_return alive.lock() && restored;
}

// Tokens order the requests: with 4 as the last applied token, a request with 4 or lower is
// ignored and one with 5 runs. The token is recorded only after a successful restore, so a request
// that failed can be tried again on a later update.
void NoteEditorContentController::applyRestoreRequest(const std::optional<EditorUiRestoreRequest>& request)
{
    if (!request || request->token <= m_lastAppliedRestoreToken)
        return;
    m_pendingRestoreEditorState = request->editorState;
    (void)runRestoreRequest(*request);
}

// Takes the request by value, since the caller's copy may be gone before the restore finishes.
QCoro::Task<void> NoteEditorContentController::runRestoreRequest(EditorUiRestoreRequest request)
{
    const QString noteId = request.noteId.trimmed();
    if (noteId.isEmpty())
        co_return;
    const std::weak_ptr<bool> alive = m_alive;
    m_pendingRestoreEditorState = request.editorState;
    bool restored = co_await scheduleRestoreUiState(noteId, request.reason);
    if (!alive.lock())
        co_return;
    // A launch restore that lost to a newer request gets one more try.
    if (!restored && request.reason == kReasonAppRestore && mounted()) {
        // During the first try another request with the same or a higher token may have succeeded;
        // trying again would then move the editor back to an older place.
        if (m_lastAppliedRestoreToken >= request.token)
            co_return;
        // The first try may already have used up the hint, so it is put back for the second.
        m_pendingRestoreEditorState = request.editorState;
        restored = co_await scheduleRestoreUiState(noteId, request.reason);
        if (!alive.lock())
            co_return;
    }
    // The token only ever rises here. If request 6 finishes before request 5, the late end of 5
    // leaves 6 in place.
    if (restored && m_lastAppliedRestoreToken < request.token)
        m_lastAppliedRestoreToken = request.token;
    // The note page shows this one note: with a hardware keyboard at hand, typing goes to it
    // rather than to the page's Back button, which the page change handed the keyboard.
    if (m_isRoutePage && mounted() && m_viewPort && !m_viewPort->typesOnSoftKeyboard() &&
        !m_viewPort->hasFocus())
        requestEditorFocus();
}

// Compares the host's snapshots and does only the work the change calls for. The old note's view
// state goes first, then the bound id changes, then the text, and last the restore request, so
// that each step sees the note it belongs to.
void NoteEditorContentController::handleWidgetUpdate(const EditorContentWidgetSnapshot& previous,
                                                     const EditorContentWidgetSnapshot& next)
{
    if (m_disposed)
        return;
    const bool idsDiffer = previous.noteId != next.noteId;
    if (idsDiffer) {
        // Has to run before m_boundNoteId changes and before the text is replaced, while the
        // editor still shows the old note and its scroll position.
        persistUiStateBeforeBoundNoteIdChange(previous);
        // A blank note getting its id on its first save is still the same note.
        if (previous.noteId.has_value()) {
            // Running user scripts compare this count with the one they started on, see
            // scriptTextCommand. Going from no id to a first id leaves it alone, so a script keeps
            // working through the first save of a blank note.
            ++m_noteSwitches;
            m_editing->forgetUserInput();
        }
        m_boundNoteId = next.noteId;
        if (m_restoreScheduler)
            m_restoreScheduler->notifyReadinessChanged();
    }
    const bool sameState = previous.stateGeneration == next.stateGeneration;
    // True when nothing but the restore request can matter. A new request alone is applied without
    // touching text, undo history or focus.
    const bool sameOthers = sameState && previous.startsBlankNote == next.startsBlankNote &&
                            !idsDiffer && previous.editorStateProvider == next.editorStateProvider;
    if (sameOthers && previous.uiRestoreRequest != next.uiRestoreRequest) {
        applyRestoreRequest(next.uiRestoreRequest);
        return;
    }
    if (sameOthers)
        return;

    // Runs before the focus requests and the restore request below, so both act on the new text.
    handleNoteDetailUpdate(previous, next);
    if (!previous.startsBlankNote && next.startsBlankNote)
        m_editing->scheduleNewNoteFocusRequest();
    // A new blank note replaced one the user had typed into: focus again.
    if (previous.startsBlankNote && next.startsBlankNote &&
        (!previous.state.title.isEmpty() || !previous.state.content.isEmpty()) &&
        next.state.title.isEmpty() && next.state.content.isEmpty())
        m_editing->scheduleNewNoteFocusRequest();
    if (previous.editorStateProvider != next.editorStateProvider)
        m_editorState = next.editorStateProvider;
    if (m_persistence)
        m_persistence->setTitleSnapshot(next.state.title.trimmed());
    applyRestoreRequest(next.uiRestoreRequest);
}

void NoteEditorContentController::persistUiStateBeforeBoundNoteIdChange(
    const EditorContentWidgetSnapshot& previous)
{
    // A blank note without an id has nothing to store its view state under, so it is skipped. The
    // title comes from the previous snapshot because the notifier may already hold the new note.
    const auto oldId = trimmedOrNone(previous.noteId);
    if (!oldId || !m_persistence)
        return;
    startLogged(m_persistence->persistUiStateForNote(*oldId, kReasonSwitchNote,
                                                     previous.state.title.trimmed()),
                "store the view state before a note switch");
}

void NoteEditorContentController::handleNoteDetailUpdate(const EditorContentWidgetSnapshot& previous,
                                                         const EditorContentWidgetSnapshot& next)
{
    const bool idsDiffer = previous.noteId != next.noteId;
    // Typing comes back here: the model reports the text to the notifier, whose new state returns
    // as a snapshot. Equal text means such an echo, and reloading it would disturb the caret and
    // undo history for no gain.
    if (m_editing->contentController().text() != next.state.content) {
        m_editing->reloadContent(next.state.content);
        // The text of a note that just finished loading cannot be undone back to the old one.
        if (!idsDiffer && previous.state.isLoading)
            m_editing->resetUndoHistoryBaseline();
    }
    // With the same note, only the id used for persistence is refreshed; the template session,
    // scroll memory and undo history stay as they are.
    if (!idsDiffer) {
        if (m_persistence)
            m_persistence->setNoteIdForPersistence(next.noteId);
        return;
    }
    // Placed after the reload, so undo cannot bring the former note's text into this one. The
    // template session is likewise reset first and then rebuilt from the new text.
    m_editing->resetUndoHistoryBaseline();
    m_tools->resetSession();
    m_tools->refreshSessionFromText(m_editing->contentController().text());
    if (m_persistence) {
        // The remembered offset belongs to the old note and must go before the new id is set, or
        // it could be stored under the new note.
        m_persistence->resetLastScrollOffset();
        m_persistence->setNoteIdForPersistence(next.noteId);
        startLogged(m_persistence->persistLastEditorSession(), "store the last editor session");
    }
    if (!m_isRoutePage) {
        if (const auto id = trimmedOrNone(next.noteId))
            (void)scheduleRestoreUiState(*id, kReasonSwitchNote);
    }
}

void NoteEditorContentController::captureAndScheduleLeavePersist(EditorLeaveIntent intent)
{
    // One leave is stored once. The flag also makes handleDeactivate and handleDispose skip their
    // own store, so the closing view does not write a second time after the snapshot taken here.
    if (m_leavePersistScheduled || !m_ownedInit)
        return;
    m_leavePersistScheduled = true;
    if (intent == EditorLeaveIntent::leaveToList)
        markExplicitExit();
    // Captured before anything else can move or hide the view, because the state built below
    // relies on it.
    m_editing->captureScrollOffsetForPersistence();
    NoteEditorNotifier& noteState = m_ownedInit->noteState;
    if (noteState.state().saveStatus == SaveStatus::unsaved)
        startLogged(noteState.saveNow(), "save before leaving the editor");
    std::optional<QString> noteId = trimmedBoundNoteId();
    if (!noteId) {
        try {
            // Falls back to the app-wide opened note when this editor has no bound id. A failed
            // lookup counts as no note, so that leaving goes on.
            noteId = trimmedOrNone(m_ownedInit->container.read(notes::openedNoteIdProvider).state());
        } catch (...) {
            noteId = std::nullopt;
        }
    }
    if (!m_persistence)
        return;
    // Title, id and view state are fixed now, while the editor still shows them; the stores that
    // follow may run after the view has changed.
    EditorLeaveSnapshot snapshot{intent, noteId, m_persistence->resolveTitleSnapshotForPersistence(),
                                 m_persistence->buildEditorUiState()};
    NoteEditorUiPersistenceCoordinator* persistence = m_persistence.get();
    const std::weak_ptr<bool> alive = m_alive;
    // The store and the flush run on copies; the coordinator may be gone by then.
    (void)EditorLeavePersist::persistAsync(
        [persistence, alive]() -> QCoro::Task<void> {
            if (alive.lock())
                co_await persistence->flushRecentOpenedNotes();
        },
        [persistence, alive](QString id, QString title, notes::EditorUiState state,
                             QString reason) -> QCoro::Task<void> {
            if (alive.lock())
                co_await persistence->persistUiStateForNote(std::move(id), std::move(reason),
                                                            std::move(title), std::move(state));
        },
        m_ownedInit->container.read(lastEditorSessionManagerProvider),
        std::move(snapshot));
}

// Stores the view state, then the last session, then flushes the recent notes. The controller may
// vanish during each wait, so the raw coordinator pointer is used again only after the alive
// check.
QCoro::Task<void> NoteEditorContentController::persistOnLeaveEditor(QString reason)
{
    if (!m_persistence)
        co_return;
    const std::weak_ptr<bool> alive = m_alive;
    NoteEditorUiPersistenceCoordinator* persistence = m_persistence.get();
    co_await persistence->persistUiState(std::move(reason));
    if (!alive.lock())
        co_return;
    // When the user left the editor on purpose, the last session is not written again here; the
    // view state and the flush are still done.
    if (!m_explicitExit)
        co_await persistence->persistLastEditorSession();
    if (!alive.lock())
        co_return;
    co_await persistence->flushRecentOpenedNotes();
}

// For an app exit, where the caller can wait: unlike the other ways out, the unsaved text is
// awaited before the view state is stored.
QCoro::Task<void> NoteEditorContentController::persistOnExitRequested()
{
    if (!m_ownedInit)
        co_return;
    const std::weak_ptr<bool> alive = m_alive;
    m_editing->captureScrollOffsetForPersistence();
    NoteEditorNotifier& noteState = m_ownedInit->noteState;
    if (noteState.state().saveStatus == SaveStatus::unsaved)
        co_await noteState.saveNow();
    if (!alive.lock())
        co_return;
    co_await persistOnLeaveEditor(QStringLiteral("exit_requested"));
}

void NoteEditorContentController::deactivateSaveIfNeeded()
{
    if (!m_ownedInit || m_ownedInit->noteState.state().saveStatus != SaveStatus::unsaved)
        return;
    NoteEditorNotifier* noteState = &m_ownedInit->noteState;
    // After the frame: the holder must not change from inside the view's own teardown.
    QPointer<NoteEditorNotifier> target(noteState);
    // The queued call has the notifier as its context and does not capture the controller, so the
    // save still happens when the controller is destroyed first, and is dropped when the notifier
    // itself is.
    QMetaObject::invokeMethod(
        noteState,
        [target] {
            if (target)
                startLogged(target->saveNow(), "save after the editor was deactivated");
        },
        Qt::QueuedConnection);
}

void NoteEditorContentController::handleDeactivate()
{
    if (m_disposed || !m_ownedInit)
        return;
    // The scroll offset is captured even if a leave store was already scheduled; only the store
    // and the save below are skipped then.
    m_editing->captureScrollOffsetForPersistence();
    if (m_leavePersistScheduled)
        return;
    startLogged(persistOnLeaveEditor(QStringLiteral("deactivate")), "store the view state on deactivate");
    deactivateSaveIfNeeded();
}

// Stores the view state but does not save the text, which is the job of handleDeactivate or of the
// leave call. The store is started before dispose, while the controller still counts as mounted.
void NoteEditorContentController::handleDispose()
{
    if (m_disposed || !m_ownedInit)
        return;
    m_editing->captureScrollOffsetForPersistence();
    if (!m_leavePersistScheduled)
        startLogged(persistOnLeaveEditor(QStringLiteral("dispose")), "store the view state on dispose");
    dispose();
}

// Cuts callbacks without destroying the objects, and a second call does nothing. The null tests
// cover a controller that was never initialised. Both sources of toolbar updates are disconnected
// before the toolbar context is disposed, so none can schedule new work on it.
void NoteEditorContentController::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_restoreScheduler)
        m_restoreScheduler->cancel();
    if (m_paletteDelegate)
        m_paletteDelegate->dispose();
    if (m_editing)
        m_editing->scheduleToolbarContext = nullptr;
    if (m_tools)
        m_tools->setSessionChangedListener({});
    if (m_commandManager)
        m_commandManager->disposeToolbarContextUi();
    if (m_tools)
        m_tools->dispose();
}

QCoro::Task<void> NoteEditorContentController::persistUiState()
{
    if (m_persistence)
        co_await m_persistence->persistUiState(kReasonSwitchNote);
}

// The current note's view state is stored before the switch, as afterwards the editor shows
// another note. Wide windows change the opened note in place; narrower ones open a route, so id
// "abc" leads to "/note/abc". Without a context the width is 0 and the route is used.
QCoro::Task<void> NoteEditorContentController::onRecentNotePicked(QString noteId)
{
    const std::weak_ptr<bool> alive = m_alive;
    co_await persistUiState();
    if (!alive.lock() || !mounted())
        co_return;
    QWidget* context = m_ownedInit->context ? m_ownedInit->context() : nullptr;
    const double width = context != nullptr ? context->window()->width() : 0;
    if (width >= commands::NoteEditorCommandPaletteDelegate::kPreviewPanelMinWidth)
        m_ownedInit->container.read(notes::openedNoteIdProvider).set(noteId);
    else if (m_ownedInit->openNoteRoute)
        m_ownedInit->openNoteRoute(QStringLiteral("/note/") + noteId);
}

void NoteEditorContentController::requestEditorFocus()
{
    if (m_editing)
        m_editing->requestEditorFocus();
}

// Ignored unless mounted, since callers such as the find tools may ask after the editor has
// closed.
void NoteEditorContentController::scrollCursorIntoView(bool toTop)
{
    if (mounted())
        m_commandManager->scrollCursorIntoView(toTop);
}

void NoteEditorContentController::reportPropertiesDrawerOpen(bool open)
{
    if (m_editorState)
        m_editorState->setPropertiesDrawerOpen(open);
}

void NoteEditorContentController::handleAppLifecycleState(Qt::ApplicationState state)
{
    // After dispose the state changes are ignored; before attachEditor there is no coordinator to
    // receive them.
    if (m_persistence && !m_disposed)
        m_persistence->handleAppLifecycleState(state);
}

// Ties a script to the note it started on. If it starts at count 2 and the user opens another
// note, the count becomes 3 and the script's next command throws instead of editing the wrong
// text. Returning to the first note does not help, because switches are counted and ids are not
// compared.
core_bridge::TextCommandCallback NoteEditorContentController::scriptTextCommand()
{
    const QPointer<NoteEditorContentController> self(this);
    const int switches = m_noteSwitches;
    return [self, switches](QString command) -> QCoro::Task<std::optional<QString>> {
        if (!self || !self->mounted() || self->m_noteSwitches != switches || !self->m_textBridge)
            throw std::runtime_error(
                "the note this command started on is no longer open; nothing was changed");
        co_return self->m_textBridge->handle(command);
    };
}

void NoteEditorContentController::wireUserScripts(
    commands::NoteEditorCommandPaletteDelegate::Operations& operations, core_bridge::CoreLibApi& core,
    platform::ProviderContainer& container)
{
    platform::ProviderContainer* scope = &container;
    operations.listUserCommands =
        [&core, scope](QString languageTag) -> QCoro::Task<QList<commands::UserScriptCommand>> {
        const auto& root = scope->read(commands::userScriptDocumentsRootProvider);
        // Without a path callback the core is asked with an empty documents path.
        const QString documentsPath = root.path ? root.path() : QString();
        const QList<core_bridge::CommandOne> listed =
            co_await core.getCommands(documentsPath, languageTag);
        QList<commands::UserScriptCommand> out;
        for (const core_bridge::CommandOne& command : listed)
            out << commands::UserScriptCommand{command.id, command.title,
                                               command.description.value_or(QString()),
                                               command.script};
        co_return out;
    };
    const QPointer<NoteEditorContentController> self(this);
    operations.runUserScript = [self, &core](QWidget* at, QString script) -> QCoro::Task<void> {
        if (!self)
            co_return;
        // Made at the start of each run, so the note switch count belongs to this run and not to
        // the moment the palette was set up.
        const core_bridge::TextCommandCallback textCommand = self->scriptTextCommand();
        std::function<void()> openFind;
        // Find and replace is opened through the palette's own command, the same way as when the
        // user picks it. Without a delegate the callback stays empty. The delegate is tested again
        // inside because the script may call this much later.
        if (self->m_paletteDelegate)
            openFind = [self] {
                if (self && self->m_paletteDelegate)
                    (void)self->m_paletteDelegate->handleRequest(commands::CommandExecuteRequest{
                        .commandId = QStringLiteral("editor.cmd.find_replace")});
            };
        commands::EditorJsCommandRunner runner(commands::EditorJsCommandRunner::Inputs{
            .core = core, .textCommand = textCommand, .onOpenFindReplace = openFind});
        co_await runner.run(QPointer<QWidget>(at), [self] { return self && self->mounted(); },
                            std::move(script));
    };
}

} // namespace mirt::editor
