/*
 * Builds the home screen and keeps it in step with the window width, the list tab, the note filter
 * and the site list. The constructor fills in the launch services, subscribes to the holders and
 * starts the launch after a frame. Shows, resizes and several holder changes lead to build(),
 * which sees to the first load of the notes, passes the width on and picks the wide or the narrow
 * layout. The navigation sheet opens through a modal layer coordinator, while its open and closing
 * flags live here. Work that runs in a later frame or resumes after a wait first checks m_alive,
 * as the screen may be gone.
 */
#include "shell/home_screen.h"

#include "commands/app_command_palette_bus.h"
#include "editor/note_editor_providers.h"
#include "editor_tools/note_editor_search_indicator_notifier.h"
#include "notes/note_list_notifier.h"
#include "notes/note_list_view.h"
#include "notes/opened_note_id_notifier.h"
#include "platform/frame_scheduler.h"
#include "platform/logging.h"
#include "platform/provider_container.h"
#include "publish/sites/publish_site_form_dialog.h"
#include "publish/preview/publish_narrow_preview_host.h"
#include "publish/preview/publish_preview_panel.h"
#include "publish/sites/publish_site_list_notifier.h"
#include "publish/sites/publish_site_list_view.h"
#include "shell/app_localizations.h"
#include "shell/app_routes.h"
#include "shell/desktop_layout_notifier.h"
#include "shell/desktop_list_tab_bar.h"
#include "shell/desktop_panel_toggle_counter_notifier.h"
#include "shell/desktop_window_service.h"
#include "shell/home_launch_note_editor.h"
#include "shell/home_narrow_app_bar.h"
#include "shell/home_wide_layout.h"
#include "shell/desktop_main_preview_area.h"
#include "preview/note_preview_screen.h"
#include "shell/note_preview_screen_builder.h"
#include "shell/wide_note_edge_keys.h"
#include "shell/wide_note_editor_host.h"
#include "shell/home_navigation_drawer.h"
#include "shell/layout_mode_coordinator.h"
#include "shell/locale_notifier.h"
#include "shell/navigation_sheet.h"
#include "shell/plain_message_page.h"
#include "shell/publish_desktop_preview_host.h"
#include "shell/privacy_policy_consent_gate.h"
#include "shell/quick_actions_service.h"
#include "spaces/create_app_note_choice.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/space_sidebar.h"
#include "update/update_manager.h"
#include "spaces/space_list_notifier.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/app_icons.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/desktop_compact_context.h"
#include "platform/localized_text.h"
#include "ui_kit/dismiss_counter_notifier.h"
#include "ui_kit/frame_repair.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QResizeEvent>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <cmath>

MIRT_LOGGING_CATEGORY(lcHomeScreen, "mirt.shell.home_screen")

namespace mirt::shell {

HomeScreen::HomeScreen(platform::ProviderContainer& container, HomeScreenOptions options,
                       QWidget* parent)
    : QWidget(parent), m_container(container), m_options(std::move(options)),
      m_searchIndicator(std::make_unique<editor_tools::NoteEditorSearchIndicatorNotifier>()),
      m_launchEditor(m_options.launchEditor), m_frame(new platform::FrameScheduler(this, this)),
      m_launch({}), m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("HomeScreen"));
    if (!m_launchEditor)
        m_launchEditor = std::make_shared<HomeLaunchNoteEditor>(container);

    // The launch's services: the real ones unless a test replaced them.
    HomeLaunchSequence::Services launch = m_options.launch;
    if (!launch.ensureConsent) {
        m_consentGate = std::make_unique<PrivacyPolicyConsentGate>(
            PrivacyPolicyConsentGate::standardOptions(container));
        // The service holds a raw pointer, so m_consentGate has to stay in place for as long as
        // the launch may ask for consent.
        launch.ensureConsent = [gate = m_consentGate.get()](QWidget* screen) {
            return gate->ensureAcceptedAfterLaunch(screen);
        };
    }
    if (!launch.scheduleColdStartCheck)
        launch.scheduleColdStartCheck = [&container] {
            update::UpdateManager::scheduleColdStartCheck(container);
        };
    if (!launch.prepareQuickActions)
        launch.prepareQuickActions = [] { return QuickActionsService::instance().prepare(); };
    if (!launch.consumeCreateNotePending)
        launch.consumeCreateNotePending = [] {
            return QuickActionsService::instance().consumeCreateNotePending();
        };
    if (!launch.createNote) {
        launch.createNote = [](QWidget* screen) -> QCoro::Task<void> {
            // The launch passes the screen as a plain widget; for anything other than a HomeScreen
            // no note is created.
            if (auto* home = qobject_cast<HomeScreen*>(screen))
                home->createNote();
            co_return;
        };
    }
    if (launch.editor == nullptr)
        launch.editor = m_launchEditor.get();
    if (launch.router == nullptr)
        launch.router = &container.read(routerProvider);
    if (!launch.restoreInWideEditor) {
        // Looks at m_wideEditor when called, not now, because no layout has been built yet.
        // Without an editor host, as when the options supply their own wide editor, nothing is
        // restored.
        launch.restoreInWideEditor = [this](const QString& noteId) {
            if (m_wideEditor)
                m_wideEditor->restoreOnLaunch(noteId);
        };
    }
    // The member starts out with empty services and gets the filled ones here, once the editor and
    // the consent gate they point to exist.
    m_launch = HomeLaunchSequence(std::move(launch));

    m_stack->setContentsMargins(0, 0, 0, 0);
    // Starting values for the comparisons in onListTabChanged() and onFilterChanged(). They are
    // read before the holders are connected, so that the first notification is not mistaken for a
    // change of tab or filter.
    m_lastListTab = container.read(desktopLayoutProvider).state().listTab;
    m_lastFilter = container.read(spaces::filterStateProvider).state();
    connectHolders();

    (void)awaitWindowReady();
    std::weak_ptr<bool> alive = m_alive;
    // Waits for a frame so that the launch does not run on a screen whose constructor is still at
    // work.
    m_frame->addPostFrameCallback([this, alive] {
        if (alive.lock())
            (void)m_launch.run(this);
    });
}

// The weak copies of m_alive held by callbacks and coroutines expire with the member; a failed
// lock() is what tells them not to touch the screen.
HomeScreen::~HomeScreen()
{
    *m_alive = false;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
}

QCoro::Task<void> HomeScreen::awaitWindowReady()
{
    // Taken before the first wait: afterwards the screen may already be destroyed, and m_alive
    // itself could no longer be read. For the same reason the check is repeated after each
    // co_await.
    std::weak_ptr<bool> alive = m_alive;
    co_await DesktopWindowService::instance().whenReady();
    if (!alive.lock())
        co_return;
    co_await platform::afterFrame(this);
    if (!alive.lock())
        co_return;
    // Kept as a member as well as passed on: a wide layout that already exists gets the value
    // here, and one built later takes it from the member in buildWideLayout().
    m_autoCloseEnabled = true;
    if (auto* wide = qobject_cast<HomeWideLayout*>(m_wide.data()))
        wide->setAutoCloseEnabled(true);
    build();
}

void HomeScreen::connectHolders()
{
    auto& layout = m_container.read(desktopLayoutProvider);
    // The tab is handled before build(), so a switch to the publish tab has already started its
    // refresh when the layout is looked at again.
    connect(&layout, &platform::NotifierBase::changed, this, [this] {
        onListTabChanged();
        build();
    });
    connect(&m_container.read(spaces::filterStateProvider), &platform::NotifierBase::changed, this,
            [this] { onFilterChanged(); });
    connect(&m_container.read(notes::noteListProvider), &platform::NotifierBase::changed, this,
            [this] { build(); });
    connect(&m_container.read(publish::publishSiteListProvider), &platform::NotifierBase::changed, this,
            [this] { syncNarrowBody(); });
    connect(&m_container.read(localeProvider), &platform::NotifierBase::changed, this, [this] {
        if (m_tabBar)
            m_tabBar->refreshTexts();
    });
    connect(&m_container.read(ui_kit::dismissNavigationAdaptiveSheetProvider),
            &platform::NotifierBase::changed, this, [this] {
                if (m_isNavigationSheetOpen)
                    requestDismissNavigationSheet();
            });
    connect(&m_container.read(desktopNavigationToggleRequestProvider),
            &platform::NotifierBase::changed, this, [this] {
                // Compares the width of the last build, so a toggle request is ignored while the
                // narrow layout is in use.
                if (m_buildWidth >= kWideWidth)
                    toggleNavigation();
            });
}

void HomeScreen::onListTabChanged()
{
    // The notification does not say what changed in the layout state, so the tab is compared with
    // the last one seen. Without this, any other layout change on the publish tab would refresh
    // the site list again.
    const DesktopListTab tab = m_container.read(desktopLayoutProvider).state().listTab;
    if (tab == m_lastListTab)
        return;
    m_lastListTab = tab;
    if (tab == DesktopListTab::publish) {
        auto& publish = m_container.read(publish::publishSiteListProvider);
        (void)publish.refresh();
        publish.notifyPublishTabVisible();
    }
    syncNarrowBody();
}

void HomeScreen::onFilterChanged()
{
    const spaces::FilterState filter = m_container.read(spaces::filterStateProvider).state();
    if (filter == m_lastFilter)
        return;
    m_lastFilter = filter;
    // A mounted note list view refreshes on its own (with its search text); the home screen
    // loads only for a list that nobody shows.
    std::weak_ptr<bool> alive = m_alive;
    // The filter is captured by value, so the callback passes on the filter of this very change,
    // even if another change follows before the frame.
    m_frame->addPostFrameCallback([this, alive, filter] {
        if (alive.lock())
            (void)m_container.read(notes::noteListProvider).refreshFromHomeAfterFilterChange(filter);
    });
}

// The layout follows the width of the whole window, not that of this widget, which may be smaller.
double HomeScreen::windowWidth() const
{
    return double(window()->width());
}

// Safe to call repeatedly: the first load is scheduled once at a time, and showWide() and
// showNarrow() return early while their layout is already the chosen one.
void HomeScreen::build()
{
    // A list that was never loaded is loaded once, after the frame.
    auto& notes = m_container.read(notes::noteListProvider);
    if (notes.state().needsFirstLoad() && !m_firstLoadScheduled) {
        m_firstLoadScheduled = true;
        std::weak_ptr<bool> alive = m_alive;
        m_frame->addPostFrameCallback([this, alive] {
            if (!alive.lock())
                return;
            // Cleared before the list is checked again, so that a later build can schedule another
            // load if the list still needs one.
            m_firstLoadScheduled = false;
            auto& list = m_container.read(notes::noteListProvider);
            // Checked a second time because something else may have loaded the list between the
            // build and this callback. The filter is also read only now, so the load uses the
            // current one.
            if (list.state().needsFirstLoad())
                (void)list.refresh(m_container.read(spaces::filterStateProvider).state());
        });
    }

    const double width = windowWidth();
    // onWindowMetricsChanged() compares the next window width with this value to see whether the
    // window became wider or narrower.
    m_lastScreenWidth = width;
    m_buildWidth = width;
    std::weak_ptr<bool> alive = m_alive;
    // The width is read again when the callback runs, so the coordinator gets the size of that
    // moment rather than the one this build saw.
    m_container.read(layoutModeCoordinatorProvider)
        .scheduleOnScreenWidthChanged(*m_frame, [this, alive] {
            if (!alive.lock())
                return;
            m_container.read(layoutModeCoordinatorProvider)
                .onScreenWidthChanged(m_container.read(routerProvider), windowWidth());
        });
    m_frame->scheduleFrame();

    if (width >= kWideWidth)
        showWide();
    else
        showNarrow();
}

void HomeScreen::showWide()
{
    // m_wideShown means nothing until a layout has been chosen once; m_layoutChosen keeps the
    // first call from returning here with an empty stack.
    if (m_layoutChosen && m_wideShown)
        return;
    m_layoutChosen = true;
    m_wideShown = true;
    if (m_narrow) {
        m_stack->removeWidget(m_narrow);
        // The other layout is dropped rather than kept hidden. It goes through deleteLater()
        // because the switch can happen inside an event or signal that one of its widgets is still
        // handling.
        m_narrow->deleteLater();
    }
    if (!m_wide) {
        m_wide = m_options.buildWideLayout ? m_options.buildWideLayout() : buildWideLayout();
        m_stack->addWidget(m_wide);
    }
    m_stack->setCurrentWidget(m_wide);
}

void HomeScreen::showNarrow()
{
    if (m_layoutChosen && !m_wideShown)
        return;
    m_layoutChosen = true;
    m_wideShown = false;
    if (m_wide) {
        m_stack->removeWidget(m_wide);
        m_wide->deleteLater();
    }
    if (!m_narrow) {
        m_narrow = buildNarrowLayout();
        m_stack->addWidget(m_narrow);
    }
    m_stack->setCurrentWidget(m_narrow);
    // A new narrow page starts at body index 0 with its app bar visible, whatever the tab, so it
    // is brought in line with the current state at once.
    syncNarrowBody();
}

QWidget* HomeScreen::buildSidebar(std::function<void()> onNavigate)
{
    if (m_options.buildSidebar)
        return m_options.buildSidebar(std::move(onNavigate));
    return new spaces::SpaceSidebar(m_container, std::move(onNavigate));
}

notes::NoteListView* HomeScreen::buildNoteListView()
{
    auto* router = &m_container.read(routerProvider);
    // The services below keep this pointer inside callbacks that may run after the notifier is
    // gone; they then answer as if no list were loaded.
    QPointer<spaces::SpaceListNotifier> spaceList(
        &m_container.read(spaces::spaceListNotifierProvider));
    notes::NoteListView::Services services = notes::NoteListView::servicesFrom(
        m_container, [router](const QString& location) { router->go(location); },
        [spaceList](const std::optional<QString>& spaceId) -> std::optional<QString> {
            // Gives no name while the list is missing or loading. Otherwise it is the name of the
            // space with that id; an absent or unknown id falls back to the first space, and an
            // empty list gives nothing.
            const auto* loaded = spaceList ? spaceList->state().valueOrNull() : nullptr;
            if (loaded == nullptr || spaceList->state().isLoading())
                return std::nullopt;
            for (const auto& item : loaded->spaces) {
                if (spaceId && item.space.id == *spaceId)
                    return item.space.name;
            }
            return loaded->spaces.empty() ? std::nullopt
                                          : std::optional(loaded->spaces.front().space.name);
        },
        noteListEditorLink());
    // Nothing and an empty hash differ: nothing means that the spaces are not known at the moment,
    // even if an older value is still held during loading, while an empty hash means that there
    // are none.
    services.listedSpaceNames = [spaceList]() -> std::optional<QHash<QString, QString>> {
        const auto* loaded = spaceList ? spaceList->state().valueOrNull() : nullptr;
        if (loaded == nullptr || spaceList->state().isLoading())
            return std::nullopt;
        QHash<QString, QString> names;
        for (const auto& item : loaded->spaces)
            names.insert(item.space.id, item.space.name);
        return names;
    };
    services.spaceList = spaceList.data();
    return new notes::NoteListView(std::move(services));
}

notes::NoteListEditorLink HomeScreen::noteListEditorLink() const
{
    // The editor beside the list lets go of a note the list deletes.
    QPointer<platform::ProviderContainer> container(&m_container);
    notes::NoteListEditorLink link;
    // Both actions do nothing once the container is gone, as the list may call them late in its
    // life.
    link.clearLastEditorSession = [container]() -> QCoro::Task<void> {
        if (container)
            co_await container->read(editor::lastEditorSessionManagerProvider).clear();
    };
    link.clearEditorUiAfterUnlink = [container]() -> QCoro::Task<void> {
        if (container)
            co_await container->read(editor::noteEditorActionsProvider).clearEditorUiAfterUnlink();
    };
    return link;
}

QWidget* HomeScreen::buildWideLayout()
{
    // The list column: the notes or the publish list above the list tab bar.
    auto* listColumn = new QWidget;
    listColumn->setObjectName(QStringLiteral("HomeWideListColumn"));
    auto* column = new QVBoxLayout(listColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* body = new QStackedWidget(listColumn);
    notes::NoteListView* noteList = buildNoteListView();
    // The order matters: the notes are index 0 and the publish list is index 1, which syncBody
    // below relies on.
    body->addWidget(noteList);
    body->addWidget(new publish::PublishSiteListView(m_container, true));
    column->addWidget(body, 1);
    column->addWidget(new DesktopListTabBar(m_container.read(desktopLayoutProvider), listColumn));
    auto& layout = m_container.read(desktopLayoutProvider);
    // Called once by hand for the tab that is already chosen, then on each layout change. The
    // connection has body as its context, so it ends when the wide layout is deleted.
    const auto syncBody = [body, &layout] {
        body->setCurrentIndex(layout.state().listTab == DesktopListTab::publish ? 1 : 0);
    };
    syncBody();
    connect(&layout, &platform::NotifierBase::changed, body, syncBody);

    std::weak_ptr<bool> alive = m_alive;
    // Navigating from the sidebar first returns to the notes tab, so the chosen space is not
    // picked behind the publish list.
    QWidget* sidebar = buildSidebar([this, alive] {
        if (alive.lock())
            m_container.read(desktopLayoutProvider).ensureNotesTabBeforeNavigation();
    });
    // Null when the options supply their own editor. The edge keys, the content hash source and
    // the window notice below are then left out, and m_wideEditor stays empty.
    WideNoteEditorHost* editorHost =
        m_options.buildWideEditor ? nullptr : new WideNoteEditorHost(m_container, m_searchIndicator.get());
    m_wideEditor = editorHost;
    if (editorHost != nullptr)
        new WideNoteEdgeKeys(noteList->listView(), editorHost);
    QWidget* editorArea = editorHost != nullptr ? editorHost : m_options.buildWideEditor();
    auto* wide = new HomeWideLayout(layout, sidebar, listColumn, editorArea);
    // The live preview beside the editor.
    wide->previewArea()->setPreviewFactory(
        [this, hashes = editorHost != nullptr ? editorHost->latestContentHashSource()
                                              : std::function<std::optional<uint64_t>()>()](
            const std::optional<QString>& noteId, QWidget* parent) -> QWidget* {
            // hashes is an empty function when there is no editor host to take content hashes
            // from.
            return NotePreviewScreenBuilder::buildEditorAttached(m_container, noteId, false, hashes, parent);
        });
    // Made once: on the notes tab it stays hidden under the editor, so its page and history
    // survive tab switches.
    wide->editorHost()->setPublishPreview(new publish::PublishPreviewPanel(m_container));
    if (editorHost != nullptr) {
        // The editor's title bar ends with the notice while the navigation panel has no room.
        editorHost->setNarrowWindowNotice(wide->navigationNotice());
        connect(wide, &HomeWideLayout::navigationNoticeChanged, editorHost,
                &WideNoteEditorHost::setNarrowWindowNotice);
    }
    // The layout keeps no sheet state of its own through these hooks: it asks for the open flag,
    // and opens or dismisses the sheet, by way of this screen.
    wide->setNavigationSheetHooks({
        [this] { return m_isNavigationSheetOpen; },
        [this] { (void)showNavigationSheet(this); },
        [this] { requestDismissNavigationSheet(); },
    });
    auto& router = m_container.read(routerProvider);
    // Whether the editor may sit inside the wide shell depends on the route, so it is worked out
    // now and again whenever the router's stack changes.
    const auto syncEmbeddable = [wide, &router] {
        wide->setEditorEmbeddable(
            LayoutModeCoordinator::shouldEmbedEditorInWideShell(router.location()));
    };
    syncEmbeddable();
    connect(&router, &AppRouter::stackChanged, wide, syncEmbeddable);
    auto& opened = m_container.read(notes::openedNoteIdProvider);
    // Set once by hand, since the connection below only reports later changes and a note may
    // already be open when this layout is built.
    wide->setOpenedNoteId(opened.state());
    connect(&opened, &platform::NotifierBase::changed, wide,
            [wide, &opened] { wide->setOpenedNoteId(opened.state()); });
    wide->setAutoCloseEnabled(m_autoCloseEnabled);
    return wide;
}

QWidget* HomeScreen::buildNarrowLayout()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("HomeNarrowLayout"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    HomeNarrowAppBar::Actions actions;
    actions.openDrawer = [this] { openStartDrawer(); };
    actions.newNote = [this] { m_container.read(routerProvider).go(QStringLiteral("/note/new")); };
    actions.newPublishSite = [this] { (void)publish::openPublishSiteCreateFlow(this); };
    actions.openSelector = [this] {
        commands::AppCommandPaletteBus::dispatch(m_container,
                                                 QStringLiteral("app.cmd.switch_space"));
    };
    m_appBar = new HomeNarrowAppBar(m_container, std::move(actions), page);
    column->addWidget(m_appBar);

    m_body = new QStackedWidget(page);
    m_body->setObjectName(QStringLiteral("HomeNarrowBody"));
    m_noteList = buildNoteListView();
    // syncNarrowBody() picks pages by number: 0 for the notes, 1 for the publish list and 2 for
    // the site preview. A page added in between would shift them.
    m_body->addWidget(m_noteList);
    m_body->addWidget(new publish::PublishSiteListView(m_container, false));
    m_body->addWidget(new publish::PublishNarrowPreviewHost(m_container));
    column->addWidget(m_body, 1);

    m_tabBar = new DesktopListTabBar(m_container.read(desktopLayoutProvider), page);
    column->addWidget(m_tabBar);

    // A child of the page, not part of its column, so it can cover the app bar, the body and the
    // tab bar alike. It is deleted together with the page.
    m_drawer = new HomeNavigationDrawer(page);
    // After navigating, the drawer closes to reveal the result. The check is needed because the
    // sidebar can be built by a function from the options, which decides when this is called.
    m_drawer->setContent(buildSidebar([this] {
        m_container.read(desktopLayoutProvider).ensureNotesTabBeforeNavigation();
        if (m_drawer)
            m_drawer->close();
    }));
    connect(m_drawer, &HomeNavigationDrawer::closed, this,
            [] { ui_kit::FrameRepair::fixDrawerScheduledFrame(false); });
    return page;
}

void HomeScreen::syncNarrowBody()
{
    if (!m_body)
        return;
    const bool publish =
        m_container.read(desktopLayoutProvider).state().listTab == DesktopListTab::publish;
    // The publish tab shows the site preview in place of the list while one is shown, without
    // the app bar.
    const bool previewShown =
        publish &&
        m_container.read(publish::publishSiteListProvider).state().narrowPreviewSurfaceVisible();
    // For example, the publish tab with a visible preview gives 2, the publish tab without one
    // gives 1, and the notes tab gives 0 even if the site list still reports a preview.
    m_body->setCurrentIndex(previewShown ? 2 : (publish ? 1 : 0));
    if (m_appBar)
        m_appBar->setVisible(!previewShown);
    if (m_drawer) {
        // On the publish tab a drag from the left third of the page no longer opens the drawer,
        // and one that is already open is closed.
        m_drawer->setEdgeDragEnabled(!publish);
        if (publish && m_drawer->isOpen())
            m_drawer->close();
    }
}

bool HomeScreen::hasStartDrawer() const
{
    return !m_wideShown && m_drawer;
}

void HomeScreen::closeStartDrawer()
{
    if (m_drawer)
        m_drawer->close();
}

void HomeScreen::openStartDrawer()
{
    if (m_drawer && !m_wideShown)
        m_drawer->open();
}

// The choice depends on the filter type and the window width: nothing, a blank note in the editor
// already on screen, or the route for a new note. The launch also ends up here through its
// createNote service.
void HomeScreen::createNote()
{
    const auto shown = m_container.read(spaces::filterStateProvider).state().type();
    switch (spaces::chooseCreateAppNote(shown, windowWidth())) {
    case spaces::CreateAppNoteChoice::nothing:
        return;
    case spaces::CreateAppNoteChoice::blankNoteInPlace:
        (void)m_launchEditor->startBlankNoteSession();
        return;
    case spaces::CreateAppNoteChoice::openNoteRoute:
        m_container.read(routerProvider).go(QStringLiteral("/note/new"));
        return;
    }
}

void HomeScreen::toggleNavigation()
{
    // The wide layout decides by itself how to react to a toggle and may come back through its
    // hooks to open the sheet. Without it, the sheet is opened directly.
    if (auto* wide = qobject_cast<HomeWideLayout*>(m_wide.data()); wide && m_wideShown) {
        wide->handleNavigationToggle();
        return;
    }
    (void)showNavigationSheet(this);
}

// Opens the navigation sheet over context and returns when the coordinator's request is done. The
// coordinator runs the inner coroutine, possibly later, so everything that coroutine needs is
// captured as a guard.
QCoro::Task<void> HomeScreen::showNavigationSheet(QWidget* context)
{
    std::weak_ptr<bool> alive = m_alive;
    QPointer<QWidget> contextGuard(context);
    if (!contextGuard)
        co_return;
    auto& layer = m_container.read(ui_kit::appModalLayerCoordinatorProvider);
    QPointer<ui_kit::AppModalLayerCoordinator> layerGuard(&layer);
    co_await layer.requestOpen(
        ui_kit::AppModalSurfaceId::navigationSheet,
        [this, alive, contextGuard, layerGuard]() -> QCoro::Task<> {
            // The screen or the context may have gone while the request waited. The coordinator is
            // still told that the surface is closed, as it would otherwise go on counting it as
            // open.
            if (!alive.lock() || !contextGuard) {
                if (layerGuard)
                    layerGuard->notifyClosed(ui_kit::AppModalSurfaceId::navigationSheet);
                co_return;
            }
            // Set before the sidebar is built, so the flag already holds while the sheet is being
            // put together. The other two are reset so that nothing from an earlier sheet is left.
            m_isNavigationSheetOpen = true;
            m_closeNavigationSheet = nullptr;
            m_navigationSheetCloseRequested = false;
            try {
                // Navigating inside the sheet returns to the notes tab and then asks the sheet to
                // close through requestDismissNavigationSheet(), so repeated choices send one
                // close request.
                QWidget* sidebar = buildSidebar([this, alive] {
                    if (!alive.lock())
                        return;
                    m_container.read(desktopLayoutProvider).ensureNotesTabBeforeNavigation();
                    requestDismissNavigationSheet();
                });
                auto* sheet = new NavigationSheet(sidebar);
                const AppLocalizations* texts = AppLocalizations::of(this);
                sheet->setAccessibleName(texts != nullptr && texts->isChinese()
                                             ? QStringLiteral("空间")
                                             : QStringLiteral("Space"));
                m_navigationSheet = sheet;
                QPointer<NavigationSheet> sheetGuard(sheet);
                // Holds a guarded pointer, so a close request that arrives after the sheet was
                // deleted has no effect.
                m_closeNavigationSheet = [sheetGuard] {
                    if (sheetGuard)
                        sheetGuard->requestClose();
                };
                // Resumes once the sheet is done. A failure here or while building the sidebar is
                // logged below, and the clean-up after the catch block still runs.
                co_await sheet->present(contextGuard);
            } catch (...) {
                platform::Logging::logFailure(
                    lcHomeScreen(), QStringLiteral("Showing the navigation panel failed: "),
                    std::current_exception(), platform::Logging::captureStackTrace());
            }
            if (layerGuard)
                layerGuard->notifyClosed(ui_kit::AppModalSurfaceId::navigationSheet);
            // The sheet may outlast the screen, so the members are reset only if it is still
            // there. The coordinator was informed above either way, under its own guard.
            if (alive.lock()) {
                m_isNavigationSheetOpen = false;
                m_closeNavigationSheet = nullptr;
                m_navigationSheetCloseRequested = false;
                m_navigationSheet = nullptr;
            }
        });
}

void HomeScreen::requestDismissNavigationSheet()
{
    // Lets one close request through per sheet. Sidebar navigation, the dismiss notifier and a
    // width change can all ask during the same closing slide, and the later ones stop here.
    if (m_navigationSheetCloseRequested || !m_closeNavigationSheet)
        return;
    m_navigationSheetCloseRequested = true;
    try {
        m_closeNavigationSheet();
    } catch (...) {
        platform::Logging::logFailure(lcHomeScreen(),
                                      QStringLiteral("Closing the navigation panel failed: "),
                                      std::current_exception());
        // The close did not go through, so the flag is taken back and a later request may try
        // again.
        m_navigationSheetCloseRequested = false;
    }
}

// Has to run before build() for the same resize, because build() overwrites m_lastScreenWidth and
// the difference would then be 0.
void HomeScreen::onWindowMetricsChanged(double width)
{
    if (!m_isNavigationSheetOpen)
        return;
    const std::optional<double> previous = m_lastScreenWidth;
    m_lastScreenWidth = width;
    // Only the width counts: going from 900 to 901 closes the sheet, while a change of height
    // alone leaves it open.
    if (previous && std::abs(*previous - width) >= 1.0) {
        std::weak_ptr<bool> alive = m_alive;
        // The close is put off until after the frame, so the sheet is not taken down in the middle
        // of handling the resize.
        m_frame->addPostFrameCallback([this, alive] {
            if (alive.lock())
                requestDismissNavigationSheet();
        });
    }
}

void HomeScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Tests of the installed program, which cannot look inside it, wait for this line.
    if (!m_shownOnce) {
        m_shownOnce = true;
        qCDebug(lcHomeScreen) << "home screen shown";
    }
    // The screen can be shown again inside another window, so the filter moves from the old window
    // to the new one. Otherwise resizes of the new window would go unnoticed.
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    // The width is read from window(), which may have changed since the last build, so the layout
    // is chosen again on each show.
    build();
}

void HomeScreen::paintEvent(QPaintEvent*)
{
    // The frame around the pages keeps a fixed colour of its own; the screen is drawn in the
    // theme's, so that both brightnesses read.
    QPainter painter(this);
    painter.fillRect(rect(), ui_kit::AppThemeNotifier::of(this).scheme.surface);
}

void HomeScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Covers a resize of the screen itself; the event filter covers that of the window. Both may
    // call build() for one change, which costs little as the layout stays the same.
    build();
}

bool HomeScreen::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize) {
        // The metrics change comes before the build that the new size causes.
        onWindowMetricsChanged(double(static_cast<QResizeEvent*>(event)->size().width()));
        build();
    }
    // The window's events are only observed here: the base class decides the result, so the window
    // still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

} // namespace mirt::shell
