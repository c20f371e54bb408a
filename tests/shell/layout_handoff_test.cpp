/*
 * Exercises the switch between the narrow and the wide layout, which happens between 599 and 600
 * pixels. The slots use a bare window attached as the root navigator and a fresh provider
 * container. They drive the real coordinator, router and command objects read from or built on
 * that container, then look at the route, the opened-note id and a set of counters. Those counters
 * are the main evidence: a dismissal, a handoff or a panel request shows up as a number that went
 * up by one. The coordinator compares a width with the mode it recorded before, so a test of a
 * crossing must first record a starting mode.
 */
#include "commands/app_command_palette_bus.h"
#include "commands/app_command_palette_lifecycle.h"
#include "notes/note_list_search_focus_request_notifier.h"
#include "notes/opened_note_id_notifier.h"
#include "platform/frame_scheduler.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/preferences_provider.h"
#include "qtest_registry.h"
#include "shell/app_routes.h"
#include "shell/app_shell_commands.h"
#include "shell/core_library_bootstrap_state.h"
#include "shell/desktop_panel_toggle_counter_notifier.h"
#include "shell/desktop_panel_toggle_requests.h"
#include "shell/layout_handoff_restore_tick_notifier.h"
#include "shell/layout_mode_coordinator.h"
#include "shell/note_detail_page_builder.h"
#include "shell/open_app_settings.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/dismiss_counter_notifier.h"

#include <QSignalSpy>
#include <QTest>
#include <memory>

using namespace mirt::shell;
using mirt::platform::ProviderContainer;
using mirt::ui_kit::AppModalSurfaceId;

namespace {

// Builds the container the tests share their state through. The bootstrap seed is set through a
// free function and not through the container, so it outlives the container and cleanup() has to
// reset it. The preference store is replaced before anything is read, so the providers that need
// preferences get the in-memory one and the tests leave nothing on disk.
std::unique_ptr<ProviderContainer> makeHandoffContainer()
{
    seedCoreLibraryBootstrap(CoreLibraryBootstrapState::ready(QStringLiteral("/tmp/docs")));
    auto container = std::make_unique<ProviderContainer>();
    container->overrideWith(mirt::platform::preferencesStoreProvider, [](ProviderContainer&) {
        return std::make_unique<mirt::platform::InMemoryPreferencesStore>();
    });
    return container;
}

// The narrow note page joined to the shell, with the note work reduced to the opened-note id.
std::unique_ptr<mirt::preview::NoteDetailScreen> makeNotePage(ProviderContainer& container,
                                                              const QString& noteId)
{
    // Starts from the real page environment and then replaces only the two operations that deal
    // with the opened id.
    mirt::preview::NoteDetailScreen::Environment env =
        NoteDetailPageBuilder::environment(container, false);
    // Both lambdas keep this raw pointer into the container, so the page must be destroyed before
    // the container. The tests hold the page in a local variable, which goes before cleanup()
    // releases the container.
    auto* opened = &container.read(mirt::notes::openedNoteIdProvider);
    env.operations.setOpenedNoteId = [opened](std::optional<QString> id) { opened->set(std::move(id)); };
    env.operations.openedNoteId = [opened] { return opened->state(); };
    auto page = std::make_unique<mirt::preview::NoteDetailScreen>(std::move(env), noteId,
                                                                  QStringLiteral("open_note"));
    // The page does not follow the router by itself here. Without this call, leaving its route
    // would not reach it, and the test that pops the note page relies on that.
    NoteDetailPageBuilder::watchRoute(container, *page);
    return page;
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and each data row, so no row sees
// the window, route or counters of the one before.
class LayoutHandoffTest final : public QObject {
    Q_OBJECT

    // A window standing for the application's, attached as the root navigator so that the
    // note page reads its width.
    std::unique_ptr<QWidget> m_window;
    // Counters start at 0 in a new container, which is why the tests compare them with absolute
    // values.
    std::unique_ptr<ProviderContainer> m_container;

    LayoutModeCoordinator& coordinator() { return m_container->read(layoutModeCoordinatorProvider); }
    AppRouter& router() { return m_container->read(routerProvider); }
    int navigationDismissals() { return m_container->read(mirt::ui_kit::dismissNavigationAdaptiveSheetProvider).state(); }
    int editorDismissals() { return m_container->read(mirt::ui_kit::dismissEditorAdaptiveSheetProvider).state(); }
    int handoffTicks() { return m_container->read(layoutHandoffRestoreTickProvider).state(); }

    // Moves the window to `width` and runs the width check, waiting for a mode change.
    void crossTo(int width, bool expectChange)
    {
        // The window is resized as well as passing the width on, because the note page takes its
        // width from the window and the coordinator takes it from the argument. The two must
        // agree.
        m_window->resize(width, 700);
        // The spy has to exist before the check starts, or a signal sent during the call would be
        // missed.
        QSignalSpy finished(&coordinator(), &LayoutModeCoordinator::modeChangeFinished);
        coordinator().onScreenWidthChanged(router(), width);
        // A change finishes in its own time, so it is waited for. A failed check in this helper
        // returns from the helper only, and the calling test goes on with the failure recorded.
        if (expectChange)
            QTRY_COMPARE(finished.size(), 1);
        else
            QCOMPARE(finished.size(), 0);
    }

private slots:
    // Starts at 599, the widest width that still counts as narrow, so a test that needs a wide
    // window must resize it itself.
    void init()
    {
        m_container = makeHandoffContainer();
        m_window = std::make_unique<QWidget>();
        m_window->resize(599, 700);
        appRootNavigatorKey().attach(m_window.get());
    }

    // Runs after a failed test too. The key is detached first so that it never names a deleted
    // widget, and the window goes before the container.
    void cleanup()
    {
        appRootNavigatorKey().attach(nullptr);
        m_window.reset();
        m_container.reset();
        resetCoreLibraryBootstrapSeedForTesting();
    }

    // Requests made before a frame runs are merged: three calls followed by one flush run one
    // check. The flush also clears the scheduled mark, so the fourth request is accepted and
    // brings the count from 1 to 2. If the mark stayed set, later width changes would go
    // unnoticed.
    void severalBuildsInOneFrameCheckOnce()
    {
        mirt::platform::FrameScheduler frame(m_window.get());
        int checks = 0;
        for (int i = 0; i < 3; ++i)
            coordinator().scheduleOnScreenWidthChanged(frame, [&checks] { ++checks; });
        QVERIFY(coordinator().isWidthCheckScheduled());
        frame.flush();
        QCOMPARE(checks, 1);
        QVERIFY(!coordinator().isWidthCheckScheduled());
        coordinator().scheduleOnScreenWidthChanged(frame, [&checks] { ++checks; });
        frame.flush();
        QCOMPARE(checks, 2);
    }

    // The two rows lie on either side of the boundary: 599 is recorded as narrow and 600 as wide.
    void firstCheckOnlyRecords_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 599;
        QTest::newRow("wide") << 600;
    }

    // The first check has no earlier mode to compare with, so it is not a change. Even at 600
    // pixels on a note route, which a real widening would leave, the route stays and nothing is
    // dismissed.
    void firstCheckOnlyRecords()
    {
        QFETCH(int, width);
        router().go(QStringLiteral("/note/x"));
        crossTo(width, false);
        QCOMPARE(coordinator().lastIsWide(), std::optional<bool>(width >= 600));
        QCOMPARE(router().location(), QStringLiteral("/note/x"));
        QCOMPARE(navigationDismissals(), 0);
    }

    // The second row opens the same page but blanks the id afterwards. An id of spaces counts as
    // no note, so the route still changes while the handoff counter stays at 0.
    void wideningLeavesTheNotePageAndHandsTheNoteOver_data()
    {
        QTest::addColumn<bool>("noteOpen");
        QTest::addColumn<int>("ticks");
        QTest::newRow("with an opened id") << true << 1;
        QTest::newRow("without one") << false << 0;
    }

    // Crosses from a recorded narrow mode to a wide one with the note page on top. The route falls
    // back to "/" with nothing beneath it, both kinds of sheet are dismissed once, and the handoff
    // counter tells whether there was a note to restore.
    void wideningLeavesTheNotePageAndHandsTheNoteOver()
    {
        QFETCH(bool, noteOpen);
        QFETCH(int, ticks);
        // Records the narrow mode. Without it the check at 600 would be a first check and would
        // change nothing.
        crossTo(599, false);
        router().go(QStringLiteral("/note/x"), QStringLiteral("open_note"));
        const auto page = makeNotePage(*m_container, QStringLiteral("x"));
        auto& opened = m_container->read(mirt::notes::openedNoteIdProvider);
        // The page reports its id in a later turn. Waiting here makes sure that this write comes
        // before the blank one below and cannot undo it.
        QTRY_COMPARE(opened.state(), std::optional<QString>(QStringLiteral("x")));
        if (!noteOpen)
            opened.set(QStringLiteral("  "));

        crossTo(600, true);
        QCOMPARE(router().location(), QStringLiteral("/"));
        QCOMPARE(router().stack().size(), 1);
        QCOMPARE(navigationDismissals(), 1);
        QCOMPARE(editorDismissals(), 1);
        QCOMPARE(handoffTicks(), ticks);
    }

    // Begins wide, so the crossing to 599 is the first change and the return to 600 the second.
    // Each adds one dismissal, giving 1 and then 2, while "/pdf-export" stays because it is not
    // among the routes that converge.
    void narrowingBackClosesSurfacesAndKeepsTheRoute()
    {
        crossTo(600, false);
        router().go(QStringLiteral("/pdf-export"));
        crossTo(599, true);
        QCOMPARE(router().location(), QStringLiteral("/pdf-export"));
        QCOMPARE(navigationDismissals(), 1);
        QCOMPARE(editorDismissals(), 1);
        // Widening on a page that is not the narrow layout's keeps it too.
        crossTo(600, true);
        QCOMPARE(router().location(), QStringLiteral("/pdf-export"));
        QCOMPARE(navigationDismissals(), 2);
    }

    // The other way to leave a note page: popped with no change of layout. The opened id is
    // already cleared when pop() returns, and no handoff is counted because there is no wide
    // layout to take the note.
    void closingTheNotePageOnANarrowWindowLeavesTheNote()
    {
        router().go(QStringLiteral("/note/y"));
        const auto page = makeNotePage(*m_container, QStringLiteral("y"));
        QTRY_COMPARE(m_container->read(mirt::notes::openedNoteIdProvider).state(),
                     std::optional<QString>(QStringLiteral("y")));
        router().pop();
        QCOMPARE(handoffTicks(), 0);
        QCOMPARE(m_container->read(mirt::notes::openedNoteIdProvider).state(), std::nullopt);
    }

    // Paths match with deeper segments and with a query behind them, but by whole segments:
    // "/preview" converges and "/previewer" does not.
    void convergingRoutes_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("converge");
        QTest::newRow("note") << "/note/abc" << true;
        QTest::newRow("preview") << "/preview" << true;
        QTest::newRow("settings") << "/settings/deploy" << true;
        QTest::newRow("browser") << "/webBrowser?url=https%3A%2F%2Fa.test" << true;
        QTest::newRow("site preview") << "/publish-preview/3" << true;
        QTest::newRow("home") << "/" << false;
        QTest::newRow("pdf export") << "/pdf-export" << false;
        QTest::newRow("preview prefix only") << "/previewer" << false;
    }

    // For these locations the two questions are opposites: a route that converges is one the wide
    // shell does not embed its editor for.
    void convergingRoutes()
    {
        QFETCH(QString, location);
        QFETCH(bool, converge);
        QCOMPARE(LayoutModeCoordinator::shouldConvergeRoute(location), converge);
        QCOMPARE(LayoutModeCoordinator::shouldEmbedEditorInWideShell(location), !converge);
    }

    // One row on each side of the boundary. A narrow window has no desktop panels to toggle, so
    // its requests leave the counters at 0.
    void panelRequestsTickOnlyOnWideWindows_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("ticks");
        QTest::newRow("599") << 599 << 0;
        QTest::newRow("600") << 600 << 1;
    }

    // The width that decides is the window's, found from a child widget. The three requests go to
    // separate counters, and a request without a widget adds nothing: at 600 the preview is asked
    // for twice, yet its counter is 1.
    void panelRequestsTickOnlyOnWideWindows()
    {
        QFETCH(int, width);
        QFETCH(int, ticks);
        m_window->resize(width, 700);
        QWidget child(m_window.get());
        DesktopPanelToggleRequests::requestPreviewFromContext(*m_container, &child);
        DesktopPanelToggleRequests::requestPropertiesFromContext(*m_container, &child);
        DesktopPanelToggleRequests::requestNavigationFromContext(*m_container, &child);
        DesktopPanelToggleRequests::requestPreviewFromContext(*m_container, nullptr);
        QCOMPARE(m_container->read(desktopPreviewToggleRequestProvider).state(), ticks);
        QCOMPARE(m_container->read(desktopPropertiesToggleRequestProvider).state(), ticks);
        QCOMPARE(m_container->read(desktopNavigationToggleRequestProvider).state(), ticks);
    }

    void togglePreviewCommandTicksOnlyWhenWide_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("ticks");
        QTest::newRow("599") << 599 << 0;
        QTest::newRow("600") << 600 << 1;
    }

    void togglePreviewCommandTicksOnlyWhenWide()
    {
        QFETCH(int, width);
        QFETCH(int, ticks);
        m_window->resize(width, 700);
        // Deleted by hand at the end of the test, before cleanup() releases the window and the
        // container it was given.
        auto* lifecycle = new mirt::commands::AppCommandPaletteLifecycle(
            *m_container, [] { return new QWidget; }, m_window.get());
        lifecycle->setContextResolver([this] { return m_window.get(); });
        AppShellCommands::install(*lifecycle, *m_container);
        mirt::commands::AppCommandPaletteBus::dispatch(*m_container,
                                                       QStringLiteral("app.cmd.toggle_preview"));
        QCOMPARE(m_container->read(desktopPreviewToggleRequestProvider).state(), ticks);
        // Shows that the preview command raised its own counter and no navigation request.
        QCOMPARE(m_container->read(desktopNavigationToggleRequestProvider).state(), 0);
        mirt::commands::AppCommandPaletteBus::dispatch(*m_container,
                                                       QStringLiteral("app.cmd.open_settings"));
        // Only the narrow window goes to a settings route. A wide one opens settings as a modal,
        // which wideSettingsOpenTheModal() covers.
        if (width < 600)
            QCOMPARE(router().location(), QStringLiteral("/settings"));
        delete lifecycle;
    }

    // Runs at the 599 pixels set by init(), so unlike the preview toggle this request is counted
    // on a narrow window.
    void searchNoteListCommandAsksTheListForItsField()
    {
        auto* lifecycle = new mirt::commands::AppCommandPaletteLifecycle(
            *m_container, [] { return new QWidget; }, m_window.get());
        lifecycle->setContextResolver([this] { return m_window.get(); });
        AppShellCommands::install(*lifecycle, *m_container);
        // The chord and the palette both come here.
        mirt::commands::AppCommandPaletteBus::dispatch(
            *m_container, QStringLiteral("app.cmd.focus_note_list_search"));
        QCOMPARE(m_container->read(mirt::notes::noteListSearchFocusRequestProvider).state(), 1);
        delete lifecycle;
    }

    // The two entry points treat the stack differently. Deploy settings go on top of the note, so
    // a pop returns to it, while general settings replace the stack and leave "/" beneath them.
    void narrowSettingsUseRoutes()
    {
        router().go(QStringLiteral("/note/z"));
        OpenAppSettings::showDeploy(m_window.get(), *m_container, router());
        QCOMPARE(router().location(), QStringLiteral("/settings/deploy"));
        router().pop();
        QCOMPARE(router().location(), QStringLiteral("/note/z"));

        OpenAppSettings::show(m_window.get(), *m_container, router());
        QCOMPARE(router().location(), QStringLiteral("/settings"));
        QCOMPARE(router().stack().size(), 2); // "/" under it: the stack was replaced
        QCOMPARE(router().stack().front().matchedPath, QStringLiteral("/"));
    }

    void wideSettingsOpenTheModal()
    {
        m_window->resize(800, 700);
        // The modal needs a window that is really on screen, so the test waits for it to be
        // exposed before asking for settings.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        auto& layer = m_container->read(mirt::ui_kit::appModalLayerCoordinatorProvider);
        OpenAppSettings::showDeploy(m_window.get(), *m_container, router());
        QTRY_VERIFY(layer.activeSurfaceId() == AppModalSurfaceId::desktopSettings);
        QCOMPARE(router().location(), QStringLiteral("/"));
        // The dismissal is a coroutine. waitFor() runs an event loop until it ends, so the modal
        // is not left open when the window is destroyed.
        QCoro::waitFor(layer.dismissAll());
        QTRY_VERIFY(!layer.activeSurfaceId());
    }
};

// The class with Q_OBJECT is defined in a source file, so the moc output has to be included after
// it.
MIRT_REGISTER_QTEST(LayoutHandoffTest)
#include "layout_handoff_test.moc"
