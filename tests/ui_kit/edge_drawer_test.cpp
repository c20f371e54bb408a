/*
 * Drives a page whose side panel is pulled in from the right edge: the width and settling rules as
 * plain functions, then a shown scaffold that gets mouse, wheel and key events. Progress runs from
 * 0 (closed) to 1 (open), and movement to the left is negative. A drag or overscroll sets progress
 * directly, and its end starts an animation to 0 or 1, so the cases read progress first and then
 * wait for it to settle. The last case checks the delayed closing of a separate start drawer.
 */
#include "qtest_registry.h"
#include "ui_kit/drawer_helper.h"
#include "ui_kit/horizontal_drag_tracker.h"
#include "ui_kit/horizontal_edge_drawer_metrics.h"
#include "ui_kit/horizontal_edge_drawer_scaffold.h"
#include "ui_kit/overlay_portal_scope.h"
#include "ui_kit/start_drawer_host.h"

#include <QLineEdit>
#include <QMouseEvent>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace mirt::ui_kit;

namespace {

// A page that counts the mouse moves it is given, to see which gestures stay the page's own.
class CountingPage final : public QWidget {
public:
    int moves = 0;
    int releases = 0;

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        ++moves;
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        ++releases;
        e->accept();
    }
};

// A window with the frame's portal around a drawer scaffold of the given width.
struct DrawerWindow {
    // The scaffold wraps the page and the scope wraps the scaffold; the destructor deletes only
    // scope, so the other two have to be its descendants.
    explicit DrawerWindow(int width, bool withPanel = true)
    {
        page = new CountingPage;
        scaffold = new HorizontalEdgeDrawerScaffold(page);
        scope = new OverlayPortalScope(scaffold);
        scope->resize(width, 600);
        if (withPanel)
            scaffold->setRightDrawer(new QLineEdit);
        // For 390 px this makes a 156 px zone, so the presses at x = 385 fall inside it.
        scaffold->setRightEdgeWidth(width * 0.4);
        scope->show();
        QVERIFY(QTest::qWaitForWindowExposed(scope));
    }
    ~DrawerWindow() { delete scope; }

    OverlayPortalScope* scope;
    HorizontalEdgeDrawerScaffold* scaffold;
    CountingPage* page;
};

// Is both a widget and the host interface, so a page created as its child can lead the helper to
// it. closes counts the requests instead of moving anything.
class FakeStartDrawerHost final : public QWidget, public StartDrawerHost {
public:
    bool drawer = true;
    int closes = 0;
    [[nodiscard]] bool hasStartDrawer() const override { return drawer; }
    void closeStartDrawer() override { ++closes; }
};

} // namespace

class EdgeDrawerTest : public QObject {
    Q_OBJECT

private slots:
    void widthsFollowTheWindow_data()
    {
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("panel");
        QTest::addColumn<double>("dragReference");
        // The rows fit a panel of 0.8 and a reference of 0.75 of the window, each capped at 304:
        // for 390 that is 312, cut to 304, and 292.5, under the cap.
        QTest::newRow("narrow 390") << 390.0 << 304.0 << 292.5;
        QTest::newRow("wide 1000") << 1000.0 << 304.0 << 304.0;
        QTest::newRow("300") << 300.0 << 240.0 << 225.0;
    }
    void widthsFollowTheWindow()
    {
        QFETCH(double, window);
        QFETCH(double, panel);
        QFETCH(double, dragReference);
        QCOMPARE(HorizontalEdgeDrawerMetrics::panelWidth(window), panel);
        QCOMPARE(HorizontalEdgeDrawerMetrics::dragReferenceWidth(window), dragReference);
        // A drag of the reference width opens fully.
        QCOMPARE(HorizontalEdgeDrawerMetrics::progressAfterMove(0, -dragReference, window), 1.0);
    }

    void trackerDecidesAfterTheSlop_data()
    {
        QTest::addColumn<QPointF>("to");
        QTest::addColumn<int>("state");
        QTest::newRow("12 down 5 left: the page's")
            << QPointF(-5, 12) << int(HorizontalDragTracker::State::rejected);
        QTest::newRow("12 left 5 down: captured")
            << QPointF(-12, 5) << int(HorizontalDragTracker::State::captured);
        // The path is about 12.7 px long, yet with both axes equal no direction is chosen.
        QTest::newRow("9 left 9 down: undecided")
            << QPointF(-9, 9) << int(HorizontalDragTracker::State::pending);
    }
    void trackerDecidesAfterTheSlop()
    {
        QFETCH(QPointF, to);
        QFETCH(int, state);
        HorizontalDragTracker tracker(HorizontalEdgeDrawerMetrics::kDragSlop);
        tracker.press(QPointF(100, 100), 0);
        tracker.move(QPointF(100, 100) + to, 16);
        QCOMPARE(int(tracker.state()), state);
    }

    void releaseSettles_data()
    {
        QTest::addColumn<double>("progress");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<bool>("open");
        // Both limits are strict: exactly half closes, and a velocity of exactly 300 leaves the
        // decision to position.
        QTest::newRow("at 0.5 closes") << 0.5 << 0.0 << false;
        QTest::newRow("at 0.51 opens") << 0.51 << 0.0 << true;
        QTest::newRow("fling left 301 from 0.1 opens") << 0.1 << -301.0 << true;
        QTest::newRow("left 300 from 0.1 settles by position") << 0.1 << -300.0 << false;
        QTest::newRow("fling right 301 from 0.9 closes") << 0.9 << 301.0 << false;
    }
    void releaseSettles()
    {
        QFETCH(double, progress);
        QFETCH(double, velocity);
        QFETCH(bool, open);
        QCOMPARE(HorizontalEdgeDrawerMetrics::settlesOpen(progress, velocity), open);

        // The same row is run through the widget, so the rule and the scaffold are held to one
        // expected value.
        DrawerWindow w(390);
        w.scaffold->setProgress(progress);
        w.scaffold->settle(velocity);
        QTRY_VERIFY(!w.scaffold->isAnimating());
        QCOMPARE(w.scaffold->progress(), open ? 1.0 : 0.0);
    }

    void verticalEdgeGestureStaysWithThePage()
    {
        DrawerWindow w(390);
        const QPoint start(385, 200);
        QTest::mousePress(w.page, Qt::LeftButton, {}, start);
        QTest::mouseMove(w.page, start + QPoint(-5, 12));
        QTest::mouseMove(w.page, start + QPoint(-5, 40));
        QTest::mouseRelease(w.page, Qt::LeftButton, {}, start + QPoint(-5, 40));
        QCOMPARE(w.scaffold->progress(), 0.0);
        // Both moves arrive, including the first one, on which the tracker decides against the
        // drawer.
        QCOMPARE(w.page->moves, 2);
        QCOMPARE(w.page->releases, 1);
    }

    void edgeDragMovesThePanelAndTakesThePointer()
    {
        DrawerWindow w(390);
        QSignalSpy opened(w.scaffold, &HorizontalEdgeDrawerScaffold::rightDrawerOpenChanged);
        const QPoint start(385, 200);
        QTest::mousePress(w.page, Qt::LeftButton, {}, start);
        QTest::mouseMove(w.page, start + QPoint(-20, 0));
        QVERIFY(w.scaffold->isEdgeDragCaptured());
        QTest::mouseMove(w.page, start + QPoint(-200, 0));
        // Distance counts from the press, not from the move that captured the drag, and is divided
        // by the reference width of 292.5 instead of the 304 px panel: about 0.68.
        QCOMPARE(w.scaffold->progress(), 200 / 292.5);
        QVERIFY(w.scaffold->layer()->isVisible());
        QCOMPARE(w.scaffold->layer()->panel()->width(), 304);
        // The page was told the press ended elsewhere and saw no drag moves.
        QCOMPARE(w.page->moves, 0);
        QCOMPARE(w.page->releases, 1);
        QTest::mouseRelease(w.page, Qt::LeftButton, {}, start + QPoint(-200, 0));
        // The real release does not reach the page, which would otherwise see two for one press.
        QCOMPARE(w.page->releases, 1);
        // Releasing only starts the settling; the drawer counts as open later, when the event loop
        // has run the animation.
        QVERIFY(!w.scaffold->isRightOpen());
        QTRY_VERIFY(w.scaffold->isRightOpen());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toBool(), true);
    }

    void tapOnScrimCloses()
    {
        DrawerWindow w(1000);
        w.scaffold->controller().openRight();
        QTRY_VERIFY(w.scaffold->isRightOpen());
        // The open 304 px panel covers x from 696 on, so x = 100 hits the scrim.
        QTest::mouseClick(w.scaffold->layer(), Qt::LeftButton, {}, QPoint(100, 100));
        QVERIFY(w.scaffold->isAnimating());
        QTRY_COMPARE(w.scaffold->progress(), 0.0);
        QVERIFY(!w.scaffold->layer()->isVisible());
    }

    void overscrollInThePanelSettlesByPosition_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<double>("settled");
        // 60 / 292.5 leaves progress at about 0.79, above half, while 200 leaves about 0.32.
        QTest::newRow("a little: back open") << 60 << 1.0;
        QTest::newRow("past half: closed") << 200 << 0.0;
        QTest::newRow("leftwards: ignored") << -60 << 1.0;
    }
    void overscrollInThePanelSettlesByPosition()
    {
        QFETCH(int, dx);
        QFETCH(double, settled);
        DrawerWindow w(390);
        w.scaffold->openRight();
        QTRY_VERIFY(w.scaffold->isRightOpen());
        QWidget* panel = w.scaffold->layer()->panel();
        // The angle delta is eight times the pixel delta; the expected progress follows the
        // pixels.
        QWheelEvent wheel(QPointF(10, 10), panel->mapToGlobal(QPointF(10, 10)), QPoint(dx, 0),
                          QPoint(dx * 8, 0), Qt::NoButton, Qt::NoModifier, Qt::ScrollUpdate, false);
        QCoreApplication::sendEvent(panel, &wheel);
        if (dx > 0)
            QCOMPARE(w.scaffold->progress(), 1.0 - dx / 292.5);
        // A scroll end without movement plays the part of the release and starts the settling.
        QWheelEvent end(QPointF(10, 10), panel->mapToGlobal(QPointF(10, 10)), QPoint(0, 0),
                        QPoint(0, 0), Qt::NoButton, Qt::NoModifier, Qt::ScrollEnd, false);
        QCoreApplication::sendEvent(panel, &end);
        QTRY_VERIFY(!w.scaffold->isAnimating());
        QCOMPARE(w.scaffold->progress(), settled);
    }

    void closingTakesFocusFromThePanel()
    {
        DrawerWindow w(1000);
        w.scaffold->openRight();
        QTRY_VERIFY(w.scaffold->isRightOpen());
        w.scaffold->rightDrawer()->setFocus();
        QVERIFY(w.scaffold->rightDrawer()->hasFocus());
        w.scaffold->controller().toggleRight();
        // Focus must be gone at once, without waiting for the panel to slide out.
        QVERIFY(!w.scaffold->rightDrawer()->hasFocus());
        QTRY_COMPARE(w.scaffold->progress(), 0.0);
    }

    void escapeClosesThePanelAndKeysGoBackToThePage()
    {
        DrawerWindow w(1000);
        auto* typed = new QLineEdit(w.page);
        auto* other = new QLineEdit(w.page);
        other->move(0, 40);
        typed->show();
        other->show();
        int pageEscapes = 0;
        // With its default context this shortcut fires for Escape anywhere in the window, so a
        // count of 0 shows that the drawer took the key first.
        auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), w.page);
        QObject::connect(shortcut, &QShortcut::activated, [&] { ++pageEscapes; });
        QApplication::setActiveWindow(w.scope);
        typed->setFocus();
        QTRY_VERIFY(typed->hasFocus());

        // Opened over the page, Escape closes it, and no shortcut of the page sees the key.
        w.scaffold->controller().openRight();
        QTRY_VERIFY(w.scaffold->isRightOpen());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_COMPARE(w.scaffold->progress(), 0.0);
        QCOMPARE(pageEscapes, 0);
        // With the panel closed, the same key goes to the page again.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(pageEscapes, 1);

        // Something the panel drove took the focus meanwhile; a tap on the scrim gives it back.
        w.scaffold->controller().openRight();
        QTRY_VERIFY(w.scaffold->isRightOpen());
        other->setFocus();
        QTest::mouseClick(w.scaffold->layer(), Qt::LeftButton, {}, QPoint(100, 100));
        // typed had focus when the panel opened, so it wins over other, which took focus later.
        QVERIFY(typed->hasFocus());
        QTRY_COMPARE(w.scaffold->progress(), 0.0);
    }

    void removingThePanelHandsOverANewController()
    {
        DrawerWindow w(390);
        QSignalSpy created(w.scaffold, &HorizontalEdgeDrawerScaffold::controllerCreated);
        // Copied by value, to be compared with the controller made after the panel is gone.
        const HorizontalEdgeDrawerController first = w.scaffold->controller();
        w.scaffold->openRight();
        QTRY_VERIFY(first.isRightOpen());
        // There is no closing animation here: progress is 0 right after the call.
        w.scaffold->setRightDrawer(nullptr);
        QCOMPARE(w.scaffold->progress(), 0.0);
        QTRY_COMPARE(created.size(), 1);
        const auto second = created.last().first().value<HorizontalEdgeDrawerController>();
        QVERIFY(second.generation() > first.generation());
        // Without a panel there is nothing to open, so even the current controller changes
        // nothing.
        second.openRight();
        QCOMPARE(w.scaffold->progress(), 0.0);
        QVERIFY(!w.scaffold->isAnimating());
    }

    void closeDrawerDelayedClosesOnlyTheStartDrawer()
    {
        FakeStartDrawerHost host;
        auto* page = new QWidget(&host);
        // Neither of these two calls may close the drawer: here the third argument holds it back,
        // in the next one the false second argument.
        DrawerHelper::closeDrawerDelayed(page, true, true);
        DrawerHelper::closeDrawerDelayed(page, false);
        QTest::qWait(20);
        QCOMPARE(host.closes, 0);
        DrawerHelper::closeDrawerDelayed(page, true);
        // Still 0 because the close is deferred to the event loop.
        QCOMPARE(host.closes, 0);
        QTRY_COMPARE(host.closes, 1);
        // Gone by then: nothing.
        DrawerHelper::closeDrawerDelayed(page, true);
        // Deleted before the pending close runs; the host outlives the page, so its count can
        // still be checked.
        delete page;
        QTest::qWait(20);
        QCOMPARE(host.closes, 1);
    }
};

MIRT_REGISTER_QTEST(EdgeDrawerTest)
#include "edge_drawer_test.moc"
