/*
 * Hosts the note editor under its title bar and shows one of four pages: loading, error, empty or
 * the editor in a split. Changes of note state, opened id, panel layout and window size end in
 * rebuild(), which picks the page and updates title bar, editor and split. A newly opened id may
 * also start followOpenedNote(), which loads the note and puts the earlier id back on failure.
 * Panel toggles open inline or as a modal side sheet, depending on the width. Coroutines check
 * that the screen still exists before they use it after a wait.
 */
#include "editor/note_editor_screen.h"

#include "commands/app_command_palette_bus.h"
#include "commands/command_palette_host_notifier.h"
#include "editor/desktop_panel_visibility_policy.h"
#include "editor/editor_state_notifier.h"
#include "editor/note_editor_load_failure_toast_guard.h"
#include "editor/note_editor_notifier.h"
#include "editor/note_editor_providers.h"
#include "editor/note_editor_side_sheet.h"
#include "editor/note_editor_title_bar.h"
#include "editor/note_editor_title_bar_icons.h"
#include "notes/opened_note_id_notifier.h"
#include "platform/clock.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/notifier.h"
#include "platform/provider_container.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_overlay_focus_restore.h"
#include "ui_kit/desktop_split_area.h"
#include "ui_kit/desktop_split_view.h"
#include "ui_kit/dismiss_counter_notifier.h"
#include "ui_kit/modal_event_bus.h"
#include "ui_kit/toast.h"
#include "ui_kit/theme_binding.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace mirt::editor {

MIRT_LOGGING_CATEGORY(lcNoteEditorScreen, "mirt.editor.screen")

namespace {

// Treats a blank id as no id and strips the rest: " a1 " gives "a1", while "  " gives none.
std::optional<QString> trimmedNoteId(const std::optional<QString>& id)
{
    if (!id || id->trimmed().isEmpty())
        return std::nullopt;
    return id->trimmed();
}

// A page standing in for a panel that is not available yet.
QWidget* plainSheetPage(const QString& objectName)
{
    auto* page = new QLabel;
    page->setObjectName(objectName);
    page->setAlignment(Qt::AlignCenter);
    page->setWordWrap(true);
    platform::followLanguage(page, [page] {
        page->setText(platform::localized("Not available yet", "暂不可用"));
    });
    return page;
}

} // namespace

// Builds the widgets first, then connects the notifiers, and only then runs the first rebuild,
// which uses the title bar, the pages, the editor and the split. The title bar is created before
// the editor, so its palette callback has to allow for `m_content` being null.
NoteEditorScreen::NoteEditorScreen(Environment environment, Inputs inputs, QWidget* parent)
    : QWidget(parent), m_env(std::move(environment)), m_inputs(std::move(inputs)),
      m_fallbackEditorState(std::make_unique<EditorStateNotifier>())
{
    setObjectName(QStringLiteral("NoteEditorScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = new NoteEditorTitleBar(
        m_env.clock,
        {
            .dispatch = [this](const QString& id) { dispatch(id); },
            .toggleCommandPalette =
                [this] {
                    // Through the editor, which owns the palette wiring.
                    if (m_content != nullptr)
                        m_content->toggleCommandPalette();
                },
        },
        this);
    column->addWidget(m_titleBar);
    m_titleBar->setVisible(!m_inputs.isRoutePage);
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("NoteEditorKey"));
    column->addWidget(m_body, 1);

    // The four states.
    m_loadingPage = new QWidget;
    m_loadingPage->setObjectName(QStringLiteral("NoteEditorLoading"));
    {
        auto* box = new QVBoxLayout(m_loadingPage);
        auto* progress = new QProgressBar(m_loadingPage);
        // An empty range makes Qt draw a busy indicator without a percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(120, 4);
        box->addWidget(progress, 0, Qt::AlignCenter);
    }
    m_errorPage = buildStatePage(QStringLiteral("NoteEditorError"), true);
    m_emptyPage = buildStatePage(QStringLiteral("NoteEditorEmpty"), false);
    // Created without a parent like the other pages; adding them to the stacked widget gives them
    // their owner.
    m_split = new ui_kit::DesktopSplitView;
    m_split->setObjectName(QStringLiteral("NoteEditorSplit"));
    m_body->addWidget(m_loadingPage);
    m_body->addWidget(m_errorPage);
    m_body->addWidget(m_emptyPage);
    m_body->addWidget(m_split);

    // The editor, kept for the screen's life.
    m_content = new NoteEditorContent(
        {
            .container = m_env.container,
            .clock = m_env.clock,
            .noteState = m_env.noteState,
            .core = m_env.core,
            .toolsFactory = m_env.toolsFactory,
            .isPreviewSyncEnabled = m_env.isPreviewSyncEnabled,
            .requestPreviewPanel = m_env.requestPreviewPanel,
            .openPreview = {},
            .openNoteRoute = m_env.openNoteRoute,
            .buildDesktopToolbar = m_env.buildDesktopToolbar,
            .buildTouchAccessory = m_env.buildTouchAccessory,
            .onToggleCommandPalette = [this] { toggleCommandPalette(); },
            .toggleDrawer = m_env.toggleDrawer,
        },
        {
            .noteId = m_env.noteState.currentNoteId(),
            .startsBlankNote = false,
            .isRoutePage = m_inputs.isRoutePage,
            .editorStateProvider = &editorState(),
            .uiRestoreRequest = m_inputs.uiRestoreRequest,
            .hasCommandPalette = true,
        });
    // Built after the editor because the search title needs its controller. The callback holds the
    // title bar through a QPointer, as it may be kept longer than the bar lives.
    if (m_env.buildSearchTitle) {
        QPointer<NoteEditorTitleBar> bar(m_titleBar);
        if (QWidget* search = m_env.buildSearchTitle(
                m_content->controller(),
                [bar](bool active) {
                    if (bar)
                        bar->setSearchActive(active);
                },
                m_titleBar))
            m_titleBar->setSearchTitle(search);
    }
    // Both areas get their content once, here. Whether the properties area is on screen is decided
    // separately by syncSplit(), so hiding it does not rebuild the panel.
    m_split->setContent(kMainAreaId, m_content);
    m_split->setContent(kPropertiesAreaId, m_env.buildPropertiesPanel
                                               ? m_env.buildPropertiesPanel(editorState())
                                               : plainSheetPage(QStringLiteral("NoteEditorPropertiesStandIn")));
    connect(m_split, &ui_kit::DesktopSplitView::dragStarted, this, [this] {
        if (m_env.onSplitDragStarted)
            m_env.onSplitDragStarted();
    });
    connect(m_split, &ui_kit::DesktopSplitView::dragEnded, this, [this] {
        if (m_env.onSplitDragEnded)
            m_env.onSplitDragEnded();
        // The width is stored at the end of a drag and not during it, and only while the
        // properties area is part of the split and has a positive width.
        if (const auto area = m_split->area(kPropertiesAreaId); area && m_env.setPropertiesWidth) {
            const double width = m_split->areaWidth(kPropertiesAreaId);
            if (width > 0)
                m_env.setPropertiesWidth(width);
        }
    });

    // The palette: the application's palette command reaches this screen's toggle.
    m_paletteHost = &m_env.container.read(commands::commandPaletteHostProvider);
    const std::weak_ptr<bool> alive = m_alive;
    // Held in a shared pointer because the same pointer is given to the host now and again on
    // destruction, where it tells this screen's toggle from that of another one.
    m_boundTogglePalette = std::make_shared<const std::function<void()>>([this, alive] {
        if (alive.lock())
            toggleCommandPalette();
    });
    QPointer<commands::CommandPaletteHostNotifier> host(m_paletteHost);
    // Attached in a later turn of the event loop. With the screen as the timer's context, the
    // attachment is dropped if the screen is destroyed first; the host has its own guard.
    QTimer::singleShot(0, this, [this, host] {
        if (host)
            host->attach(m_boundTogglePalette);
    });
    m_env.container.read(ui_kit::appModalLayerEventBusProvider)
        .subscribe(this, [this](const ui_kit::ModalDismissRequest& request) {
            if (m_isCommandPaletteOpen && request.dismisses(ui_kit::AppModalSurfaceId::commandPalette))
                closeCommandPalette();
        });
    // The notifier serves as a signal only: its value is not read, and a change with no sheet open
    // does nothing.
    connect(&m_env.container.read(ui_kit::dismissEditorAdaptiveSheetProvider),
            &platform::NotifierBase::changed, this, [this] {
                if (m_activeSheetKind)
                    requestDismissActiveSheet();
            });

    // The shell's requests and the note.
    if (m_env.handoffRestoreTicks != nullptr)
        connect(m_env.handoffRestoreTicks, &platform::NotifierBase::changed, this,
                &NoteEditorScreen::onHandoffTick);
    // The shell's notifiers are optional, and a null one leaves that request unconnected. The note
    // state and the opened id below are required.
    if (m_env.propertiesToggleRequests != nullptr)
        connect(m_env.propertiesToggleRequests, &platform::NotifierBase::changed, this,
                &NoteEditorScreen::onPropertiesToggle);
    if (m_env.previewToggleRequests != nullptr)
        connect(m_env.previewToggleRequests, &platform::NotifierBase::changed, this,
                &NoteEditorScreen::onPreviewToggle);
    if (m_env.panelLayoutChanges != nullptr)
        connect(m_env.panelLayoutChanges, &platform::NotifierBase::changed, this,
                &NoteEditorScreen::rebuild);
    connect(&m_env.noteState, &platform::NotifierBase::changed, this, &NoteEditorScreen::rebuild);
    connect(&m_env.container.read(noteEditorExplicitBlankSessionProvider),
            &platform::NotifierBase::changed, this, &NoteEditorScreen::rebuild);
    connect(&m_env.container.read(notes::openedNoteIdProvider), &platform::NotifierBase::changed,
            this, &NoteEditorScreen::onOpenedNoteIdChanged);
    // An id that was set before the connection above sends no change for this screen, so it is
    // handled here by hand and its note is loaded if needed.
    onOpenedNoteIdChanged();
    rebuild();
}

// The palette toggle is detached in a later turn with the host as context, since this screen is
// gone by then; the lambda keeps its own copy of the shared pointer. The editor is deleted by hand
// because members such as `m_fallbackEditorState` are destroyed before QWidget deletes its
// children.
NoteEditorScreen::~NoteEditorScreen()
{
    *m_alive = false;
    // A newer screen's toggle stays: the palette host is cleared only while it holds ours.
    QPointer<commands::CommandPaletteHostNotifier> host = m_paletteHost;
    if (host) {
        auto toggle = m_boundTogglePalette;
        QTimer::singleShot(0, host, [host, toggle] {
            if (host)
                host->detachIfMatches(toggle);
        });
    }
    // The editor goes before the view-state holder it reads.
    delete m_content;
    m_content = nullptr;
}

// The caller's notifier wins over the screen's own one. The fallback is created in the
// constructor, so there is a holder to return in both cases.
EditorStateNotifier& NoteEditorScreen::editorState() const
{
    return m_inputs.editorStateProvider != nullptr ? *m_inputs.editorStateProvider
                                                   : *m_fallbackEditorState;
}

NoteEditorSideSheet* NoteEditorScreen::activeSheet() const
{
    return m_sheet.data();
}

// The request is not applied here: rebuild() passes it to the editor with its other inputs.
void NoteEditorScreen::setUiRestoreRequest(std::optional<EditorUiRestoreRequest> request)
{
    m_inputs.uiRestoreRequest = std::move(request);
    rebuild();
}

void NoteEditorScreen::setNarrowWindowNotice(const QString& notice)
{
    m_inputs.narrowWindowNotice = notice;
    m_titleBar->setNarrowWindowNotice(notice);
}

// Layout decisions use the width of the top-level window and not of this widget, which may be only
// a part of it. Mixing the two would make the inline and sheet choices disagree.
double NoteEditorScreen::windowWidth() const
{
    const QWidget* win = window();
    return win != nullptr ? win->width() : width();
}

DesktopPanelLayout NoteEditorScreen::layout() const
{
    return m_env.panelLayout ? m_env.panelLayout() : DesktopPanelLayout{};
}

// A dispatcher from the environment replaces the application's command bus; a command is never
// sent to both.
void NoteEditorScreen::dispatch(const QString& commandId)
{
    if (m_env.dispatch)
        m_env.dispatch(commandId);
    else
        commands::AppCommandPaletteBus::dispatch(m_env.container, commandId);
}

// Shared by the error and the empty page. Only the error variant sets `m_errorText`, which
// rebuild() fills with the current failure text, so that pointer is tested there.
QWidget* NoteEditorScreen::buildStatePage(const QString& objectName, bool isError)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(this);
    auto* page = new QWidget;
    page->setObjectName(objectName);
    auto* box = new QVBoxLayout(page);
    box->addStretch(1);
    auto* icon = new QLabel(page);
    const QColor ink = isError ? theme.scheme.error : theme.scheme.onSurfaceVariant;
    ui_kit::ThemeBinding::setLabelIcon(
        icon,
        NoteEditorTitleBarIcons::icon(isError ? TitleBarIcon::errorOutline : TitleBarIcon::noteOutline,
                                      ink, 48),
        48);
    box->addWidget(icon, 0, Qt::AlignHCenter);
    auto* message = new QLabel(page);
    message->setObjectName(objectName + QStringLiteral("Message"));
    message->setFont(theme.font(ui_kit::AppTextRole::titleMedium));
    message->setStyleSheet(QStringLiteral("color: %1;").arg(theme.scheme.onSurface.name()));
    platform::followLanguage(message, [message, isError] {
        message->setText(isError ? platform::localized("Failed to load note", "加载笔记失败")
                                 : platform::localized("Select a note to start editing", "选择笔记开始编辑"));
    });
    box->addWidget(message, 0, Qt::AlignHCenter);
    if (isError) {
        m_errorText = new QLabel(page);
        m_errorText->setObjectName(QStringLiteral("NoteEditorErrorText"));
        // Plain text shows a failure message literally, even when it contains something that looks
        // like markup.
        m_errorText->setTextFormat(Qt::PlainText);
        m_errorText->setWordWrap(true);
        m_errorText->setAlignment(Qt::AlignCenter);
        m_errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_errorText->setStyleSheet(
            QStringLiteral("color: %1;").arg(theme.scheme.onSurfaceVariant.name()));
        // Across the page's width: a wrapped label centred by the layout gets its one-line
        // width and cuts the lines it wraps into.
        box->setContentsMargins(32, 0, 32, 0);
        box->addWidget(m_errorText);
    }
    box->addStretch(1);
    return page;
}

// The order of the tests matters. An opened id without its note counts as loading even if an error
// is set, so the error page needs either a loaded note or no opened id. The empty page appears
// only in a wide window with nothing opened, no explicit blank session and no route page; what is
// left is editing.
void NoteEditorScreen::rebuild()
{
    const NoteEditorState& state = m_env.noteState.state();
    const std::optional<QString> opened = m_env.container.read(notes::openedNoteIdProvider).state();
    const bool explicitBlank = m_env.container.read(noteEditorExplicitBlankSessionProvider).state();
    const bool wide = isWide();
    if (opened && !state.noteDetail)
        m_viewState = ViewState::loading;
    else if (state.error)
        m_viewState = ViewState::error;
    else if (!opened && wide && !explicitBlank && !m_inputs.isRoutePage)
        m_viewState = ViewState::empty;
    else
        m_viewState = ViewState::editing;

    // Updated only while editing, so the loading, error and empty pages leave the last edited id
    // in place.
    if (m_viewState == ViewState::editing)
        m_effectiveNoteId = trimmedNoteId(opened);
    const bool isNew = !trimmedNoteId(opened).has_value();
    m_titleBar->setNoteState(state, opened, isNew);
    const DesktopPanelLayout panels = layout();
    m_titleBar->setPanelsOpen(panels.isPropertiesOpen, panels.isPreviewOpen);
    m_titleBar->setNarrowWindowNotice(m_inputs.narrowWindowNotice);
    if (m_errorText != nullptr)
        m_errorText->setText(state.error.value_or(QString()));

    // The editor follows the note (the host's part of every note state change).
    if (m_content != nullptr) {
        // A blank note that follows a note is one the user asked for: it takes the focus. The
        // blank note of a launch does not (a dialog may be up); one with an id never counts.
        const bool blank = !m_env.noteState.currentNoteId() && !state.isLoading;
        // Only a switch between blank and not blank changes the flag. rebuild() also runs for
        // resizes and panel changes, and those must not make a blank note count as newly
        // requested.
        if (blank != m_wasBlankSession)
            m_startsBlankNote = blank;
        m_wasBlankSession = blank;
        // Starts from the editor's present inputs and replaces some of them, so the others, such
        // as `hasCommandPalette`, keep the value given at construction.
        NoteEditorContent::Inputs next = m_content->inputs();
        next.noteId = m_env.noteState.currentNoteId();
        next.startsBlankNote = m_startsBlankNote && !m_effectiveNoteId;
        next.editorStateProvider = &editorState();
        next.isRoutePage = m_inputs.isRoutePage;
        next.uiRestoreRequest = m_inputs.uiRestoreRequest;
        m_content->setInputs(next);
    }
    // Runs for each view state and before the page is chosen, so the split already has its areas
    // when it becomes the current page.
    syncSplit();
    switch (m_viewState) {
    case ViewState::loading:
        m_body->setCurrentWidget(m_loadingPage);
        break;
    case ViewState::error:
        m_body->setCurrentWidget(m_errorPage);
        break;
    case ViewState::empty:
        m_body->setCurrentWidget(m_emptyPage);
        break;
    case ViewState::editing:
        m_body->setCurrentWidget(m_split);
        break;
    }
}

// Describes the areas the split should have at this width. The main area has no size of its own
// and takes the remaining space through its flex of 1; the properties area is listed only when the
// policy places it inline, with the width the policy resolved.
void NoteEditorScreen::syncSplit()
{
    const DesktopLayoutResolution resolution =
        DesktopPanelVisibilityPolicy::resolve(layout(), windowWidth());
    QList<ui_kit::DesktopSplitArea> wanted{
        {.id = kMainAreaId, .minimum = kMainMinWidth, .maximum = std::nullopt, .size = std::nullopt, .flex = 1.0},
    };
    if (resolution.propertiesInline)
        wanted.append({.id = kPropertiesAreaId,
                       .minimum = DesktopPanelVisibilityPolicy::kPropertiesMinWidth,
                       .maximum = DesktopPanelVisibilityPolicy::kPropertiesMaxWidth,
                       .size = resolution.propertiesWidth,
                       .flex = std::nullopt});
    // When syncAreas() returns false, the limits are set on their own, without giving the area a
    // size. This is done only if the properties area is in the list, as there is nothing to limit
    // otherwise.
    if (!m_split->syncAreas(wanted) && resolution.propertiesInline)
        m_split->setAreaLimits(kPropertiesAreaId, DesktopPanelVisibilityPolicy::kPropertiesMinWidth,
                               DesktopPanelVisibilityPolicy::kPropertiesMaxWidth);
}

// Remembers the new id before rebuild(), and rebuilds before the early returns, so a cleared id
// also updates the page. The earlier id is kept in a local, since the load needs it as the place
// to return to. With A shown and B opened, followOpenedNote() gets A and B.
void NoteEditorScreen::onOpenedNoteIdChanged()
{
    const std::optional<QString> previous = m_openedNoteId;
    const std::optional<QString> next = m_env.container.read(notes::openedNoteIdProvider).state();
    m_openedNoteId = next;
    rebuild();
    if (!next || next == previous)
        return;
    // The route page loads its note itself.
    if (m_inputs.isRoutePage)
        return;
    // The note just created or already shown needs no load; one shown under the error of a
    // failed load is loaded again, which replaces the error.
    const NoteEditorState& shown = m_env.noteState.state();
    if (m_env.noteState.currentNoteId() == next && shown.noteDetail && !shown.isLoading &&
        !shown.error)
        return;
    (void)followOpenedNote(previous, *next);
}

// Takes both ids by value because the coroutine outlives the call that started it. A load that
// returns false and one that throws are treated alike: the opened id goes back to the earlier one
// and a toast may appear.
QCoro::Task<void> NoteEditorScreen::followOpenedNote(std::optional<QString> previous, QString next)
{
    const std::weak_ptr<bool> alive = m_alive;
    NoteEditorNotifier* noteState = &m_env.noteState;
    platform::ProviderContainer* container = &m_env.container;
    QPointer<NoteEditorScreen> self(this);
    bool loaded = false;
    try {
        loaded = co_await noteState->loadNote(next);
    } catch (...) {
        platform::Logging::logFailure(lcNoteEditorScreen(), QStringLiteral("open note"),
                                      std::current_exception());
    }
    // The locals above let the coroutine reach this test without using the screen. A successful
    // load ends here too, as the note state's own change signal updates the page.
    if (!alive.lock() || !self || loaded)
        co_return;
    auto& opened = container->read(notes::openedNoteIdProvider);
    // A later opening superseded this one: nothing to fall back from.
    if (opened.state() != next)
        co_return;
    // If B fails after A, this opens A again and so passes through onOpenedNoteIdChanged(), which
    // skips the load when A is still shown without an error.
    opened.set(previous);
    // The change of id can reach listeners that remove the screen, so it is tested again before
    // `this` is used.
    if (!self)
        co_return;
    // The guard gets the note id and the current time and may refuse, in which case the failure is
    // only logged, or not reported at all if the load merely returned false.
    if (NoteEditorLoadFailureToastGuard::shared().allow(next, m_env.clock.currentMSecsSinceEpoch()))
        ui_kit::showToast(this, platform::localized("Failed to load note", "加载笔记失败"),
                          ui_kit::ToastKind::error);
    // With no earlier note to return to, a wide window goes on with a blank note session; a narrow
    // one is left as it is.
    if (!previous && isWide()) {
        try {
            co_await noteState->startBlankNoteSession();
        } catch (...) {
            platform::Logging::logFailure(lcNoteEditorScreen(), QStringLiteral("start a blank note"),
                                          std::current_exception());
        }
    }
}

void NoteEditorScreen::onPropertiesToggle()
{
    togglePanel(SheetKind::properties);
}

void NoteEditorScreen::onPreviewToggle()
{
    togglePanel(SheetKind::preview);
}

// Works through the cases in order: a narrow window ignores the request, a sheet of the same kind
// is closed, and a panel the layout calls open is closed. Only then does the policy choose between
// opening inline, which just changes the layout through the callback, and building a sheet.
void NoteEditorScreen::togglePanel(SheetKind kind)
{
    if (!isWide())
        return;
    if (m_activeSheetKind == kind) {
        requestDismissActiveSheet();
        return;
    }
    const bool preview = kind == SheetKind::preview;
    const std::function<void(bool)>& setOpen =
        preview ? m_env.setPreviewOpen : m_env.setPropertiesOpen;
    const DesktopPanelLayout panels = layout();
    if (preview ? panels.isPreviewOpen : panels.isPropertiesOpen) {
        if (setOpen)
            setOpen(false);
        return;
    }
    const double width = windowWidth();
    qDebug().noquote() << DesktopPanelVisibilityPolicy::buildInlineDecisionDebugReport(
        panels, preview ? QStringLiteral("preview") : QStringLiteral("properties"), width);
    if (preview ? DesktopPanelVisibilityPolicy::wouldOpenPreviewInline(panels, width)
                : DesktopPanelVisibilityPolicy::wouldOpenPropertiesInline(panels, width)) {
        if (setOpen)
            setOpen(true);
        return;
    }
    // A sheet of the other panel on screen goes first.
    requestDismissActiveSheet();
    QWidget* content = nullptr;
    if (preview)
        content = m_env.buildPreviewPanel
                      ? m_env.buildPreviewPanel()
                      : plainSheetPage(QStringLiteral("NoteEditorPreviewSheetStandIn"));
    else
        content = m_env.buildPropertiesPanel
                      ? m_env.buildPropertiesPanel(editorState())
                      : plainSheetPage(QStringLiteral("NoteEditorPropertiesSheetStandIn"));
    (void)showAdaptiveSheet(content, kind);
}

// The tick only says that a restore is due. The note is taken from the opened id at this moment,
// and without one nothing is scheduled.
void NoteEditorScreen::onHandoffTick()
{
    const std::optional<QString> id =
        trimmedNoteId(m_env.container.read(notes::openedNoteIdProvider).state());
    if (id && m_content != nullptr)
        (void)m_content->scheduleRestoreUiState(*id);
}

// Asks the modal coordinator for the surface and shows the sheet inside its callback, which lasts
// until the sheet is closed. The content has no parent while it waits, so it is deleted at the end
// if the callback never ran and nothing else took it.
QCoro::Task<void> NoteEditorScreen::showAdaptiveSheet(QWidget* content, SheetKind kind)
{
    const ui_kit::AppModalSurfaceId surface = kind == SheetKind::preview
                                                  ? ui_kit::AppModalSurfaceId::previewSheet
                                                  : ui_kit::AppModalSurfaceId::propertiesSheet;
    auto& layer = m_env.container.read(ui_kit::appModalLayerCoordinatorProvider);
    QPointer<ui_kit::AppModalLayerCoordinator> layerGuard(&layer);
    QPointer<NoteEditorScreen> self(this);
    // The content waits, owned by nobody, until the sheet takes it.
    QPointer<QWidget> pending(content);
    const bool ran = co_await layer.requestOpen(surface, [self, layerGuard, surface, pending, kind]()
                                                              -> QCoro::Task<> {
        // The screen may go away while the request waits. The surface is still reported closed, so
        // the coordinator does not go on counting it as open.
        if (!self) {
            if (layerGuard)
                layerGuard->notifyClosed(surface);
            co_return;
        }
        // Set before the sheet is presented, so that a toggle or resize arriving while it is on
        // screen finds it.
        self->m_activeSheetKind = kind;
        self->m_isDismissingSheet = false;
        // The width at opening is the baseline for onWindowMetricsChanged(), so the sheet is
        // closed only by a change after this point.
        self->m_lastMetricsWidth = int(self->windowWidth());
        auto* sheet = new NoteEditorSideSheet(kind == SheetKind::preview
                                                  ? platform::localized("Preview", "预览")
                                                  : platform::localized("Properties", "属性"),
                                              pending.data(), self);
        self->m_sheet = sheet;
        try {
            co_await sheet->present(self);
        } catch (...) {
            platform::Logging::logFailure(lcNoteEditorScreen(), QStringLiteral("show a side sheet"),
                                          std::current_exception());
        }
        // Reached after a failed presentation as well, since the exception was logged and not
        // passed on. It does not depend on the screen, which may have been destroyed with its
        // sheet open.
        if (layerGuard)
            layerGuard->notifyClosed(surface);
        if (self) {
            self->m_activeSheetKind.reset();
            self->m_sheet.clear();
            self->m_isDismissingSheet = false;
        }
    });
    // Not shown (the request closed an open sheet instead): the content was never taken.
    if (!ran && pending && pending->parent() == nullptr)
        delete pending.data();
}

// Asks at most once per sheet: the flag stays set until showAdaptiveSheet() clears it, so repeated
// resizes and requests during closing have no effect.
void NoteEditorScreen::requestDismissActiveSheet()
{
    if (m_isDismissingSheet || !m_sheet)
        return;
    m_isDismissingSheet = true;
    m_sheet->requestClose();
}

// A toggle from the environment takes over completely, and the screen's own flags are then not
// used. Otherwise an open palette is closed and the focus goes back, and a call while one is still
// being opened is ignored.
void NoteEditorScreen::toggleCommandPalette()
{
    if (m_env.togglePalette) {
        m_env.togglePalette();
        return;
    }
    if (m_isCommandPaletteOpen) {
        closeCommandPalette();
        // Tested again because closing can let openCommandPalette() finish, and that drops the
        // object.
        if (m_paletteFocusRestore)
            m_paletteFocusRestore->apply(ui_kit::DesktopOverlayFocusRestoreReason::toggleClose);
        return;
    }
    if (!m_isOpeningCommandPalette)
        (void)openCommandPalette();
}

// `m_isOpeningCommandPalette` is set from here until the palette's task ends, while
// `m_isCommandPaletteOpen` is set only by the callback that reports it as shown.
// toggleCommandPalette() therefore tests the second flag first; with the other order a shown
// palette could not be closed by the toggle.
QCoro::Task<void> NoteEditorScreen::openCommandPalette()
{
    if (!isWide() || m_isOpeningCommandPalette)
        co_return;
    m_isOpeningCommandPalette = true;
    m_paletteFocusRestore = std::make_unique<ui_kit::DesktopOverlayFocusRestore>();
    // Captured before the first wait, as preparing the editor and showing the palette may both
    // move the focus.
    m_paletteFocusRestore->capture();
    const std::weak_ptr<bool> alive = m_alive;
    QPointer<NoteEditorScreen> self(this);
    try {
        if (m_content != nullptr && m_env.showCommandPalette) {
            QPointer<NoteEditorContent> content(m_content);
            co_await content->prepareCommandPaletteBeforeOpen();
            if (self && alive.lock()) {
                co_await m_env.showCommandPalette(
                    window(),
                    [self] {
                        if (self)
                            self->m_isCommandPaletteOpen = true;
                    },
                    [content] {
                        if (content)
                            content->requestEditorFocus();
                    });
                if (self)
                    m_isCommandPaletteOpen = false;
            }
        } else if (!m_env.showCommandPalette) {
            qCInfo(lcNoteEditorScreen) << "command palette not available";
        }
    } catch (...) {
        // The flags are reset before the exception goes on; left set, `m_isOpeningCommandPalette`
        // would block each later attempt to open the palette.
        if (self) {
            m_isOpeningCommandPalette = false;
            m_isCommandPaletteOpen = false;
            m_paletteFocusRestore.reset();
        }
        throw;
    }
    if (self) {
        m_isOpeningCommandPalette = false;
        m_paletteFocusRestore.reset();
    }
}

// Only asks for closing. The open flag is cleared in openCommandPalette() once the palette's task
// returns.
void NoteEditorScreen::closeCommandPalette()
{
    if (m_env.closeCommandPalette)
        m_env.closeCommandPalette();
}

void NoteEditorScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    onWindowMetricsChanged();
}

void NoteEditorScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window's width decides the layout and closes a side sheet, whatever this screen's size.
    QWidget* win = window();
    // Runs on show, when the screen is in its final window, and moves the filter if that window
    // has changed. A screen that is itself the window needs no filter, because resizeEvent()
    // already covers it.
    if (win != this && win != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = win;
        win->installEventFilter(this);
    }
}

bool NoteEditorScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        onWindowMetricsChanged();
    // The resize is only observed; the base class's answer is returned, so the window still
    // handles its event.
    return QWidget::eventFilter(watched, event);
}

// Rebuilds at each call, but closes a sheet only when the width differs from the last one: 1200 to
// 1201 closes it, a change of height alone does not. A negative last width means that none was
// measured yet.
void NoteEditorScreen::onWindowMetricsChanged()
{
    rebuild();
    if (!m_activeSheetKind)
        return;
    const int width = int(windowWidth());
    if (m_lastMetricsWidth >= 0 && std::abs(width - m_lastMetricsWidth) >= 1) {
        QPointer<NoteEditorScreen> self(this);
        // Closing is put off to the next turn of the event loop, so that it does not happen inside
        // the handling of the resize.
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->requestDismissActiveSheet();
        });
    }
    m_lastMetricsWidth = width;
}

void NoteEditorScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The colour is read from the theme at each paint, so a repaint is enough to pick up a new
    // one.
    painter.fillRect(rect(), ui_kit::AppThemeNotifier::of(this).scheme.surface);
}

} // namespace mirt::editor
