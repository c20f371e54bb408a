#include "preview/note_detail_screen.h"

#include "analytics/analytics_service.h"
#include "analytics/analytics_service_provider.h"
#include "commands/app_command_palette_bus.h"
#include "editor/editor_state_notifier.h"
#include "editor/last_editor_session_manager.h"
#include "editor/note_editor_content.h"
#include "editor/note_editor_content_controller.h"
#include "editor/note_editor_header_title.h"
#include "editor/note_editor_notifier.h"
#include "editor/note_editor_providers.h"
#include "editor/note_editor_save_button.h"
#include "editor/note_editor_title_bar.h"
#include "commands/code_line_editing_controller_adapter.h"
#include "editor/note_editor_content_editing_model.h"
#include "editor_engine/model/change_notifier.h"
#include "editor_tools/find/note_editor_find_replace_support.h"
#include "editor_tools/find/note_editor_find_tools.h"
#include "editor_tools/find/note_editor_search_indicator_title.h"
#include "editor_tools/find/note_editor_search_indicator_title_binding.h"
#include "editor_tools/note_editor_search_indicator_notifier.h"
#include "editor_tools/note_editor_tool_set.h"
#include "notes/opened_note_id_notifier.h"
#include "notes/recent_opened_notes_notifier.h"
#include "platform/clock.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_progress_ring.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/frame_repair.h"
#include "ui_kit/horizontal_edge_drawer_scaffold.h"
#include "ui_kit/route_page_app_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

MIRT_LOGGING_CATEGORY(lcNoteDetailScreen, "mirt.preview.note_detail")

namespace mirt::preview {

namespace {

QToolButton* noteDetailIconButton(const QWidget* context, ui_kit::AppIcon icon, const char* tipEn,
                                  const char* tipZh)
{
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(context);
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    platform::followLanguage(button, [button, tipEn, tipZh] {
        button->setToolTip(platform::localized(tipEn, tipZh));
        button->setAccessibleName(button->toolTip());
    });
    button->setIcon(ui_kit::AppIcons::icon(icon, theme.scheme.onSurfaceVariant, 22));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(36, 36);
    return button;
}

std::optional<QString> trimmedNoteDetailId(const std::optional<QString>& id)
{
    if (!id || id->trimmed().isEmpty())
        return std::nullopt;
    return id->trimmed();
}

} // namespace

NoteDetailScreen::Operations NoteDetailScreen::defaultOperations(platform::ProviderContainer& container)
{
    QPointer<platform::ProviderContainer> guard(&container);
    editor::NoteEditorNotifier* note = &container.read(editor::noteEditorProvider);
    const editor::LastEditorSessionManager* sessions =
        &container.read(editor::lastEditorSessionManagerProvider);
    notes::OpenedNoteIdNotifier* opened = &container.read(notes::openedNoteIdProvider);
    notes::RecentOpenedNotesNotifier* recent = &container.read(notes::recentOpenedNotesProvider);
    analytics::AnalyticsService* analytics = &container.read(analytics::analyticsServiceProvider);
    return Operations{
        // The page opens a new note because the user asked for one: it takes the caret.
        .startBlankNoteSession = [note]() -> QCoro::Task<void> {
            const QPointer<editor::NoteEditorNotifier> alive(note);
            co_await note->startBlankNoteSession();
            if (alive)
                alive->requestNewNoteFocus();
        },
        .clearLastEditorSession = [sessions] { return sessions->clear(); },
        .setLastEditor = [sessions](QString id) { return sessions->setLastEditor(std::move(id)); },
        .setOpenedNoteId = [opened](std::optional<QString> id) { opened->set(std::move(id)); },
        .openedNoteId = [opened] { return opened->state(); },
        .loadNote = [note](QString id) { return note->loadNote(std::move(id)); },
        .refreshRecentNotes = [recent]() -> QCoro::Task<void> {
            co_await notes::RecentOpenedNotesRepository::waitForPendingIo();
            co_await recent->refresh();
        },
        .recentEditorState = [recent](QString id) -> std::optional<notes::EditorUiState> {
            for (const notes::RecentOpenedNote& entry : recent->state())
                if (entry.noteId == id)
                    return entry.editorState;
            return std::nullopt;
        },
        .trackEvent = [analytics, lifetime = analytics->lifetime()](QString name, QVariantMap data) {
            if (!lifetime.expired())
                analytics->trackEvent(name, data);
        },
    };
}

NoteDetailScreen::NoteDetailScreen(Environment environment, std::optional<QString> noteId,
                                   QString source, QWidget* parent)
    : QWidget(parent), m_env(std::move(environment)), m_noteId(std::move(noteId)),
      m_source(m_noteId ? std::move(source) : QStringLiteral("new_note")),
      m_editorState(std::make_unique<editor::EditorStateNotifier>()),
      m_searchIndicator(std::make_unique<editor_tools::NoteEditorSearchIndicatorNotifier>())
{
    setObjectName(QStringLiteral("NoteDetailScreen"));
    const ui_kit::AppTheme theme = ui_kit::AppThemeNotifier::of(parent);

    // App bar: back arrow, the note title or the in-note search, save and properties.
    m_back = noteDetailIconButton(parent, ui_kit::AppIcon::arrowBack, "Back", "返回");
    m_back->setObjectName(QStringLiteral("NoteDetailBack"));
    connect(m_back, &QToolButton::clicked, this, &NoteDetailScreen::goBack);
    auto* titleRow = new QWidget;
    titleRow->setObjectName(QStringLiteral("NoteDetailTitle"));
    auto* titleLayout = new QHBoxLayout(titleRow);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(0);
    m_headerTitle = new editor::NoteEditorHeaderTitle([this] { dispatch(kOpenRecentNotes); }, titleRow);
    titleLayout->addWidget(m_headerTitle);
    m_searchBinding = new editor_tools::NoteEditorSearchIndicatorTitleBinding(
        {
            .indicator = *m_searchIndicator,
            .selectedMatchIndex =
                [this](const QList<editor_tools::MatchResult>&) { return selectedMatchIndex(); },
            .dispatchCommand = [this](const QString& id) { dispatch(id); },
            .maxKeywordWidth = std::nullopt,
            .onActiveChanged = [this](bool) { refresh(); },
        },
        titleRow);
    m_searchTitle = m_searchBinding->title();
    titleLayout->addWidget(m_searchTitle, 1);
    titleLayout->addStretch(0);

    m_info = noteDetailIconButton(parent, ui_kit::AppIcon::info, "Properties", "属性");
    m_info->setObjectName(QStringLiteral("NoteDetailProperties"));
    connect(m_info, &QToolButton::clicked, this, [this] { dispatch(kToggleDrawer); });

    // The body: a progress ring while the note loads, else the editor with its drawer.
    m_body = new QStackedWidget(this);
    m_body->setObjectName(QStringLiteral("NoteDetailBody"));
    m_loadingPage = new QWidget;
    m_loadingPage->setObjectName(QStringLiteral("NoteDetailLoading"));
    {
        auto* box = new QVBoxLayout(m_loadingPage);
        auto* ring = new ui_kit::AppProgressRing(36, 3, m_loadingPage);
        ring->setColor(theme.scheme.primary);
        box->addWidget(ring, 0, Qt::AlignCenter);
    }
    m_body->addWidget(m_loadingPage);

    platform::Clock* clock = nullptr;
    if (m_env.editorEnvironment) {
        editor::NoteEditorScreen::Environment editorEnv = m_env.editorEnvironment(*m_searchIndicator);
        clock = &editorEnv.clock;
        editorEnv.toggleDrawer = [this, alive = std::weak_ptr<bool>(m_alive)] {
            if (alive.lock())
                toggleDrawer();
        };
        auto buildPanel = editorEnv.buildPropertiesPanel;
        m_editor = new editor::NoteEditorScreen(std::move(editorEnv),
                                                {
                                                    .editorStateProvider = m_editorState.get(),
                                                    .narrowWindowNotice = {},
                                                    .isRoutePage = true,
                                                    .routeNoteId = m_noteId,
                                                    .uiRestoreRequest = std::nullopt,
                                                });
        m_drawer = new ui_kit::HorizontalEdgeDrawerScaffold(m_editor);
        m_drawer->setObjectName(QStringLiteral("NoteDetailDrawer"));
        if (buildPanel)
            if (QWidget* panel = buildPanel(*m_editorState))
                m_drawer->setRightDrawer(panel);
        connect(m_drawer, &ui_kit::HorizontalEdgeDrawerScaffold::rightDrawerOpenChanged, this,
                [this](bool open) { m_editorState->setPropertiesDrawerOpen(open); });
        m_body->addWidget(m_drawer);
        if (m_editor->content() != nullptr) {
            if (m_env.wireEditor)
                m_env.wireEditor(*m_editor->content(), this);
            // The counter follows the selection.
            QPointer<editor_tools::NoteEditorSearchIndicatorTitleBinding> binding(m_searchBinding);
            m_editor->content()->controller().editing().contentAdapter().addListener(
                engine::makeListener([binding] {
                    if (binding)
                        binding->refresh();
                }));
        }
    }
    if (clock != nullptr) {
        m_save = new editor::NoteEditorSaveButton(
            *clock, [this](const QString& id) { dispatch(id); },
            [this](QWidget* anchor) {
                if (m_editor != nullptr)
                    m_editor->titleBar()->openMoreActions(anchor);
            });
        m_save->setObjectName(QStringLiteral("NoteDetailSave"));
    }

    ui_kit::RoutePageAppBarOptions options;
    options.automaticallyImplyLeading = false;
    options.leading = m_back;
    options.titleWidget = titleRow;
    if (m_save != nullptr)
        options.actions.append(m_save);
    options.actions.append(m_info);
    m_appBar = ui_kit::buildRoutePageAppBar(this, QString(), std::move(options));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_appBar);
    column->addWidget(m_body, 1);

    if (m_env.noteState != nullptr)
        connect(m_env.noteState, &platform::NotifierBase::changed, this, &NoteDetailScreen::refresh);
    connect(m_editorState.get(), &platform::NotifierBase::changed, this, &NoteDetailScreen::refresh);
    refresh();
    scheduleApply();
    // Alt+Left moves the editor's caret by words: the page hears the back keys before any of
    // its widgets does.
    qApp->installEventFilter(this);
}

NoteDetailScreen::~NoteDetailScreen()
{
    *m_alive = false;
    // The editor goes before the holders it reads.
    delete m_drawer;
    m_drawer = nullptr;
    m_editor = nullptr;
}

void NoteDetailScreen::scheduleApply()
{
    // After the first frame: the page shows its progress ring before any note work starts.
    const std::weak_ptr<bool> alive = m_alive;
    QTimer::singleShot(0, this, [this, alive, noteId = m_noteId, source = m_source] {
        if (alive.lock())
            (void)applyRouteNoteId(noteId, source);
    });
}

void NoteDetailScreen::setConfiguration(std::optional<QString> noteId, QString source)
{
    if (!noteId)
        source = QStringLiteral("new_note");
    if (noteId == m_noteId && source == m_source)
        return;
    m_noteId = std::move(noteId);
    m_source = std::move(source);
    const bool sharing = m_env.isShareProcessing && m_env.isShareProcessing();
    m_restoreRequest.reset();
    if (m_editor != nullptr)
        m_editor->setUiRestoreRequest(std::nullopt);
    setLoading(!sharing);
    scheduleApply();
}

QCoro::Task<void> NoteDetailScreen::applyRouteNoteId(std::optional<QString> noteId, QString source)
{
    const std::weak_ptr<bool> alive = m_alive;
    // Copied: the page may go while the work runs.
    const Operations ops = m_env.operations;
    const QString reported = analytics::AnalyticsService::mapOpenReasonSource(source);
    try {
        if (!noteId) {
            if (ops.startBlankNoteSession)
                co_await ops.startBlankNoteSession();
            if (ops.clearLastEditorSession)
                co_await ops.clearLastEditorSession();
            if (ops.trackEvent)
                ops.trackEvent(QStringLiteral("note_create"), {{QStringLiteral("source"), reported}});
            if (alive.lock())
                setLoading(false);
            co_return;
        }
        const QString id = *noteId;
        if (ops.setOpenedNoteId)
            ops.setOpenedNoteId(id);
        if (ops.setLastEditor)
            co_await ops.setLastEditor(id);
        // Read before the note loads: once the editor shows it at the top, a scroll settling
        // there records that unrestored place over the saved one.
        std::optional<notes::EditorUiState> saved =
            ops.recentEditorState ? ops.recentEditorState(id) : std::nullopt;
        if (ops.loadNote)
            (void)co_await ops.loadNote(id);
        if (ops.refreshRecentNotes)
            co_await ops.refreshRecentNotes();
        // Not known yet (the list was still loading): the refreshed list's record.
        if (!saved && ops.recentEditorState)
            saved = ops.recentEditorState(id);
        if (alive.lock()) {
            ++m_restoreGeneration;
            m_restoreRequest = editor::EditorUiRestoreRequest{
                .token = m_restoreGeneration,
                .noteId = id,
                .reason = source,
                .editorState = std::move(saved),
            };
            qCDebug(lcNoteDetailScreen).noquote()
                << "[restore] request noteId=" + id + " reason=" + source +
                       " gen=" + QString::number(m_restoreGeneration);
            if (m_editor != nullptr)
                m_editor->setUiRestoreRequest(m_restoreRequest);
            setLoading(false);
        }
        if (ops.trackEvent)
            ops.trackEvent(QStringLiteral("note_open"), {{QStringLiteral("source"), reported}});
    } catch (...) {
        platform::Logging::logFailure(lcNoteDetailScreen(), QStringLiteral("open the note page"),
                                      std::current_exception());
    }
    if (alive.lock())
        setLoading(false);
}

void NoteDetailScreen::setLoading(bool loading)
{
    m_isLoading = loading;
    refresh();
}

bool NoteDetailScreen::isSearchActive() const
{
    return m_searchIndicator->state().hasKeyword();
}

std::optional<int> NoteDetailScreen::selectedMatchIndex() const
{
    // Without an editor the counter falls back to the search state's own current match.
    if (m_editor == nullptr || m_editor->content() == nullptr)
        return std::nullopt;
    editor::NoteEditorContentController& controller = m_editor->content()->controller();
    if (controller.isDisposed())
        return std::nullopt;
    auto* tools = dynamic_cast<editor_tools::NoteEditorToolSet*>(&controller.tools());
    if (tools == nullptr || tools->findTools() == nullptr)
        return std::nullopt;
    return tools->findTools()->support().findSelectedSearchMatchIndex(m_searchIndicator->state().matches);
}

void NoteDetailScreen::refresh()
{
    const editor::NoteEditorState state =
        m_env.noteState != nullptr ? m_env.noteState->state() : editor::NoteEditorState{};
    const bool searching = isSearchActive();
    const bool deleted = state.noteDetail && state.noteDetail->deletedAt.has_value();
    // A new note's page stays open when the note is first saved: from then on it edits a note
    // that exists, though its route still says "new".
    const bool isNew = !m_noteId.has_value() && (m_isLoading || !state.noteDetail.has_value());
    m_headerTitle->setState(isNew, deleted);
    m_headerTitle->setVisible(!searching);
    m_back->setVisible(!searching);
    if (m_save != nullptr) {
        m_save->setVisible(!m_isLoading);
        m_save->setNoteState(state);
    }
    m_info->setVisible(!m_isLoading && state.noteDetail.has_value());
    m_drawerOpenAtLastBuild = m_editorState->state().isPropertiesDrawerOpen;
    m_body->setCurrentWidget(m_isLoading || m_drawer == nullptr ? m_loadingPage
                                                                 : static_cast<QWidget*>(m_drawer));
}

void NoteDetailScreen::dispatch(const QString& commandId)
{
    if (m_env.dispatch)
        m_env.dispatch(commandId);
    else
        commands::AppCommandPaletteBus::dispatch(m_env.container, commandId);
}

void NoteDetailScreen::toggleDrawer()
{
    if (m_drawer == nullptr || m_drawer->rightDrawer() == nullptr)
        return;
    if (m_drawer->progress() > 0)
        m_drawer->closeRight();
    else
        m_drawer->openRight();
}

bool NoteDetailScreen::requestClose()
{
    if (m_drawerOpenAtLastBuild) {
        dispatch(kToggleDrawer);
        return false;
    }
    return true;
}

void NoteDetailScreen::goBack()
{
    if (requestClose() && m_env.closePage)
        m_env.closePage();
}

bool NoteDetailScreen::isBackKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    return event.key() == Qt::Key_Back ||
           (event.key() == Qt::Key_Left && mods == Qt::AltModifier) ||
           event.matches(QKeySequence::Back);
}

bool NoteDetailScreen::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::ShortcutOverride && type != QEvent::KeyPress) || !isVisible())
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    auto* target = qobject_cast<QWidget*>(watched);
    // Only keys meant for this page: a sheet or dialog over it is no child of it.
    if (target == nullptr || (target != this && !isAncestorOf(target)) || !isBackKey(*key) ||
        !m_back->isVisible())
        return QWidget::eventFilter(watched, event);
    key->accept();
    if (type == QEvent::KeyPress && !key->isAutoRepeat())
        goBack();
    return true;
}

void NoteDetailScreen::keyPressEvent(QKeyEvent* event)
{
    // Escape reaches the page when nothing inside it took it (a selection to clear, a drawer
    // to shut); while the search shows in the bar, the page has no back arrow either.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        m_back->isVisible()) {
        event->accept();
        goBack();
        return;
    }
    QWidget::keyPressEvent(event);
}

double NoteDetailScreen::windowWidth() const
{
    const double given = m_env.windowWidth ? m_env.windowWidth() : 0;
    return given > 0 ? given : window()->width();
}

bool NoteDetailScreen::shouldHandOver(double windowWidth, const std::optional<QString>& openedNoteId)
{
    return windowWidth >= kHandoffMinWidth && trimmedNoteDetailId(openedNoteId).has_value();
}

void NoteDetailScreen::onRoutePopConfirmed()
{
    if (m_closed)
        return;
    m_closed = true;
    const std::optional<QString> opened =
        m_env.operations.openedNoteId ? m_env.operations.openedNoteId() : std::nullopt;
    const bool handOver = shouldHandOver(windowWidth(), opened);
    const editor::EditorLeaveIntent intent =
        handOver ? editor::EditorLeaveIntent::layoutHandoff : editor::EditorLeaveIntent::leaveToList;
    if (m_editor != nullptr && m_editor->content() != nullptr)
        m_editor->content()->captureAndScheduleLeavePersist(intent);
    else if (intent == editor::EditorLeaveIntent::leaveToList && m_env.operations.clearLastEditorSession)
        (void)m_env.operations.clearLastEditorSession();
    if (handOver) {
        if (m_env.tickHandoff)
            m_env.tickHandoff();
    } else if (m_noteId && opened == m_noteId && m_env.operations.setOpenedNoteId) {
        // Back to the list: the note is left.
        m_env.operations.setOpenedNoteId(std::nullopt);
    }
    ui_kit::FrameRepair::forceWakeScheduler(QStringLiteral("editorPopConfirmed"));
}

} // namespace mirt::preview
