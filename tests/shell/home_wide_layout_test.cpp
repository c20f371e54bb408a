/*
 * Tests how a wide desktop window shares its width between navigation, note list, editor,
 * properties and preview, and how the keyboard moves between them. Most cases build a host that
 * writes the open flags into a layout holder first and then makes the view over it, so the view
 * starts from stored state. Changes then go in through the holder, the view or simulated input,
 * and the checks read both the holder's state and the split areas. Deferred work runs when a test
 * flushes the frame scheduler, and the navigation slide moves when a test advances its clock, so a
 * flush has to come before the slide is timed.
 */
#include "platform/frame_scheduler.h"
#include "platform/in_memory_preferences_store.h"
#include "qtest_registry.h"
#include "shell/desktop_layout_notifier.h"
#include "shell/desktop_main_preview_area.h"
#include "shell/home_wide_layout.h"
#include "shell/publish_desktop_preview_host.h"
#include "properties/note_editor_properties_panel.h"
#include "shell/wide_editor_placeholder.h"
#include "shell/wide_panel_focus.h"
#include "ui_kit/desktop_panel_slide.h"
#include "ui_kit/desktop_split_divider.h"
#include "ui_kit/desktop_split_view.h"
#include "ui_kit/horizontal_edge_drawer_scaffold.h"
#include "ui_kit/overlay_portal_scope.h"
#include "ui_kit/web/web_view_pointer_bypass.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <QPointer>
#include <QTest>
#include <memory>

using namespace mirt::shell;
using mirt::ui_kit::DesktopPanelSlide;
using mirt::ui_kit::WebViewPointerBypass;

namespace {

// Compared in full with both the view's notice and the placeholder's, so a change of wording in
// the layout has to be repeated here.
const QString kNotice = QStringLiteral(
    "Navigation panel is temporarily hidden because the window is too narrow.");

// Filled by position in the tests, as in {true, false, true} for navigation and preview without
// properties. Reordering the fields would change what those tests open without any compile error.
struct Panels {
    bool navigation = false;
    bool properties = false;
    bool preview = false;
};

// A wide layout over a layout holder in memory, its slide on a clock the test moves.
class WideHost {
public:
    // The hooks and the clock capture this, so a host has to stay at the address where it was
    // built. The three open flags go into the holder before the view exists, which makes the view
    // treat them as stored state and not as a later change.
    explicit WideHost(int width, Panels open)
    {
        // A static call, so it acts on state beyond this one notifier. Both places here that build
        // a notifier make it first.
        DesktopLayoutNotifier::resetBootstrapForTesting();
        layout = std::make_unique<DesktopLayoutNotifier>(store);
        layout->setNavigationOpen(open.navigation);
        layout->setPropertiesOpen(open.properties);
        layout->setPreviewOpen(open.preview);
        view = std::make_unique<HomeWideLayout>(*layout, new QLabel(QStringLiteral("navigation")),
                                                new QLabel(QStringLiteral("list")));
        // Set before show(), so the slide reads the test's time from the start and no real time
        // enters the checked widths.
        view->navigationSlide()->setClock([this] { return now; });
        // The hooks answer whether the sheet is open, show it and ask for its dismissal. The last
        // two just count: showing the sheet does not set sheetOpen, so a test sets that flag
        // itself.
        view->setNavigationSheetHooks({
            [this] { return sheetOpen; },
            [this] { ++sheetShown; },
            [this] { ++sheetDismissRequests; },
        });
        view->resize(width, 500);
        view->show();
    }

    [[nodiscard]] const DesktopLayoutState& state() const { return layout->state(); }
    [[nodiscard]] QStringList mainIds() const { return view->mainSplit()->areaIds(); }
    // Ask for this while the navigation area is in the split, since the area is dereferenced
    // without a check. An area with no size gives -1, which matches none of the expected widths, 0
    // included.
    [[nodiscard]] double navigationSize() const
    {
        return view->mainSplit()->area(HomeWideLayout::kNavigationAreaId)->size.value_or(-1);
    }
    // Runs the work queued for the next frame, which is where panels are closed for want of room
    // and a stored open navigation starts its slide.
    void frame() const { view->frameScheduler()->flush(); }
    // Moves the clock on from where it stands, so two calls of 110 make one slide of 220.
    void slideFor(qint64 ms)
    {
        now += ms;
        view->navigationSlide()->advance();
    }

    // The holder refers to the store and the view to the holder. Members are destroyed in reverse
    // order, so the view goes first and the store outlasts both.
    mirt::platform::InMemoryPreferencesStore store;
    std::unique_ptr<DesktopLayoutNotifier> layout;
    std::unique_ptr<HomeWideLayout> view;
    qint64 now = 0;
    bool sheetOpen = false;
    int sheetShown = 0;
    int sheetDismissRequests = 0;
};

// Drags by dx with the left button, using positions local to the divider. The callback runs after
// the move and before the release, the one point where a test can see the state in mid-drag; an
// empty callback is skipped.
void dragDivider(mirt::ui_kit::DesktopSplitDivider* divider, int dx,
                 const std::function<void()>& whileDragging = {})
{
    const QPoint grip(divider->width() / 2, 100);
    QTest::mousePress(divider, Qt::LeftButton, {}, grip);
    QTest::mouseMove(divider, grip + QPoint(dx, 0));
    if (whileDragging)
        whileDragging();
    QTest::mouseRelease(divider, Qt::LeftButton, {}, grip + QPoint(dx, 0));
}

// A list, an editor with a title button, a text that keeps Tab and its properties panel, each
// control named for the checks.
struct PanelControls {
    // Made without a parent; the test hands list and editor to the view's constructor. The
    // properties widget gets its parent through the editor's row layout, so it goes where the
    // editor goes.
    QWidget* list = new QWidget;
    QWidget* editor = new QWidget;
    QWidget* properties = nullptr;

    PanelControls()
    {
        auto* listColumn = new QVBoxLayout(list);
        // The controls are added in the order the Tab checks expect: search, rows, save, text,
        // space, tags.
        add<QLineEdit>(listColumn, "search");
        add<QListWidget>(listColumn, "rows");
        auto* editorRow = new QHBoxLayout(editor);
        auto* main = new QVBoxLayout;
        editorRow->addLayout(main);
        add<QPushButton>(main, "save");
        add<QPlainTextEdit>(main, "text");
        properties = new QWidget;
        // A plain widget under the real panel's object name. Nothing else about it marks it as the
        // properties panel.
        properties->setObjectName(mirt::properties::NoteEditorPropertiesPanel::kObjectName);
        auto* propertiesColumn = new QVBoxLayout(properties);
        add<QLineEdit>(propertiesColumn, "space");
        add<QLineEdit>(propertiesColumn, "tags");
        editorRow->addWidget(properties);
    }
    template <class T> static void add(QBoxLayout* box, const char* name)
    {
        auto* w = new T;
        w->setObjectName(QString::fromLatin1(name));
        box->addWidget(w);
    }
};

// Gives an empty string when nothing has focus, so a lost focus shows up as a failed comparison
// and not as a crash.
QString focusedName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

} // namespace

// The test runner finds the private slots through the meta-object and pairs a slot with the one of
// the same name ending in _data for its rows. As the class is defined in a .cpp file, the moc
// output has to be included at the end.
class HomeWideLayoutTest final : public QObject {
    Q_OBJECT

private slots:
    // Run by QTest before each test function and each data row. The bypass is static state, so a
    // drag in one test could otherwise show in the next.
    void init() { WebViewPointerBypass::resetForTesting(); }

    void panelsWithoutRoomCloseAfterTheFrame_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("navigation");
        QTest::addColumn<bool>("properties");
        QTest::addColumn<bool>("preview");
        // The row name says what closes, the flags say what stays open. The rows agree with
        // minimums checked further down: navigation 180, list 220, editor 450, and 200 for
        // properties in the tightest row. All but the preview need 1050, so 1100 keeps them and
        // 1000 does not.
        QTest::newRow("1100: the preview") << 1100 << true << true << false;
        QTest::newRow("1000: preview and navigation") << 1000 << false << true << false;
        QTest::newRow("870: preview and navigation") << 870 << false << true << false;
        // Properties would need 220 + 450 + 200 = 870, too much for 850, while navigation needs
        // 180 + 220 + 450 = 850 and just fits. So the narrower window keeps navigation where the
        // one at 870 keeps properties.
        QTest::newRow("850: preview and properties") << 850 << true << false << false;
        QTest::newRow("800: all") << 800 << false << false << false;
    }

    void panelsWithoutRoomCloseAfterTheFrame()
    {
        QFETCH(int, width);
        QFETCH(bool, navigation);
        QFETCH(bool, properties);
        QFETCH(bool, preview);
        WideHost host(width, {true, true, true});
        // Switching this on with too many panels open queues the closing at once; the holder
        // changes in the frame that follows.
        host.view->setAutoCloseEnabled(true);
        QVERIFY(host.view->isAutoCloseInFlight());
        // Nothing changes before the frame.
        QVERIFY(host.state().isPreviewOpen);
        host.frame();
        QCOMPARE(host.state().isNavigationOpen, navigation);
        QCOMPARE(host.state().isPropertiesOpen, properties);
        QCOMPARE(host.state().isPreviewOpen, preview);
        QVERIFY(!host.view->isAutoCloseInFlight());
        // Empty because the navigation is now closed in the state too, not open and merely hidden.
        QVERIFY(host.view->navigationNotice().isEmpty());
        // What was closed for want of room stays closed when the window grows.
        host.view->resize(1600, 500);
        host.frame();
        QCOMPARE(host.state().isNavigationOpen, navigation);
        QCOMPARE(host.state().isPreviewOpen, false);
    }

    void noticeUntilTheWindowIsReadyAndNeverClosingOnThePublishTab()
    {
        // Auto-close is not switched on yet, so the frame leaves the state open. The navigation
        // area is just left out of the split, and the notice explains why.
        WideHost host(800, {true, true, true});
        host.frame();
        QVERIFY(host.state().isNavigationOpen);
        QCOMPARE(host.view->navigationNotice(), kNotice);
        QCOMPARE(host.view->editorPlaceholder()->notice(), kNotice);
        QVERIFY(!host.view->mainSplit()->hasArea(HomeWideLayout::kNavigationAreaId));

        host.layout->setListTab(DesktopListTab::publish);
        // At 800 this would close all three panels on the notes tab. The publish tab is chosen
        // first, so the frame has to leave them open.
        host.view->setAutoCloseEnabled(true);
        host.frame();
        QVERIFY(host.state().isNavigationOpen && host.state().isPreviewOpen);
        // The publish tab: no side panels, the editor under the site preview.
        QCOMPARE(host.mainIds(), QStringList{HomeWideLayout::kWorkspaceAreaId});
        QVERIFY(!host.view->editorHost()->editor()->isVisible());
        QVERIFY(host.view->editorHost()->publishPreview()->isVisible());

        // Going back to notes brings the held-off closing, again in the next frame.
        host.layout->setListTab(DesktopListTab::notes);
        host.frame();
        QVERIFY(!host.state().isNavigationOpen && !host.state().isPreviewOpen);
        QVERIFY(host.view->editorHost()->editor()->isVisible());
        QVERIFY(!host.view->editorHost()->publishPreview()->isVisible());
    }

    void storedOpenNavigationSlidesInAfterTheFirstFrame()
    {
        WideHost host(1400, {true, false, true});
        QCOMPARE(host.mainIds(), QStringList({HomeWideLayout::kNavigationAreaId,
                                              HomeWideLayout::kWorkspaceAreaId,
                                              HomeWideLayout::kPreviewAreaId}));
        // Inserted at 0; the slide waits for that frame; the preview is there at once.
        QCOMPARE(host.navigationSize(), 0.0);
        // Still at rest because the start is queued for the frame, so the area is laid out at 0
        // before it begins to grow.
        QCOMPARE(host.view->navigationSlide()->status(), DesktopPanelSlide::Status::dismissed);
        QCOMPARE(host.view->mainSplit()->areaWidth(HomeWideLayout::kPreviewAreaId), 360.0);
        host.frame();
        QCOMPARE(host.view->navigationSlide()->status(), DesktopPanelSlide::Status::forward);
        host.slideFor(110);
        // Half of the 220 ms slide has passed, so the width is the eased value at 0.5 times the
        // full 280.
        QCOMPARE(host.navigationSize(), DesktopPanelSlide::curve(0.5) * 280);
        // The usual minimum of 180 is lifted while the panel slides, or it could not be narrower
        // than that on its way. It returns once the slide is complete, as checked below.
        QCOMPARE(host.view->mainSplit()->area(HomeWideLayout::kNavigationAreaId)->minimum, 0.0);
        host.slideFor(110);
        QCOMPARE(host.navigationSize(), 280.0);
        QCOMPARE(host.view->mainSplit()->area(HomeWideLayout::kNavigationAreaId)->minimum, 180.0);

        // Publish and back: the panel enters at 0 again and slides to its width.
        host.layout->setListTab(DesktopListTab::publish);
        QCOMPARE(host.mainIds(), QStringList{HomeWideLayout::kWorkspaceAreaId});
        // Leaving for the publish tab puts the slide back to 0 at once, without a closing slide.
        // The return therefore needs a frame and a full 220 ms again.
        QCOMPARE(host.view->navigationSlide()->value(), 0.0);
        host.layout->setListTab(DesktopListTab::notes);
        QCOMPARE(host.navigationSize(), 0.0);
        QVERIFY(host.view->mainSplit()->hasArea(HomeWideLayout::kPreviewAreaId));
        host.frame();
        host.slideFor(220);
        QCOMPARE(host.navigationSize(), 280.0);

        // Closing narrows it to 0, then the area goes.
        host.view->handleNavigationToggle();
        // The state closes at once while the area stays in the split for the reverse slide, so
        // state and split disagree until it ends.
        QVERIFY(!host.state().isNavigationOpen);
        QCOMPARE(host.view->navigationSlide()->status(), DesktopPanelSlide::Status::reverse);
        host.slideFor(110);
        QVERIFY(host.view->mainSplit()->hasArea(HomeWideLayout::kNavigationAreaId));
        host.slideFor(110);
        // Waits with the event loop running, so the area may go a little after the last step of
        // the slide.
        QTRY_VERIFY(!host.view->mainSplit()->hasArea(HomeWideLayout::kNavigationAreaId));
    }

    void toggleOpensInlineOrTheSheet()
    {
        // Defaults (properties open): inline only from 1190.
        WideHost host(1100, {false, true, false});
        host.view->handleNavigationToggle();
        QVERIFY(!host.state().isNavigationOpen);
        QCOMPARE(host.sheetShown, 1);
        // The hook that shows the sheet just counts, so the test plays its part here. With the
        // flag set, the next toggle asks for dismissal and does not show the sheet again.
        host.sheetOpen = true;
        host.view->handleNavigationToggle();
        QCOMPARE(host.sheetDismissRequests, 1);
        QCOMPARE(host.sheetShown, 1);
        host.sheetOpen = false;

        host.layout->setListTab(DesktopListTab::publish);
        host.view->resize(1200, 500);
        // One toggle does two things here: it leaves the publish tab for the notes and, as 1200 is
        // past 1190, opens the navigation inline.
        host.view->handleNavigationToggle();
        QCOMPARE(host.state().listTab, DesktopListTab::notes);
        QVERIFY(host.state().isNavigationOpen);
        QVERIFY(host.view->mainSplit()->hasArea(HomeWideLayout::kNavigationAreaId));
        QVERIFY(host.view->navigationNotice().isEmpty());
    }

    void dividerDragsStoreWidthsWhenTheyEnd()
    {
        QList<bool> applied;
        // Records the value sent at each change and reports success. The drag has to produce
        // exactly true and then false, so a repeated or missing call fails the comparison.
        WebViewPointerBypass::setSenderForTesting([&applied](bool bypassed) {
            applied.append(bypassed);
            return true;
        });
        WideHost host(1400, {false, false, false});
        auto* listDivider = host.view->workspaceSplit()->dividers().first();
        // Both start at the value that fails the checks, so a callback that did not run cannot
        // pass unnoticed.
        bool bypassedDuringDrag = false;
        bool storedDuringDrag = true;
        dragDivider(listDivider, 260, [&] {
            bypassedDuringDrag = WebViewPointerBypass::isBypassed();
            storedDuringDrag = host.store.contains(DesktopLayoutKeys::noteListWidth);
        });
        QVERIFY(bypassedDuringDrag);
        QVERIFY(!storedDuringDrag);
        QVERIFY(!WebViewPointerBypass::isBypassed());
        QCOMPARE(applied, QList<bool>({true, false}));
        QCOMPARE(host.state().noteListWidth, 480.0);
        QCOMPARE(host.store.getDouble(DesktopLayoutKeys::noteListWidth), std::optional<double>(480));

        // A drag that goes nowhere writes nothing.
        host.store.remove(DesktopLayoutKeys::noteListWidth);
        // Asks for the divider again, so the check does not rest on the earlier pointer still
        // being valid after the first drag.
        dragDivider(host.view->workspaceSplit()->dividers().first(), 0);
        QVERIFY(!host.store.contains(DesktopLayoutKeys::noteListWidth));
        WebViewPointerBypass::setSenderForTesting({});
    }

    void draggedWidthsSurviveRebuilds()
    {
        WideHost host(1500, {true, false, false});
        // The frame starts the slide and 220 ms complete it. The drag then begins from the full
        // 280, and 280 + 40 gives the 320 checked next.
        host.frame();
        host.slideFor(220);
        dragDivider(host.view->mainSplit()->dividers().first(), 40);
        QCOMPARE(host.state().navigationWidth, 320.0);
        QCOMPARE(host.navigationSize(), 320.0);
        // Same panels: the areas stay as they are.
        host.layout->setPropertiesWidth(300);
        QCOMPARE(host.navigationSize(), 320.0);
        QCOMPARE(host.view->navigationSlide()->status(), DesktopPanelSlide::Status::completed);
        // Another set of panels: new areas take the stored widths, no slide again.
        host.layout->setPreviewOpen(true);
        QVERIFY(host.view->mainSplit()->hasArea(HomeWideLayout::kPreviewAreaId));
        QCOMPARE(host.navigationSize(), 320.0);
        // Through the narrow layout and back.
        host.view->hide();
        // Changed while the view is hidden, so the 300 checked after show() proves that the view
        // reads the holder afresh and does not restore its old widths.
        host.layout->setNoteListWidth(300);
        host.view->show();
        QCOMPARE(host.navigationSize(), 320.0);
        QCOMPARE(host.view->workspaceSplit()->areaWidth(HomeWideLayout::kNoteListAreaId), 300.0);
    }

    // The editor holds the properties panel in its own area: every inline panel keeps at
    // least its minimum, the panel its wanted 220 where the others' minimums leave room, and
    // nothing runs past the window's edge.
    void everyInlinePanelFitsBesideTheEditorAndItsProperties_data()
    {
        QTest::addColumn<int>("openedAt");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("navigation");
        QTest::addColumn<bool>("preview");
        QTest::addColumn<double>("properties");
        QTest::newRow("1200, preview") << 1200 << 1200 << false << true << 220.0;
        // Opened at 1440 and then narrowed, so the areas must shrink from wider sizes. The result
        // has to match a window that was 1200 from the start.
        QTest::newRow("1200, preview opened wider") << 1440 << 1200 << false << true << 220.0;
        QTest::newRow("1200, navigation") << 1200 << 1200 << true << false << 220.0;
        // At their wanted widths the panels take 280 + 220 + 450 + 220 = 1170, which is over 1100,
        // so the navigation gives way. With its minimum of 180 the sum is 1070, and the properties
        // keep their 220.
        QTest::newRow("1100, navigation") << 1100 << 1100 << true << false << 220.0;
        // Here the properties give way: 220 + 450 + 210 = 880, which leaves 280 of the 1160 for
        // the preview.
        QTest::newRow("1160, preview") << 1160 << 1160 << false << true << 210.0;
        // The list and the editor leave 870 - 220 - 450 = 200 for the properties, 20 less than
        // wanted.
        QTest::newRow("870, alone") << 870 << 870 << false << false << 200.0;
    }

    void everyInlinePanelFitsBesideTheEditorAndItsProperties()
    {
        QFETCH(int, openedAt);
        QFETCH(int, width);
        QFETCH(bool, navigation);
        QFETCH(bool, preview);
        QFETCH(double, properties);
        WideHost host(openedAt, {navigation, true, preview});
        host.frame();
        host.slideFor(220);
        // For the rows opened at their own width this changes nothing. The frame and slide are
        // repeated after it, so anything started by a new width has ended before the measuring.
        host.view->resize(width, 500);
        host.frame();
        host.slideFor(220);
        QCOMPARE(host.state().isPreviewOpen, preview);
        const auto* main = host.view->mainSplit();
        const auto* workspace = host.view->workspaceSplit();
        double total = 0;
        for (const QString& id : main->areaIds()) {
            total += main->areaWidth(id);
            QVERIFY2(main->areaWidth(id) >= main->area(id)->minimum, qPrintable(id));
        }
        // Half a pixel is allowed because area widths are fractional and their sum may be slightly
        // off.
        QVERIFY2(total <= width + 0.5, qPrintable(QString::number(total)));
        QVERIFY(workspace->areaWidth(HomeWideLayout::kNoteListAreaId) >= 220);
        // The properties have no area of their own in the workspace split, so their width is part
        // of the editor area's minimum: at 1160 that is 450 + 210 = 660.
        QCOMPARE(workspace->area(HomeWideLayout::kEditorAreaId)->minimum, 450 + properties);
        QVERIFY(workspace->areaWidth(HomeWideLayout::kEditorAreaId) >= 450 + properties);
        QCOMPARE(main->hasArea(HomeWideLayout::kPreviewAreaId), preview);
    }

    void editorAreaStaysEmptyWhileANarrowPageIsOnTop()
    {
        WideHost host(1000, {false, false, false});
        host.view->setOpenedNoteId(QStringLiteral("n1"));
        // Both the editor and the site preview go, so nothing is left in that area until embedding
        // is allowed again.
        host.view->setEditorEmbeddable(false);
        QVERIFY(!host.view->editorHost()->editor()->isVisible());
        QVERIFY(!host.view->editorHost()->publishPreview()->isVisible());
        host.view->setEditorEmbeddable(true);
        QVERIFY(host.view->editorHost()->editor()->isVisible());
        QVERIFY(host.view->editorPlaceholder()->noteText().contains(QStringLiteral("n1")));
        // The preview area follows the opened note although the preview panel is closed in this
        // test.
        QVERIFY(host.view->previewArea()->text().contains(QStringLiteral("n1")));
    }

    void hidingThePreviewLeavesTheWindowsHideWhole()
    {
        // The live preview's outline panel lives in the window's overlay portal; the preview
        // going away on hide takes that panel out of the tree the window is hiding.
        auto* area = new DesktopMainPreviewArea;
        // Turns null by itself when the scaffold is destroyed, which is how the test sees the
        // deletion. The factory writes to it by reference, so it is declared before the scope and
        // outlives it.
        QPointer<mirt::ui_kit::HorizontalEdgeDrawerScaffold> made;
        area->setPreviewFactory([&made](const std::optional<QString>&, QWidget* parent) -> QWidget* {
            auto* scaffold = new mirt::ui_kit::HorizontalEdgeDrawerScaffold(new QWidget, parent);
            scaffold->setRightDrawer(new QLabel(QStringLiteral("outline")));
            made = scaffold;
            return scaffold;
        });
        mirt::ui_kit::OverlayPortalScope scope(area);
        scope.resize(800, 600);
        scope.show();
        QVERIFY(QTest::qWaitForWindowExposed(&scope));
        QVERIFY(made);
        // Opening and closing the drawer once brings the outline panel into play. The wait for
        // progress 0 ends the animation, so the hide that follows meets a drawer at rest.
        made->openRight();
        QTRY_VERIFY(made->isRightOpen());
        made->closeRight();
        QTRY_COMPARE(made->progress(), 0.0);
        scope.hide();
        // The area lets go of its preview during hide(), but the widget itself may be deleted
        // later, hence the wait on the next check.
        QVERIFY(area->preview() == nullptr);
        QTRY_VERIFY(!made);
        scope.show();
        // A new show calls the factory again, so the pointer is set to a second scaffold.
        QTRY_VERIFY(made);
    }

    void keysWalkThePanelsInTheirOrder()
    {
        DesktopLayoutNotifier::resetBootstrapForTesting();
        mirt::platform::InMemoryPreferencesStore store;
        DesktopLayoutNotifier layout(store);
        PanelControls controls;
        // Built by hand and not through the host, because the list and the editor must be real
        // controls that can take focus. The view is declared after the holder and the store, so it
        // is destroyed before them.
        HomeWideLayout view(layout, new QLabel(QStringLiteral("navigation")), controls.list,
                            controls.editor);
        view.resize(1400, 600);
        view.show();
        view.activateWindow();
        // Keyboard focus needs an active window; without this wait the focus checks could run
        // before the window has it.
        QVERIFY(QTest::qWaitForWindowActive(&view));
        // Sends the key to whatever has focus and returns the name of the control focused
        // afterwards, so the checks below form one chain, each starting where the last one ended.
        const auto press = [](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
            QTest::keyClick(QApplication::focusWidget(), key, mods);
            return focusedName();
        };
        view.findChild<QWidget*>(QStringLiteral("search"))->setFocus();
        QTRY_COMPARE(focusedName(), QStringLiteral("search"));

        // Tab: the list, the editor, where Tab is the text's own; Ctrl+Tab leaves it for the
        // properties, and Tab goes round to the list again.
        QCOMPARE(press(Qt::Key_Tab), QStringLiteral("rows"));
        QCOMPARE(press(Qt::Key_Tab), QStringLiteral("save"));
        QCOMPARE(press(Qt::Key_Tab), QStringLiteral("text"));
        QCOMPARE(press(Qt::Key_Tab), QStringLiteral("text"));
        // Shows that the second Tab was typed into the text and not merely ignored.
        QCOMPARE(view.findChild<QPlainTextEdit*>(QStringLiteral("text"))->toPlainText(),
                 QStringLiteral("\t"));
        QCOMPARE(press(Qt::Key_Tab, Qt::ControlModifier), QStringLiteral("space"));
        QCOMPARE(press(Qt::Key_Tab), QStringLiteral("tags"));
        QCOMPARE(press(Qt::Key_Tab), QStringLiteral("search"));
        QCOMPARE(press(Qt::Key_Tab, Qt::ShiftModifier), QStringLiteral("tags"));
        QCOMPARE(press(Qt::Key_Tab, Qt::ShiftModifier), QStringLiteral("space"));
        QCOMPARE(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier),
                 QStringLiteral("text"));

        // F6 and Shift+F6: panel by panel, back to the control each last gave up (the sidebar
        // and the preview here have none).
        QCOMPARE(press(Qt::Key_F6), QStringLiteral("space"));
        QCOMPARE(press(Qt::Key_F6), QStringLiteral("search"));
        QCOMPARE(press(Qt::Key_F6), QStringLiteral("text"));
        QCOMPARE(press(Qt::Key_F6, Qt::ShiftModifier), QStringLiteral("search"));
        QCOMPARE(press(Qt::Key_F6, Qt::ShiftModifier), QStringLiteral("space"));
        // Moves the focus to the list before the properties are hidden, so hiding them does not
        // take the focused control away.
        QCOMPARE(press(Qt::Key_F6), QStringLiteral("search"));
        // A panel closed is left out.
        controls.properties->hide();
        QVERIFY(!view.panelFocus()->shownPanels().contains(WidePanelFocus::Panel::properties));
        QCOMPARE(press(Qt::Key_F6), QStringLiteral("text"));
        // From the editor F6 now goes straight to the list, where it went by way of the properties
        // before.
        QCOMPARE(press(Qt::Key_F6), QStringLiteral("search"));
    }
};

MIRT_REGISTER_QTEST(HomeWideLayoutTest)
#include "home_wide_layout_test.moc"
