/*
 * Tests the home screen as a shown window over a fresh provider container: its narrow and wide
 * layouts, app bar, drawer, navigation sheet and lists. init() builds the container with an
 * in-memory preferences store and a fake publish core, showHome() puts a screen of a given width
 * on it, and cleanup() tears both down in reverse. The screen defers work to frames and
 * coroutines, so tests flush its frame scheduler, finish animations by hand or poll before they
 * check. Some tests call only static functions of the bar, drawer and sheet.
 */
#include "analytics/analytics_service_provider.h"
#include "notes/note_list_links.h"
#include "notes/note_list_model.h"
#include "notes/note_list_notifier.h"
#include "notes/note_list_view.h"
#include "notes/recent_opened_notes_notifier.h"
#include "spaces/space_list_links.h"
#include "spaces/space_list_notifier.h"
#include "platform/frame_scheduler.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/preferences_provider.h"
#include "qtest_registry.h"
#include "shell/core_library_bootstrap_state.h"
#include "shell/desktop_layout_notifier.h"
#include "shell/desktop_list_tab_bar.h"
#include "shell/desktop_panel_toggle_counter_notifier.h"
#include "spaces/space_sidebar.h"
#include "ui_kit/desktop_sidebar_list_item.h"
#include "shell/home_narrow_app_bar.h"
#include "shell/home_narrow_app_bar_model.h"
#include "shell/home_navigation_drawer.h"
#include "shell/home_screen.h"
#include "spaces/space_sidebar.h"
#include "ui_kit/desktop_sidebar_list_item.h"
#include "shell/navigation_sheet.h"
#include "core_bridge/core_lib_api.h"
#include "publish/sites/publish_site_list_notifier.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/provider_scope.h"
#include "ui_kit/dismiss_counter_notifier.h"

#include <QCoro/QCoroTask>
#include <QListView>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <climits>
#include <memory>

using namespace mirt::shell;
using mirt::platform::ProviderContainer;
using mirt::spaces::FilterState;
using mirt::spaces::SpaceListValue;
using mirt::spaces::SpaceListWithCountOut;

namespace {

// Counts the list loads the home screen asks the publish site list for.
class CountingPublishCore final : public mirt::core_bridge::CoreLibApi {
public:
    int listLoads = 0;
    // Completes at once with an empty list, so the count is the only thing a test needs to watch.
    QCoro::Task<mirt::core_bridge::PublishSiteListOut> publishSiteList() override
    {
        ++listLoads;
        co_return mirt::core_bridge::PublishSiteListOut{};
    }
};

// Builds the container for one test. The overrides go in before any widget reads from it, so the
// first read already gets the fakes.
std::unique_ptr<ProviderContainer> makeHomeContainer(std::shared_ptr<CountingPublishCore> core)
{
    // This seed is held outside the container and outlives it, which is why cleanup() resets it
    // separately.
    seedCoreLibraryBootstrap(CoreLibraryBootstrapState::ready(QStringLiteral("/tmp/docs")));
    auto container = std::make_unique<ProviderContainer>();
    container->overrideWith(mirt::platform::preferencesStoreProvider, [](ProviderContainer&) {
        return std::make_unique<mirt::platform::InMemoryPreferencesStore>();
    });
    // The factory holds a shared pointer to the core, so the core lives as long as the container
    // may call it.
    container->overrideWith(mirt::publish::publishSiteListProvider, [core](ProviderContainer&) {
        return std::make_unique<mirt::publish::PublishSiteListNotifier>(
            [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
            [](QString) -> QCoro::Task<void> { co_return; },
            [core]() -> mirt::core_bridge::CoreLibApi& { return *core; },
            [](const std::exception_ptr&, const QString&) {});
    });
    return container;
}

// One note in space "s1", and the space list with a rename that later listings answer.
class SpacesAndNotesCore final : public mirt::core_bridge::CoreLibApi {
public:
    // The single source for both listings. A rename changes only this field, so it becomes visible
    // when a list is fetched again.
    QString spaceName = QStringLiteral("Work");

    QCoro::Task<mirt::core_bridge::NoteListOut>
    noteList(mirt::core_bridge::NoteListArgs args) override
    {
        // One page; the page after it is empty.
        if (args.cursor)
            co_return mirt::core_bridge::NoteListOut{};
        mirt::core_bridge::NoteItem note;
        note.id = QStringLiteral("n1");
        note.title = QStringLiteral("Plans");
        note.updatedAt = QStringLiteral("2024-03-05T14:07:00Z");
        note.spaceId = QStringLiteral("s1");
        note.spaceName = spaceName;
        // The empty second value means that there is no further page.
        co_return mirt::core_bridge::NoteListOut{
            mirt::core_bridge::CoreList<mirt::core_bridge::NoteItem>({note}), std::nullopt};
    }
    QCoro::Task<mirt::core_bridge::SpaceListOut> spaceList() override
    {
        co_return mirt::core_bridge::SpaceListOut{mirt::core_bridge::CoreList<
            mirt::core_bridge::SpaceItem>({{QStringLiteral("s1"), spaceName}})};
    }
    QCoro::Task<mirt::core_bridge::NoteCount> noteCount() override
    {
        co_return mirt::core_bridge::NoteCount{};
    }
    // Ignores the id, as there is only one space to rename.
    QCoro::Task<void> spaceUpdate(QString, QString name) override
    {
        spaceName = std::move(name);
        co_return;
    }
};

// Gives the readiness links an object to connect to. It never announces a change, so readiness is
// whatever the callback passed with it answers.
class ReadySource final : public mirt::platform::NotifierBase {};

// The texts painted on it; everything else is dropped.
class PaintedTexts final : public QPaintDevice {
public:
    // Points the engine at this object's own list, so what is painted ends up in texts and the
    // device has to outlive the painting.
    explicit PaintedTexts(QSize size) : m_size(size) { m_engine.texts = &texts; }
    QStringList texts;

    [[nodiscard]] QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    // Describes a plain 32 bit surface at 96 dpi. The values have to agree with each other, since
    // painting and font sizes are worked out from them.
    [[nodiscard]] int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmDepth:
            return 32;
        case PdmWidthMM:
            // Pixels to millimetres at 96 dpi, 25.4 / 96 kept in integers: 960 pixels give 254 mm.
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt divides this by the same scale to get the fractional ratio, so the result is 1,
            // in line with the case above.
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine final : public QPaintEngine {
    public:
        // Claims every feature, so that QPainter hands drawing on as it is instead of emulating a
        // missing feature with other calls.
        Engine() : QPaintEngine(QPaintEngine::AllFeatures) {}
        // Null until the device's constructor sets it; nothing may be painted before that.
        QStringList* texts = nullptr;
        // A painter becomes active only if this returns true.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        // Stores one entry for each text run, so contains() on the list matches a whole run and
        // not a part of it.
        void drawTextItem(const QPointF&, const QTextItem& item) override { *texts << item.text(); }
        [[nodiscard]] Type type() const override { return QPaintEngine::User; }
    };
    QSize m_size;
    // Mutable because paintEngine() is const but has to return a pointer that can be written
    // through.
    mutable Engine m_engine;
};

// Makes a list value in its loaded state. With no arguments it is loaded and empty, which differs
// from one that is still loading.
SpaceListValue loadedSpaces(std::initializer_list<std::pair<const char*, const char*>> spaces)
{
    SpaceListWithCountOut out;
    for (const auto& [id, name] : spaces) {
        mirt::spaces::SpaceItemWithCount item;
        item.space.id = QString::fromUtf8(id);
        item.space.name = QString::fromUtf8(name);
        out.spaces.push_back(item);
    }
    return SpaceListValue::data(out);
}

} // namespace

class HomeScreenTest final : public QObject {
    Q_OBJECT

    std::unique_ptr<ProviderContainer> m_container;
    // Replaced by init() before each test; the container's factory shares ownership of the same
    // object.
    std::shared_ptr<CountingPublishCore> m_publishCore = std::make_shared<CountingPublishCore>();
    std::unique_ptr<HomeScreen> m_home;
    int m_consents = 0;

    // A home screen in its own window of `width`, with the launch's consent and restore
    // replaced so that nothing is asked.
    HomeScreen& showHome(int width)
    {
        HomeScreenOptions options;
        options.launch.ensureConsent = [this](QWidget*) -> QCoro::Task<void> {
            ++m_consents;
            co_return;
        };
        options.launch.scheduleColdStartCheck = [] {};
        // No pending request, so the launch does not open a new note over the screen under test.
        options.launch.consumeCreateNotePending = [] { return false; };
        // The screen keeps using the container, which therefore has to outlive it. Calling this
        // twice in a test destroys the first screen.
        m_home = std::make_unique<HomeScreen>(*m_container, std::move(options));
        m_home->resize(width, 700);
        m_home->show();
        [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(m_home.get());
        return *m_home;
    }

    // Reads a running counter, so callers compare it with an earlier reading and not with a fixed
    // number.
    int editorDismissals()
    {
        return m_container->read(mirt::ui_kit::dismissEditorAdaptiveSheetProvider).state();
    }

    // Opens the sheet and returns it in its final position. The task belongs to the whole life of
    // the sheet, not to its opening, so it is kept for waitSheetGone() to watch.
    NavigationSheet* openSheet(HomeScreen& home)
    {
        auto task = home.showNavigationSheet(&home);
        NavigationSheet* sheet = nullptr;
        // The macro contains a plain return, which a function with a result cannot have, so it
        // runs inside a lambda that returns nothing.
        [&] { QTRY_VERIFY((sheet = home.navigationSheet()) != nullptr); }();
        // Jumps to the end of the opening, so that width and position can be checked without
        // waiting.
        sheet->finishAnimation();
        m_pendingSheet = std::make_unique<QCoro::Task<void>>(std::move(task));
        return sheet;
    }
    std::unique_ptr<QCoro::Task<void>> m_pendingSheet;

    // Needs an earlier openSheet(), whose task it waits for. The sheet may already be gone, hence
    // the check before its closing animation is finished.
    void waitSheetGone(HomeScreen& home)
    {
        if (auto* sheet = home.navigationSheet())
            sheet->finishAnimation();
        QTRY_VERIFY(m_pendingSheet->isReady());
        QVERIFY(!home.isNavigationSheetOpen());
    }

private slots:
    // Runs before each test and each data row, so load counts, filters and themes do not carry
    // over.
    void init()
    {
        m_publishCore = std::make_shared<CountingPublishCore>();
        m_container = makeHomeContainer(m_publishCore);
        m_consents = 0;
    }

    // The order matters: first the pending sheet task, then the screen, then the container that
    // the screen refers to. The bootstrap seed goes last, when nothing is left to read it.
    void cleanup()
    {
        m_pendingSheet.reset();
        m_home.reset();
        m_container.reset();
        resetCoreLibraryBootstrapSeedForTesting();
    }

    void layoutFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("599") << 599 << false;
        QTest::newRow("600") << 600 << true;
    }

    // Starts on one side of the limit and then resizes by a single pixel to the other, which must
    // swap the layout without asking for consent a second time.
    void layoutFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        HomeScreen& home = showHome(width);
        QCOMPARE(home.isWideLayout(), wide);
        // The narrow layout and its note list exist only while the window is narrow.
        QCOMPARE(home.narrowLayout() != nullptr, !wide);
        QCOMPARE(home.noteListView() != nullptr, !wide);
        // The launch ran once after the first frame and asked for consent.
        QTRY_COMPARE(m_consents, 1);
        home.resize(wide ? 599 : 600, 700);
        QTRY_COMPARE(home.isWideLayout(), !wide);
        QCOMPARE(m_consents, 1);
    }

    // The detail column changes meaning with the kind. For a selection it is the label of the
    // action; for a filter, "new" means a new-note button and no tag, a text starting with # is
    // the tag line, and an empty one means no button.
    void narrowAppBar_data()
    {
        QTest::addColumn<bool>("publishTab");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<int>("selected");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("spaceId");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        const auto selection = int(HomeNarrowAppBarKind::selection);
        const auto filter = int(HomeNarrowAppBarKind::filter);
        // Selection mode wins over the publish tab. One of three rows is selected, so the action
        // still offers to select all.
        QTest::newRow("selection beats publish")
            << true << true << 1 << 3 << "" << "" << selection << "1" << "Select all";
        QTest::newRow("3 of 3") << false << true << 3 << 3 << "" << "" << selection << "3"
                                << "Clear selection";
        // Zero of zero is not treated as everything selected, although the two counts are equal.
        QTest::newRow("0 rows") << false << true << 0 << 0 << "" << "" << selection << "0"
                                << "Select all";
        QTest::newRow("publish") << true << false << 0 << 0 << "" << "" << int(HomeNarrowAppBarKind::publish)
                                 << "Publish sites" << "";
        QTest::newRow("all") << false << false << 0 << 0 << "" << "" << filter << "All Notes" << "new";
        QTest::newRow("trash") << false << false << 0 << 0 << "trash" << "" << filter << "Trash" << "";
        QTest::newRow("inbox") << false << false << 0 << 0 << "inbox" << "" << filter << "Inbox" << "new";
        QTest::newRow("space") << false << false << 0 << 0 << "s2" << "" << filter << "Work" << "new";
        // An id that is not in the loaded list still gets the title Home, here the name of the
        // first space.
        QTest::newRow("missing space") << false << false << 0 << 0 << "gone" << "" << filter
                                       << "Home" << "new";
        // The title stays that of the space, and the slash at the end of the tag path is dropped:
        // a/b/ shows as #a/b.
        QTest::newRow("tag") << false << false << 0 << 0 << "s2" << "a/b/" << filter << "Work"
                             << "#a/b";
    }

    void narrowAppBar()
    {
        QFETCH(bool, publishTab);
        QFETCH(bool, selection);
        QFETCH(int, selected);
        QFETCH(int, rows);
        QFETCH(QString, spaceId);
        QFETCH(QString, tag);
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        const SpaceListValue spaces = loadedSpaces({{"s1", "Home"}, {"s2", "Work"}});
        HomeNarrowAppBarModel::Input input;
        input.publishTab = publishTab;
        input.selectionMode = selection;
        input.selectedCount = selected;
        input.rowCount = rows;
        // An empty cell leaves the field unset, which is not the same as a filter on an empty id.
        if (!spaceId.isEmpty())
            input.filter.spaceId = spaceId;
        if (!tag.isEmpty())
            input.filter.tagFullPath = tag;
        // The input holds only a pointer, so the list has to stay alive until the model is built.
        input.spaces = &spaces;
        const HomeNarrowAppBarModel model = HomeNarrowAppBarModel::from(input);
        QCOMPARE(int(model.kind), kind);
        QCOMPARE(model.title, title);
        if (kind == int(HomeNarrowAppBarKind::selection))
            QCOMPARE(model.selectionActionLabel, detail);
        if (kind == int(HomeNarrowAppBarKind::filter)) {
            // For the tag row the detail is #a/b, so the button must show and the tag line must
            // equal it. For "new" the button must show and the tag line must be absent; for trash
            // neither appears.
            QCOMPARE(model.showNewNote, !detail.isEmpty());
            QCOMPARE(model.tagLine.value_or(QString()), detail.startsWith('#') ? detail : QString());
        }
    }

    // Without a name to look up, because the list is loading or has no such space, the title is
    // the general word in the chosen language.
    void spaceTitleWhileTheListIsNotLoaded()
    {
        FilterState filter;
        filter.spaceId = QStringLiteral("s1");
        const SpaceListValue loading = SpaceListValue::loading();
        const SpaceListValue empty = loadedSpaces({});
        QCOMPARE(HomeNarrowAppBarModel::filterTitle(filter, &loading, false), QStringLiteral("Space"));
        QCOMPARE(HomeNarrowAppBarModel::filterTitle(filter, &loading, true), QStringLiteral("空间"));
        QCOMPARE(HomeNarrowAppBarModel::filterTitle(filter, &empty, false), QStringLiteral("Space"));
    }

    // A visible preview takes precedence over the publish tab and leaves no bar at all.
    void previewSurfaceHidesTheBarOnThePublishTab()
    {
        HomeNarrowAppBarModel::Input input;
        input.publishTab = true;
        input.narrowPreviewSurfaceVisible = true;
        QCOMPARE(HomeNarrowAppBarModel::from(input).kind, HomeNarrowAppBarKind::none);
    }

    void publishTabRefreshesEachTimeAndNotesDoNotReload()
    {
        HomeScreen& home = showHome(390);
        QTRY_COMPARE(m_consents, 1);
        auto& publish = m_container->read(mirt::publish::publishSiteListProvider);
        auto& notes = m_container->read(mirt::notes::noteListProvider);
        // The first load of the notes has to be over, or its own changes would be counted as a
        // reload below.
        QTRY_VERIFY(!notes.state().needsFirstLoad());
        home.frameScheduler().flush();
        // Lets late notifications arrive before the spy starts to count.
        QTest::qWait(20);
        QSignalSpy noteChanges(&notes, &mirt::platform::NotifierBase::changed);

        for (int round = 1; round <= 2; ++round) {
            home.listTabBar()->publishButton()->click();
            // The count follows the round, 1 and then 2, so each visit to the tab fetches the
            // sites once more.
            QTRY_COMPARE(m_publishCore->listLoads, round);
            QVERIFY(!publish.state().isLoading);
            QCOMPARE(home.narrowBody()->currentIndex(), 1);
            // The publish tab turns the edge drag off, and going back to the notes turns it on
            // again.
            QVERIFY(!home.drawer()->isEdgeDragEnabled());
            home.listTabBar()->notesButton()->click();
            QCOMPARE(home.narrowBody()->currentIndex(), 0);
            QVERIFY(home.drawer()->isEdgeDragEnabled());
        }
        // Runs any work still queued, so a delayed reload would be counted before the check.
        home.frameScheduler().flush();
        QCoreApplication::processEvents();
        QCOMPARE(noteChanges.size(), 0);
    }

    // Follows a choice through the drawer: the click on the row sets the shared filter and closes
    // the drawer, and the app bar then updates from that filter.
    void menuButtonOpensTheDrawerAndAChoiceClosesIt()
    {
        HomeScreen& home = showHome(390);
        QVERIFY(home.hasStartDrawer());
        home.openStartDrawer();
        // Jumps over the sliding, so the panel has its final size when it is measured.
        home.drawer()->finishAnimation();
        QTRY_VERIFY(home.drawer()->isOpen());
        QCOMPARE(home.drawer()->panel()->width(), HomeNavigationDrawer::panelWidth(390));
        QSignalSpy closed(home.drawer(), &HomeNavigationDrawer::closed);
        // The sidebar's "Trash" row chooses and closes.
        auto* sidebar = qobject_cast<mirt::spaces::SpaceSidebar*>(home.drawer()->content());
        QVERIFY(sidebar != nullptr);
        auto* trash = sidebar->systemRow(mirt::spaces::FilterType::trash);
        QVERIFY(trash != nullptr);
        QTest::mouseClick(trash, Qt::LeftButton, {}, trash->rect().center());
        home.drawer()->finishAnimation();
        QTRY_COMPARE(closed.size(), 1);
        QVERIFY(m_container->read(mirt::spaces::filterStateProvider).state().isTrash());
        // The new-note button goes away in the trash. The bar is polled because it may update
        // after the filter.
        QTRY_VERIFY(!home.narrowAppBar()->model().showNewNote);
        // On a narrow window 56 pixels stay free, 300 - 56 = 244; on a wide one the panel stays at
        // 304.
        QCOMPARE(HomeNavigationDrawer::panelWidth(300), 244);
        QCOMPARE(HomeNavigationDrawer::panelWidth(1000), 304);
    }

    // The bar's icons are drawn in the theme's colours: a theme that changes after the bar was
    // built (the stored dark theme at start-up) redraws them, or they stay dark on dark.
    void theNarrowBarFollowsTheTheme()
    {
        HomeScreen& home = showHome(390);
        // Lets the widgets below the screen find this container, and so the theme set next.
        mirt::ui_kit::ProviderScope::attach(&home, m_container.get());
        m_container->read(mirt::ui_kit::appThemeProvider)
            .setTheme(mirt::ui_kit::AppTheme::base(mirt::ui_kit::AppBrightness::dark));
        // Gives the highest lightness, 0 to 255, among the nearly opaque pixels of a button's
        // icon, or -1 when there is no such button. Faint pixels at the edges are skipped, as
        // their colour says little about the glyph.
        const auto brightest = [&home](const char* name) {
            auto* button = home.findChild<QToolButton*>(QString::fromLatin1(name));
            if (button == nullptr)
                return -1;
            const QImage glyph = button->icon().pixmap(button->iconSize()).toImage();
            int best = 0;
            for (int y = 0; y < glyph.height(); ++y)
                for (int x = 0; x < glyph.width(); ++x)
                    if (glyph.pixelColor(x, y).alpha() > 200)
                        best = std::max(best, glyph.pixelColor(x, y).lightness());
            return best;
        };
        const int dark = mirt::ui_kit::AppTheme::base(mirt::ui_kit::AppBrightness::dark)
                             .scheme.onSurfaceVariant.lightness();
        // Allows 10 steps for rounding in the drawn pixels. Icons still drawn for the light theme
        // are much darker than this and keep the check failing until it times out.
        QTRY_VERIFY(brightest("home-open-drawer") >= dark - 10);
        QTRY_VERIFY(brightest("home-new-note") >= dark - 10);
    }

    // At a width of 390 the left third ends at 130, so 100 lies inside it and 200 outside. The
    // publish row starts at 20, well inside, and fails to open only because of its tab.
    void anEdgeDragInTheLeftThirdOpensTheDrawer_data()
    {
        QTest::addColumn<bool>("publishTab");
        QTest::addColumn<int>("startX");
        QTest::addColumn<bool>("opens");
        QTest::newRow("left third") << false << 100 << true;
        QTest::newRow("middle") << false << 200 << false;
        QTest::newRow("publish tab") << true << 20 << false;
    }

    void anEdgeDragInTheLeftThirdOpensTheDrawer()
    {
        QFETCH(bool, publishTab);
        QFETCH(int, startX);
        QFETCH(bool, opens);
        HomeScreen& home = showHome(390);
        if (publishTab)
            home.listTabBar()->publishButton()->click();
        // The events go to the page on show, as a real press would land there, with positions
        // mapped from the screen's coordinates.
        QWidget* page = home.narrowBody()->currentWidget();
        const QPoint start(startX, 300);
        QTest::mousePress(page, Qt::LeftButton, {}, page->mapFrom(&home, start));
        // Ten steps of 20 pixels, with a slight 2 pixel drop, so the drag builds up like a hand
        // movement and stays clearly horizontal.
        for (int dx = 20; dx <= 200; dx += 20) {
            // A move is caused by no button, so the first button argument is empty and the held
            // left button goes into the second.
            QMouseEvent move(QEvent::MouseMove, QPointF(page->mapFrom(&home, start + QPoint(dx, 2))),
                             QPointF(home.mapToGlobal(start + QPoint(dx, 2))), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(page, &move);
        }
        QTest::mouseRelease(page, Qt::LeftButton, {}, page->mapFrom(&home, start + QPoint(200, 2)));
        // Settles the drawer whichever way it was going, so the next check sees its final state.
        home.drawer()->finishAnimation();
        QTRY_COMPARE(home.drawer()->isOpen(), opens);
    }

    void navigationSheetSizeAndDismissCounters()
    {
        HomeScreen& home = showHome(700);
        const int before = editorDismissals();
        NavigationSheet* sheet = openSheet(home);
        QVERIFY(home.isNavigationSheetOpen());
        // Opening the sheet asks the editor's own sheet to close, once.
        QCOMPARE(editorDismissals(), before + 1);
        QCOMPARE(sheet->width(), NavigationSheet::sheetWidth(700));
        // The cap is 380. Below it 32 pixels stay free, 300 - 32 = 268, and at 20 the result stops
        // at 0 instead of going negative.
        QCOMPARE(NavigationSheet::sheetWidth(700), 380);
        QCOMPARE(NavigationSheet::sheetWidth(300), 268);
        QCOMPARE(NavigationSheet::sheetWidth(20), 0);
        QCOMPARE(sheet->x(), 0);

        // Opening any other surface closes it through the navigation dismiss counter.
        auto& layer = m_container->read(mirt::ui_kit::appModalLayerCoordinatorProvider);
        // The other surface ends as soon as it opens. Only the request matters here, because it
        // has to push the sheet out first.
        auto other = layer.requestOpen(mirt::ui_kit::AppModalSurfaceId::commandPalette,
                                       []() -> QCoro::Task<> { co_return; });
        // Nothing in the test dismisses the sheet directly, so its closing can only come from the
        // request above.
        waitSheetGone(home);
        QTRY_VERIFY(other.isReady());
    }

    void navigationToggleOpensTheSheetOnlyWhenWide()
    {
        HomeScreen& home = showHome(599);
        m_container->read(desktopNavigationToggleRequestProvider).trigger();
        // Gives a wrongly opened sheet the chance to appear before the check that there is none.
        QCoreApplication::processEvents();
        QVERIFY(!home.isNavigationSheetOpen());
        // Uses the same trigger after the window has become wide, so width is the only difference
        // between the two requests.
        home.resize(700, 700);
        QTRY_VERIFY(home.isWideLayout());
        m_container->read(desktopNavigationToggleRequestProvider).trigger();
        QTRY_VERIFY(home.isNavigationSheetOpen());
    }

    // Going from 700 to 700.5 is half a pixel and is ignored; 701.5 is a full pixel away from the
    // last report and closes the sheet. Sizes are handed in directly, since a real window cannot
    // be resized by half a pixel.
    void resizeBelowOnePixelKeepsTheSheet()
    {
        HomeScreen& home = showHome(700);
        NavigationSheet* sheet = openSheet(home);
        home.onWindowMetricsChanged(700);
        home.onWindowMetricsChanged(700.5);
        // The screen reacts to sizes in a frame, so the check only means something after the
        // flush.
        home.frameScheduler().flush();
        QVERIFY(!sheet->isClosing());
        home.onWindowMetricsChanged(701.5);
        home.frameScheduler().flush();
        QVERIFY(sheet->isClosing());
        waitSheetGone(home);
    }

    void twoRequestsCloseTheSheetOnce()
    {
        HomeScreen& home = showHome(700);
        openSheet(home);
        auto& layer = m_container->read(mirt::ui_kit::appModalLayerCoordinatorProvider);
        // Created after the sheet is open, so it counts only the changes made by closing.
        QSignalSpy layerChanges(&layer, &mirt::platform::NotifierBase::changed);
        home.requestDismissNavigationSheet();
        home.requestDismissNavigationSheet();
        waitSheetGone(home);
        // Both requests come before the sheet is gone, yet the layer may release the surface just
        // once.
        QCOMPARE(layerChanges.size(), 1);
        QVERIFY(!layer.activeSurfaceId());
        // And it opens again afterwards.
        openSheet(home);
        QVERIFY(home.isNavigationSheetOpen());
        home.requestDismissNavigationSheet();
        waitSheetGone(home);
    }

    // Follows a rename from the space list to the painted note rows without asking the note list
    // to reload. Both lists talk to one fake core, so the new name can be found only by fetching
    // or patching the rows after the rename.
    void aRenamedSpaceReachesTheRowsAtOnce()
    {
        auto core = std::make_shared<SpacesAndNotesCore>();
        ReadySource ready;
        m_container->read(mirt::notes::noteListLinksProvider)
            .connectCoreReadiness(&ready, [] {
                // Reports the core as ready from the start, so the lists may load at once.
                return mirt::notes::NoteListLinks::CoreReadiness{true, {}};
            });
        m_container->read(mirt::spaces::spaceListLinksProvider)
            .connectCoreReadiness(&ready, [] {
                return mirt::spaces::SpaceListLinks::CoreReadiness{true, {}};
            });
        // Each copy of this function holds a share of the core, so the notifiers can call it for
        // as long as they exist.
        const auto api = [core]() -> mirt::core_bridge::CoreLibApi& { return *core; };
        // Has to come before the screen is shown, as the screen's first read creates the notifier.
        m_container->overrideWith(mirt::notes::noteListProvider, [api](ProviderContainer& c) {
            return std::make_unique<mirt::notes::NoteListNotifier>(
                mirt::notes::NoteListNotifier::Services{
                    c.read(mirt::notes::noteListLinksProvider),
                    c.read(mirt::spaces::filterStateProvider),
                    c.read(mirt::analytics::analyticsServiceProvider),
                    [&c]() -> mirt::notes::RecentOpenedNotesNotifier& {
                        return c.read(mirt::notes::recentOpenedNotesProvider);
                    },
                    api});
        });
        m_container->overrideWith(mirt::spaces::spaceListNotifierProvider,
                                  [api](ProviderContainer& c) {
                                      return std::make_unique<mirt::spaces::SpaceListNotifier>(
                                          c.read(mirt::spaces::spaceListLinksProvider), api);
                                  });
        // Watched as the sidebar would, so the list lives through the test.
        auto spaces = m_container->watch(mirt::spaces::spaceListNotifierProvider);
        HomeScreen& home = showHome(390);
        mirt::notes::NoteListView* list = home.noteListView();
        QVERIFY(list != nullptr);
        QTRY_COMPARE(list->model()->noteCount(), qsizetype(1));
        // Waits until the spaces have a value and no load is running, so the rename starts from a
        // settled list.
        QTRY_VERIFY(spaces->state().valueOrNull() != nullptr && !spaces->state().isLoading());

        // Renders the viewport anew on each call and returns the texts drawn, so it shows what a
        // user would see and not what the model holds.
        const auto rowTexts = [list] {
            QListView* rows = list->listView();
            PaintedTexts device(rows->viewport()->size());
            rows->viewport()->render(&device);
            return device.texts;
        };
        QVERIFY2(rowTexts().contains(QStringLiteral("Work")), qPrintable(rowTexts().join('|')));

        auto rename = spaces->updateSpace(QStringLiteral("s1"), QStringLiteral("Play"));
        QTRY_VERIFY(rename.isReady());
        // Polls, since the rows may be repainted after the rename task completes. On failure the
        // message lists the texts that were painted.
        QTRY_VERIFY2(rowTexts().contains(QStringLiteral("Play")), qPrintable(rowTexts().join('|')));
        // The old name has to be gone from the whole viewport, not just joined by the new one.
        QVERIFY(!rowTexts().contains(QStringLiteral("Work")));
    }

    // The second argument means closing, where progress runs from 1 down to 0. An offset of 1 is
    // fully outside and 0 in place. Opening reaches full opacity after a third of the way, while
    // closing is already invisible at 0.4.
    void sheetMotionCurves()
    {
        QCOMPARE(NavigationSheet::opacityAt(0, false), 0.0);
        QCOMPARE(NavigationSheet::opacityAt(1.0 / 3.0, false), 1.0);
        QCOMPARE(NavigationSheet::opacityAt(0.4, true), 0.0);
        QCOMPARE(NavigationSheet::opacityAt(1, true), 1.0);
        QCOMPARE(NavigationSheet::offsetAt(0, false), 1.0);
        QCOMPARE(NavigationSheet::offsetAt(1, false), 0.0);
        QCOMPARE(NavigationSheet::offsetAt(1, true), 0.0);
        // Leaving starts fast: the closing curve drops quickly from its end.
        QVERIFY(NavigationSheet::offsetAt(0.9, true) > NavigationSheet::offsetAt(0.9, false));
    }
};

MIRT_REGISTER_QTEST(HomeScreenTest)
#include "home_screen_test.moc"
