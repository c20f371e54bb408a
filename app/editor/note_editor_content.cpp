/*
 * Assembles the page of one open note, with the formatting row, the body, the touch accessory and
 * the floating preview button, and ties it to the content controller that does the editing and
 * saving work. New inputs pass through pushUpdate(), which gives the controller a snapshot from
 * before and one from after. Outline jumps and preview requests arrive as notifier signals and
 * become caret and scroll commands. applyLayout() decides which parts show. On closing,
 * deactivation comes before disposal, and the accessory and the body go before the controllers
 * they use.
 */
#include "editor/note_editor_content.h"

#include "commands/editor_command_manager.h"
#include "commands/note_editor_command_palette_delegate.h"
#include "editor/editor_state_notifier.h"
#include "editor/note_editor_body_code_editor.h"
#include "editor/note_editor_content_controller.h"
#include "editor/note_editor_content_editing_model.h"
#include "editor/vesko_code_editing_controller.h"
#include "editor/note_editor_notifier.h"
#include "editor/note_editor_preview_scroll_sync_coordinator.h"
#include "editor/note_editor_providers.h"
#include "editor/preview_sync/preview_sync_providers.h"
#include "editor_engine/view/code_editor.h"
#include "platform/clock.h"
#include "platform/frame_scheduler.h"
#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "ui_kit/app_theme_notifier.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

namespace mirt::editor {

namespace {

// The round floating button with an eye that opens the preview in narrow windows.
class NoteEditorPreviewFab final : public QToolButton {
public:
    explicit NoteEditorPreviewFab(QWidget* parent) : QToolButton(parent)
    {
        setObjectName(QStringLiteral("NoteEditorPreviewFab"));
        setCursor(Qt::PointingHandCursor);
        setFixedSize(NoteEditorContent::kPreviewButtonSize, NoteEditorContent::kPreviewButtonSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Elevation 2, 4 while pressed.
        const double lift = isDown() ? 4 : 2;
        // At lift 2 the disc is inset by 2 on the left and right, 1 at the top and 3 at the
        // bottom. It loses 4 both ways and stays a circle, and the space below holds the shadow
        // drawn 1 lower. Pressed, the lift of 4 makes the disc smaller and the shadow offset 2.
        const QRectF disc = QRectF(rect()).adjusted(lift, lift / 2, -lift, -lift * 1.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawEllipse(disc.translated(0, lift / 2));
        painter.setBrush(theme.scheme.primaryContainer);
        painter.drawEllipse(disc);
        const QColor ink = theme.scheme.onPrimaryContainer;
        const QPointF c = disc.center();
        QPainterPath eye;
        // Two quadratic curves form the outline. A curve reaches half the height of its control
        // point, so the 9 above and below give an eye 20 wide and 9 high.
        eye.moveTo(c.x() - 10, c.y());
        eye.quadTo(c.x(), c.y() - 9, c.x() + 10, c.y());
        eye.quadTo(c.x(), c.y() + 9, c.x() - 10, c.y());
        painter.setPen(QPen(ink, 1.8));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(eye);
        painter.setBrush(ink);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(c, 3.2, 3.2);
    }
};

} // namespace

// The guard watches the container, which can be destroyed before this view; the destructor asks it
// before it calls into the controller's shutdown.
NoteEditorContent::NoteEditorContent(Services services, Inputs inputs, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_containerGuard(&m_services.container),
      m_inputs(std::move(inputs)),
      m_frames(new platform::FrameScheduler(this, this)),
      m_controller(std::make_unique<NoteEditorContentController>())
{
    setObjectName(QStringLiteral("NoteEditorContent"));
    Q_ASSERT(m_inputs.editorStateProvider != nullptr);
    // The first pushUpdate() compares against this state, and the controller starts from the same
    // content and title.
    m_lastNoteState = m_services.noteState.state();

    // 1. Life cycle, 2. the controller, 3. the exit hook.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &NoteEditorContent::onApplicationStateChanged);
    // Callbacks that may run after this view is gone hold this weak pointer. They have to test it
    // before they read a member: in isMounted below, m_mounted is read after lock() has succeeded.
    const std::weak_ptr<bool> alive = m_alive;
    m_controller->init({
        .container = m_services.container,
        .frames = *m_frames,
        .clock = m_services.clock,
        .noteState = m_services.noteState,
        .core = m_services.core,
        .toolsFactory = m_services.toolsFactory,
        .noteId = m_inputs.noteId,
        .initialContent = m_lastNoteState.content,
        .title = m_lastNoteState.title,
        .editorStateProvider = m_inputs.editorStateProvider,
        .startsBlankNote = m_inputs.startsBlankNote,
        .isRoutePage = m_inputs.isRoutePage,
        .uiRestoreRequest = m_inputs.uiRestoreRequest,
        .context = [this] { return static_cast<QWidget*>(this); },
        .isMounted = [this, alive] { return alive.lock() && m_mounted; },
        .onRebuild = [this] { applyLayout(); },
        .isPreviewSyncEnabled = m_services.isPreviewSyncEnabled,
        .requestPreviewPanel = m_services.requestPreviewPanel,
        .openPreview = m_services.openPreview,
        .openNoteRoute = m_services.openNoteRoute,
        .toggleDrawer = m_services.toggleDrawer,
        .applicationState = QGuiApplication::applicationState(),
    });
    NoteEditorContentController* ctrl = m_controller.get();
    m_exitRegistration = DesktopEditorExitPersistence::registerHook(
        [ctrl, alive]() -> QCoro::Task<void> {
            if (alive.lock())
                co_await ctrl->persistOnExitRequested();
        });

    // Layout: the formatting row's place above the body, the preview button over it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_desktopToolbarSlot = new QWidget(this);
    m_desktopToolbarSlot->setObjectName(QStringLiteral("NoteEditorDesktopToolbarSlot"));
    column->addWidget(m_desktopToolbarSlot);
    if (m_services.buildDesktopToolbar) {
        auto* slotColumn = new QVBoxLayout(m_desktopToolbarSlot);
        slotColumn->setContentsMargins(0, 0, 0, 0);
        commands::NoteEditorCommandPaletteDelegate* delegate = &m_controller->commandPaletteDelegate();
        m_desktopToolbar = m_services.buildDesktopToolbar(
            m_controller->commandManager(),
            [delegate](const QString& id) { delegate->dispatchCommand(id); }, m_desktopToolbarSlot);
        // Pressing the row keeps the editor's focus and selection.
        m_desktopToolbar->setFocusPolicy(Qt::NoFocus);
        slotColumn->addWidget(m_desktopToolbar);
    } else {
        // The slot stays in the column at zero height, so applyLayout() can show or hide it
        // without asking whether a toolbar was built.
        m_desktopToolbarSlot->setFixedHeight(0);
    }
    NoteEditorContentEditingModel& editing = m_controller->editing();
    m_body = new NoteEditorBodyCodeEditor(
        {
            .controller = editing.contentController(),
            .scrollController = editing.codeScrollController(),
            .contentAdapter = editing.contentAdapter(),
            .templateKeyHandler = m_controller->tools(),
            .commandManager = m_controller->commandManager(),
            .fontSize = m_services.container.read(noteEditorFontSizeProvider),
            .noteState = m_services.noteState,
            .pasteAssets = [ctrl] { return ctrl->pasteAssets(); },
            .onLineNumberNotifier =
                [ctrl](engine::CodeIndicatorNotifier* notifier) {
                    ctrl->editing().setIndicatorValueNotifier(notifier);
                },
            .theme = {},
        },
        this);
    // Stretch 1 gives the body the height that the row above and the accessory below leave over.
    column->addWidget(m_body, 1);
    if (m_services.buildTouchAccessory) {
        m_touchAccessory = m_services.buildTouchAccessory(*this, this);
        if (m_touchAccessory != nullptr) {
            m_touchAccessory->setFocusPolicy(Qt::NoFocus);
            column->addWidget(m_touchAccessory);
        }
    }
    // Not added to the column: the button floats over the body, and applyLayout() places it by
    // hand.
    m_previewButton = new NoteEditorPreviewFab(this);
    platform::followLanguage(m_previewButton, [button = m_previewButton] {
        button->setToolTip(platform::localized("Preview", "预览"));
    });
    // Goes through the command dispatcher by id, the same path the formatting row uses, instead of
    // calling the preview service directly.
    connect(m_previewButton, &QAbstractButton::clicked, this, [this] {
        m_controller->commandPaletteDelegate().dispatchCommand(
            QStringLiteral("editor.cmd.open_preview"));
    });
    // Needs the body's editor, so it has to follow the creation of m_body.
    m_controller->attachEditor(*m_body->editor());

    bindEditorState(m_inputs.editorStateProvider);
    connect(&m_services.container.read(previewToEditorScrollNotifierProvider),
            &platform::NotifierBase::changed, this, &NoteEditorContent::onPreviewRequest);
    connect(&m_services.container.read(previewPanelOpenedTickProvider),
            &platform::NotifierBase::changed, this, &NoteEditorContent::onPreviewPanelOpened);
    applyLayout();
}

// The order matters: save through deactivate() while the view still counts as mounted, mark it
// unmounted, release the exit hook, dispose the controller, then delete the widgets and last the
// controller. When the container has already gone, both deactivation and disposal are skipped.
NoteEditorContent::~NoteEditorContent()
{
    const bool holdersAlive = !m_containerGuard.isNull();
    // Without a deactivation of its own, closing a view would not save its unsaved note.
    if (!m_deactivated && holdersAlive)
        deactivate();
    m_mounted = false;
    // A hook a newer view registered stays in the slot.
    m_exitRegistration = {};
    if (holdersAlive)
        m_controller->handleDispose();
    // Qt would cut this connection later, in the base destructor. By then m_controller is empty,
    // and a state change arriving in between would call through null.
    disconnect(qGuiApp, nullptr, this, nullptr);
    // The accessory and the body's editor go before the controllers they work on.
    delete m_touchAccessory;
    m_touchAccessory = nullptr;
    delete m_body;
    // Null makes applyLayout() return early and isEditorBuilt() answer false, should the
    // controller call back while it is being destroyed.
    m_body = nullptr;
    m_controller.reset();
    *m_alive = false;
}

void NoteEditorContent::setInputs(Inputs inputs)
{
    pushUpdate(std::move(inputs));
}

void NoteEditorContent::pushUpdate(Inputs next)
{
    // Taken before m_inputs and m_lastNoteState are overwritten below, since it has to carry the
    // old values.
    const EditorContentWidgetSnapshot previous{m_lastNoteState, m_lastGeneration,
                                               m_inputs.noteId, m_inputs.startsBlankNote,
                                               m_inputs.editorStateProvider,
                                               m_inputs.uiRestoreRequest};
    const NoteEditorState& state = m_services.noteState.state();
    // The note state counts as another object whenever anything the editor shows of it moved.
    const auto detailKey = [](const NoteEditorState& s) {
        // A missing detail maps to an empty id and no deletion time, so the arrival of a detail
        // with a history id counts as a change, and so does moving the note to the trash.
        return s.noteDetail ? std::pair(s.noteDetail->historyId, s.noteDetail->deletedAt)
                            : std::pair(QString(), std::optional<QString>());
    };
    // The generation stands in for object identity. If just the save status moved, generation 4
    // becomes 5 and the snapshots differ; if just the inputs changed, both carry 4.
    if (state.content != m_lastNoteState.content || state.title != m_lastNoteState.title ||
        state.saveStatus != m_lastNoteState.saveStatus ||
        state.isLoading != m_lastNoteState.isLoading ||
        detailKey(state) != detailKey(m_lastNoteState))
        ++m_stateGeneration;
    const EditorContentWidgetSnapshot current{state, m_stateGeneration, next.noteId,
                                              next.startsBlankNote, next.editorStateProvider,
                                              next.uiRestoreRequest};
    // Stored before the controller is told, so whatever it calls back, such as applyLayout()
    // through onRebuild, already sees the new inputs and state.
    m_inputs = std::move(next);
    m_lastNoteState = state;
    m_lastGeneration = m_stateGeneration;
    if (m_inputs.editorStateProvider != m_boundEditorState)
        bindEditorState(m_inputs.editorStateProvider);
    m_controller->handleWidgetUpdate(previous, current);
    applyLayout();
}

// Takes effect once. The flag is set before the call, so a nested call returns at once, and the
// destructor does not repeat a deactivation the owner has already made.
void NoteEditorContent::deactivate()
{
    if (m_deactivated)
        return;
    m_deactivated = true;
    m_controller->handleDeactivate();
}

void NoteEditorContent::captureAndScheduleLeavePersist(EditorLeaveIntent intent)
{
    m_controller->captureAndScheduleLeavePersist(intent);
}

QCoro::Task<bool> NoteEditorContent::scheduleRestoreUiState(QString noteId)
{
    return m_controller->scheduleRestoreUiState(std::move(noteId),
                                                NoteEditorContentController::kReasonLayoutHandoff);
}

void NoteEditorContent::requestEditorFocus()
{
    m_controller->requestEditorFocus();
}

// The controller hears of the closed drawer after kDrawerCloseDelay, not at once. Each call starts
// a timer of its own, so two calls within the delay report and count two closes.
void NoteEditorContent::requestPropertiesDrawerClose()
{
    const std::weak_ptr<bool> alive = m_alive;
    // Held as a member of the clock's handle list: a destroyed view cancels nothing but finds
    // itself gone.
    auto timer = std::make_shared<std::unique_ptr<platform::SingleShotTimer>>();
    *timer = m_services.clock.startSingleShot(kDrawerCloseDelay, [this, alive, timer] {
        if (alive.lock() && m_mounted) {
            ++m_drawerCloses;
            m_controller->reportPropertiesDrawerOpen(false);
        }
        // The callback holds the pointer that owns its timer, which keeps the timer alive until it
        // fires; this ends that loop of ownership.
        timer->reset();
    });
}

// Drops the old connection first, so a replaced holder can no longer move the caret. On the first
// call the connection is empty and disconnecting does nothing. A null holder leaves the view
// unbound.
void NoteEditorContent::bindEditorState(EditorStateNotifier* holder)
{
    disconnect(m_editorStateConnection);
    m_boundEditorState = holder;
    if (holder != nullptr)
        m_editorStateConnection = connect(holder, &platform::NotifierBase::changed, this,
                                          &NoteEditorContent::onEditorStateChanged);
}

void NoteEditorContent::onEditorStateChanged()
{
    if (!m_boundEditorState || !m_mounted)
        return;
    const EditorStateData& data = m_boundEditorState->state();
    // The holder signals other changes too; without this flag they must not move the caret or the
    // viewport.
    if (!data.dispatchScrollIntoView)
        return;
    // An outline jump: the caret to the heading, its line to the top, even when the caret
    // was there already.
    if (data.cursorOffset)
        m_controller->editing().contentAdapter().setSelection(
            engine::TextSelection::collapsed(*data.cursorOffset));
    // Has to come after the selection is set, because it scrolls to wherever the caret is. Without
    // an offset in the state, that is the caret's present place.
    m_controller->scrollCursorIntoView(true);
}

// Follows a scroll request from the preview while sync is on; a missing isPreviewSyncEnabled
// counts as off. An edge takes precedence over an offset, and a request with neither does nothing.
void NoteEditorContent::onPreviewRequest()
{
    const auto& request =
        m_services.container.read(previewToEditorScrollNotifierProvider).state();
    if (!request || !m_mounted || !m_services.isPreviewSyncEnabled ||
        !m_services.isPreviewSyncEnabled())
        return;
    commands::EditorCommandManager& manager = m_controller->commandManager();
    if (request->edge) {
        if (*request->edge == PreviewSyncEdge::top)
            manager.scrollViewportToTop();
        else
            manager.scrollViewportToBottom();
        // Done for the edge jumps alone; an offset request scrolls without this flush.
        m_controller->previewScrollSync().flushEditorPreviewSyncAfterPreviewNavigation();
    } else if (request->utf16Offset) {
        manager.scrollViewportToLinearOffsetTop(*request->utf16Offset);
    }
}

// Asks about the text as it stands now, not as it was when last analysed. Without a highlighter
// there is no hash.
std::optional<uint64_t> NoteEditorContent::analysedContentHash() const
{
    VeskoCodeEditingController& text = m_controller->editing().contentController();
    MarkdownHighlight* highlight = text.markdownHighlight();
    return highlight != nullptr ? highlight->contentHashOf(text.text()) : std::nullopt;
}

void NoteEditorContent::onPreviewPanelOpened()
{
    if (m_mounted && m_services.isPreviewSyncEnabled && m_services.isPreviewSyncEnabled())
        m_controller->previewScrollSync().flushEditorPreviewSyncAfterPreviewNavigation();
}

void NoteEditorContent::onApplicationStateChanged(Qt::ApplicationState state)
{
    m_controller->handleAppLifecycleState(state);
}

bool NoteEditorContent::isEditorBuilt() const
{
    // isHidden() reflects the explicit setHidden() in applyLayout(), so the answer does not depend
    // on whether the window itself is on screen yet.
    return m_body != nullptr && !m_body->isHidden();
}

bool NoteEditorContent::isPreviewButtonShown() const
{
    return m_previewButton != nullptr && !m_previewButton->isHidden();
}

void NoteEditorContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    applyLayout();
}

void NoteEditorContent::toggleCommandPalette()
{
    if (m_services.onToggleCommandPalette)
        m_services.onToggleCommandPalette();
}

QCoro::Task<void> NoteEditorContent::prepareCommandPaletteBeforeOpen()
{
    co_return;
}

void NoteEditorContent::applyLayout()
{
    // The body is null during teardown, when a rebuild callback can still land here.
    if (m_body == nullptr)
        return;
    const QWidget* win = window();
    // The window's width decides, not the editor's own: an editor 500 wide beside other panels in
    // a window of 1400 is measured as 1400. The own width counts when this widget is the window.
    const int windowWidth = win != nullptr && win != this ? win->width() : width();
    const bool wide = windowWidth >= kWideMinWidth;
    // The desktop formatting row belongs to the wide editor with a palette.
    m_desktopToolbarSlot->setVisible(wide && m_inputs.hasCommandPalette);
    // The touch accessory stands in for it everywhere else.
    if (m_touchAccessory != nullptr)
        m_touchAccessory->setVisible(!(wide && m_inputs.hasCommandPalette));
    // No room, no editor.
    m_body->setHidden(width() <= 0 || height() <= 0);
    const bool hasNote = m_services.noteState.state().noteDetail.has_value();
    // Needs both a narrow window and a loaded note, so an editor without a note detail shows no
    // preview button.
    m_previewButton->setVisible(!wide && hasNote);
    // Counted from the bottom right corner, so it must be worked out again on each resize; raise()
    // then keeps the button above the body it overlaps.
    m_previewButton->move(width() - kPreviewButtonMargin - m_previewButton->width(),
                          height() - kPreviewButtonMargin - m_previewButton->height());
    m_previewButton->raise();
}

} // namespace mirt::editor
