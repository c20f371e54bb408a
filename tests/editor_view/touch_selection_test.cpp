/*
 * Drives an editor with synthetic finger events and checks the selection, handles and toolbar
 * calls that result. Touches on the text go to the viewport through TouchFixture, which sets its
 * own clock just before it sends an event, so tap timing depends on the numbers in a test and not
 * on real time. Other tests call the overlay's drag methods or touch a handle widget directly.
 * Long presses and auto-scroll steps are triggered by direct calls, with no waiting. Each test
 * builds a fresh fixture, while the touch device is created once and shared.
 */
#include "editor_engine/view/code_selection_gestures.h"
#include "editor_engine/view/code_selection_handle.h"
#include "editor_engine/view/code_touch_selection_overlay_controller.h"
#include "editor_fixture.h"
#include "qtest_registry.h"

#include <QPropertyAnimation>
#include <QTest>

using namespace mirt::engine;

namespace {

using Handle = CodeTouchSelectionOverlayController::Handle;

// The static is filled on the first call, so the device is made while a test runs and not during
// static initialisation, before the application object exists.
QPointingDevice* touchScreen()
{
    static QPointingDevice* device = QTest::createTouchDevice();
    return device;
}

// Counts the mouse presses that reach a widget, to prove touch is not also a click.
class MousePressCounter final : public QObject {
public:
    // Double clicks count here too: Qt sends MouseButtonDblClick in place of the second press, so
    // a quick second tap turned into mouse input would otherwise be missed.
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick)
            ++presses;
        // Returning false lets the event travel on, so counting does not change how the editor
        // reacts.
        return false;
    }
};

// An editor driven by one finger on a touch screen, with a clock the test sets and a
// recording toolbar.
struct TouchFixture : EditorFixture {
    // The callbacks capture `this`, so a fixture has to stay at the address where it was built and
    // must not be copied or moved.
    explicit TouchFixture(const QString& text) : EditorFixture(text)
    {
        editor->gestures().setTouchClock([this] { return now; });
        editor->setToolbarCallbacks(
            [this](const CodeToolbarAnchors& anchors, const std::optional<QRectF>& rect) {
                toolbar.append(anchors);
                toolbarRect = rect;
            },
            [this] { ++toolbarHides; });
        // The filter sits on the viewport, the same widget that target() sends touches to, so a
        // mouse press synthesised from an unaccepted touch would be counted.
        field()->viewport()->installEventFilter(&mice);
    }

    [[nodiscard]] QWidget* target() const { return field()->viewport(); }
    void press(QPointF local, qint64 time)
    {
        // The clock is set first because the gesture code may read it while the event is being
        // delivered. The temporary touch sequence sends its event when it is destroyed at the end
        // of the next statement.
        now = time;
        QTest::touchEvent(target(), touchScreen()).press(0, local.toPoint());
    }
    void move(QPointF local, qint64 time)
    {
        now = time;
        QTest::touchEvent(target(), touchScreen()).move(0, local.toPoint());
    }
    void release(QPointF local, qint64 time)
    {
        now = time;
        QTest::touchEvent(target(), touchScreen()).release(0, local.toPoint());
    }
    // The release comes 1 ms after the press. Two taps started 300 ms apart are thus 300 ms apart
    // press to press and release to release, but 299 ms from the first release to the second
    // press.
    void tap(QPointF local, qint64 time)
    {
        press(local, time);
        release(local, time + 1);
    }
    // The overlay's drag and toolbar calls take screen positions, whereas pointAt() gives viewport
    // ones, as press() and move() need.
    [[nodiscard]] QPointF global(const CodeLinePosition& position) const
    {
        return field()->viewport()->mapToGlobal(pointAt(position));
    }
    [[nodiscard]] CodeTouchSelectionOverlayController& overlay() const
    {
        return editor->touchOverlay();
    }

    qint64 now = 0;
    // Gets one entry for each time the toolbar is shown, so its size is the number of shows;
    // toolbarRect keeps just the latest rectangle.
    QList<CodeToolbarAnchors> toolbar;
    std::optional<QRectF> toolbarRect;
    int toolbarHides = 0;
    MousePressCounter mice;
};

} // namespace

class TouchSelectionTest final : public QObject {
    Q_OBJECT

private slots:
    void aTapPlacesTheCaretAndIsNoClick()
    {
        TouchFixture f(QStringLiteral("hello wonderful world\nsecond"));
        f.tap(f.pointAt({1, 3}), 1000);
        QCOMPARE(f.controller->selection(), CodeLineSelection::fromPosition({1, 3}));
        QVERIFY(!f.overlay().handlesShown());
        // Qt makes mouse events out of touches that nobody accepts, so a count of zero shows that
        // the editor took the touch itself.
        QCOMPARE(f.mice.presses, 0);
    }

    // Both limits are exclusive. The first row stays just inside the two at once, and each other
    // row reaches one limit while keeping the other value well inside. The offset (6, 8) is
    // exactly 10 px long, since 36 + 64 = 100, although neither axis reaches 10, so the distance
    // is measured along the straight line.
    void doubleTapWindowAndRadius_data()
    {
        QTest::addColumn<qint64>("delay");
        QTest::addColumn<QPointF>("move");
        QTest::addColumn<bool>("selectsWord");
        QTest::newRow("299 ms and 9 px apart") << qint64(299) << QPointF(9, 0) << true;
        QTest::newRow("300 ms apart") << qint64(300) << QPointF(0, 0) << false;
        QTest::newRow("10 px apart") << qint64(100) << QPointF(6, 8) << false;
    }

    void doubleTapWindowAndRadius()
    {
        QFETCH(qint64, delay);
        QFETCH(QPointF, move);
        QFETCH(bool, selectsWord);
        TouchFixture f(QStringLiteral("hello wonderful world\nsecond"));
        // Offset 7 lies inside "wonderful", which covers offsets 6 to 15 of the first line, end
        // excluded; that gives the expected selection below.
        const QPointF first = f.pointAt({0, 7});
        f.tap(first, 1000);
        f.tap(first + move, 1000 + delay);
        const CodeLineSelection selection = f.controller->selection();
        QCOMPARE(f.mice.presses, 0);
        // A second tap outside either limit is a fresh single tap: it leaves a caret and no
        // handles.
        if (!selectsWord) {
            QVERIFY(selection.isCollapsed());
            QVERIFY(!f.overlay().handlesShown());
            return;
        }
        QCOMPARE(selection, (CodeLineSelection{0, 6, 0, 15}));
        QVERIFY(f.overlay().handlesShown());
        QVERIFY(f.overlay().startHandle());
        QCOMPARE(f.overlay().startHandle()->type(), CodeSelectionHandle::Type::left);
        QVERIFY(f.overlay().endHandle());
        QCOMPARE(f.toolbar.size(), 1);
    }

    void aLongPressSelectsAWordAndAMoveExtendsIt()
    {
        TouchFixture f(QStringLiteral("hello wonderful world and more"));
        f.press(f.pointAt({0, 8}), 1000);
        QVERIFY(f.editor->gestures().isLongPressPending());
        // Calling the timeout by hand stands in for holding the finger down. The check before it
        // matters, as it shows that the press really armed the long press.
        f.editor->gestures().longPressTimeout();
        QCOMPARE(f.controller->selection(), (CodeLineSelection{0, 6, 0, 15}));
        QVERIFY(f.overlay().handlesShown());
        // Offset 19 falls inside "world", which spans 16 to 21. The expected extent is 19 and not
        // 21, so the move extends by character while the base stays at the start of the
        // long-pressed word.
        f.move(f.pointAt({0, 19}), 1500);
        QCOMPARE(f.controller->selection(), (CodeLineSelection{0, 6, 0, 19}));
        f.release(f.pointAt({0, 19}), 1600);
        QVERIFY(f.overlay().handlesShown());
        QVERIFY(f.overlay().endHandle());
        // One show for the whole gesture: neither the timeout, the move nor the release may add a
        // second.
        QCOMPARE(f.toolbar.size(), 1);
        QVERIFY(!f.editor->gestures().isLongPressing());
        QCOMPARE(f.mice.presses, 0);
    }

    // The finger travels from y 200 to y 100 and the view scrolls by the full 100 px, so the
    // distance covered before the pan is recognised is not lost. Moving also cancels the pending
    // long press, which could otherwise select a word in the middle of a pan.
    void aFingerMovedBeforeTheLongPressPansTheView()
    {
        TouchFixture f(EditorFixture::lines(200));
        f.press(QPointF(100, 200), 1000);
        f.move(QPointF(100, 150), 1050);
        f.move(QPointF(100, 100), 1100);
        f.release(QPointF(100, 100), 1150);
        QCOMPARE(f.field()->scroller().verticalPixels(), 100);
        QVERIFY(!f.editor->gestures().isLongPressPending());
        // A pan selects nothing; only the press of an unfocused editor placed the caret.
        QVERIFY(f.controller->selection().isCollapsed());
        QVERIFY(!f.overlay().handlesShown());
    }

    // Uses the plain fixture because the input is a mouse press. The caret starts at offset 5 with
    // the range 0 to 5 being composed; the click at offset 8 must end the composing and still
    // leave the caret at 5.
    void aRightClickShowsNoHandlesAndEndsComposing()
    {
        EditorFixture f(QStringLiteral("hello world"));
        f.controller->setValue(f.controller->value().copyWith(
            std::nullopt, CodeLineSelection::fromPosition({0, 5}), TextRange{0, 5}));
        const QPointF point = f.pointAt({0, 8});
        QMouseEvent press(QEvent::MouseButtonPress, point,
                          f.field()->viewport()->mapToGlobal(point), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        // sendEvent() delivers before it returns, so the event can live on the stack and the
        // checks can follow at once.
        QCoreApplication::sendEvent(f.field()->viewport(), &press);
        QVERIFY(!f.controller->isComposing());
        QCOMPARE(f.controller->selection(), CodeLineSelection::fromPosition({0, 5}));
        QVERIFY(!f.editor->touchOverlay().handlesShown());
        QVERIFY(!f.editor->touchOverlay().startHandle());
    }

    void showingHandlesTwiceForOneStateBuildsNoNewHandles()
    {
        TouchFixture f(EditorFixture::lines(20));
        f.overlay().showHandle();
        // A QPointer turns null when its widget is destroyed, which lets the test tell a reused
        // handle from a replaced one.
        const QPointer<CodeSelectionHandle> caret = f.overlay().startHandle();
        QVERIFY(caret);
        QCOMPARE(caret->type(), CodeSelectionHandle::Type::collapsed);
        QVERIFY(!f.overlay().endHandle());
        // A collapsed selection at another place still needs the same kind of handle, so the
        // existing widget is kept.
        f.controller->setSelection(CodeLineSelection::fromPosition({4, 2}));
        f.overlay().showHandle();
        QCOMPARE(f.overlay().startHandle(), caret.data());
        f.controller->setSelection({1, 0, 2, 3});
        f.overlay().showHandle();
        // Going from a caret to a range replaces the single handle with a left and right pair. The
        // old one must already be destroyed when showHandle() returns, as no event loop is run
        // here to carry out a deferred delete.
        QVERIFY(!caret);
        QCOMPARE(f.overlay().startHandle()->type(), CodeSelectionHandle::Type::left);
        QCOMPARE(f.overlay().endHandle()->type(), CodeSelectionHandle::Type::right);
    }

    void startHandleDrags_data()
    {
        QTest::addColumn<CodeLinePosition>("to");
        QTest::addColumn<CodeLineSelection>("expected");
        // The four numbers are base line, base offset, extent line and extent offset. Dragging the
        // start moves the base and leaves the extent at {3, 4}. A target beyond the extent is
        // ignored altogether: {3, 6} leaves the base at {1, 2} and does not pull it to {3, 4}.
        const CodeLineSelection selection{1, 2, 3, 4};
        QTest::newRow("past the end on the last line") << CodeLinePosition{3, 6} << selection;
        QTest::newRow("to a later line") << CodeLinePosition{5, 1} << selection;
        QTest::newRow("up a line") << CodeLinePosition{0, 3} << CodeLineSelection{0, 3, 3, 4};
        QTest::newRow("within the range")
            << CodeLinePosition{2, 1} << CodeLineSelection{2, 1, 3, 4};
    }

    void startHandleDrags()
    {
        QFETCH(CodeLinePosition, to);
        QFETCH(CodeLineSelection, expected);
        TouchFixture f(EditorFixture::lines(20));
        f.controller->setSelection({1, 2, 3, 4});
        f.flush();
        f.overlay().showHandle();
        // A drag runs start, update, end. The selection is compared before the end call, so the
        // update alone has to apply the change.
        f.overlay().handleDragStart(Handle::start, f.global({1, 2}));
        QVERIFY(f.overlay().isDragging(Handle::start));
        f.overlay().handleDragUpdate(Handle::start, f.global(to));
        QCOMPARE(f.controller->selection(), expected);
        f.overlay().handleDragEnd(Handle::start, f.global(to));
        QVERIFY(!f.overlay().isDragging(Handle::start));
        // The full drag, including one whose target was refused, shows the toolbar once.
        QCOMPARE(f.toolbar.size(), 1);
    }

    void endHandleDragStopsAtTheStartAndScrollsNearTheEdge()
    {
        TouchFixture f(EditorFixture::lines(200));
        f.controller->setSelection({2, 2, 4, 4});
        f.flush();
        f.overlay().showHandle();
        f.overlay().handleDragStart(Handle::end, f.global({4, 4}));
        // {1, 1} lies before the base {2, 2}, so the end handle refuses it and the old extent
        // stays.
        f.overlay().handleDragUpdate(Handle::end, f.global({1, 1}));
        QCOMPARE(f.controller->selection(), (CodeLineSelection{2, 2, 4, 4}));
        // A point 5 px above the lower edge is close enough to call for auto-scroll, and it is
        // over a line well past index 10.
        const QPointF bottom =
            f.field()->viewport()->mapToGlobal(QPointF(30, f.field()->viewport()->height() - 5));
        f.overlay().handleDragUpdate(Handle::end, bottom);
        const int extent = f.controller->selection().extentIndex;
        QVERIFY(extent > 10);
        // The tick gets no new finger position. It scrolls by 20 px and applies the last one
        // again, which now lies over later text, so the extent grows while the base stays put.
        f.overlay().dragAutoScrollTick(Handle::end);
        f.flush();
        QCOMPARE(f.field()->scroller().verticalPixels(), 20);
        QVERIFY(f.controller->selection().extentIndex > extent);
        QCOMPARE(f.controller->selection().base(), (CodeLinePosition{2, 2}));
    }

    void aTapOnTheStartHandleShowsTheToolbarAtTheSelectionStart()
    {
        TouchFixture f(EditorFixture::lines(20));
        f.controller->setSelection({1, 2, 1, 5});
        f.flush();
        f.overlay().showHandle();
        CodeSelectionHandle* handle = f.overlay().startHandle();
        // Jumps the fade to its end, so that the handle is fully opaque without waiting for the
        // animation.
        handle->fadeAnimation()->setCurrentTime(CodeSelectionHandle::kFadeMs);
        QCOMPARE(handle->opacity(), 1.0);
        const QPoint centre = handle->rect().center();
        // A press and release at one point with no move between them is a tap on the handle and
        // not a drag, so the selection must come out unchanged.
        QTest::touchEvent(handle, touchScreen()).press(0, centre);
        QTest::touchEvent(handle, touchScreen()).release(0, centre);
        QCOMPARE(f.toolbar.size(), 1);
        const QPointF start = *f.field()->calculateTextPositionScreenOffset({1, 2}, false);
        QCOMPARE(f.toolbar.first().primaryAnchor, start);
        QCOMPARE(*f.toolbarRect,
                 QRectF(f.field()->mapToGlobal(QPointF(0, 0)), QSizeF(f.field()->size())));
        QCOMPARE(f.controller->selection(), (CodeLineSelection{1, 2, 1, 5}));
    }

    void aLongSelectionNearerTheEndAnchorsAtTheEndOnly()
    {
        TouchFixture f(EditorFixture::lines(20));
        f.controller->setSelection({2, 0, 8, 3});
        f.flush();
        // The given point decides which end gets the toolbar. Near {8, 3} the primary anchor is
        // parked off screen and the secondary one carries the end; near {2, 1} the primary anchor
        // sits at the start of the selection.
        f.overlay().showToolbar(f.global({8, 3}));
        QCOMPARE(f.toolbar.size(), 1);
        const CodeToolbarAnchors anchors = f.toolbar.first();
        QCOMPARE(anchors.primaryAnchor, CodeTouchSelectionOverlayController::kOffScreen);
        QCOMPARE(*anchors.secondaryAnchor,
                 *f.field()->calculateTextPositionScreenOffset({8, 3}, false));
        f.overlay().showToolbar(f.global({2, 1}));
        QCOMPARE(f.toolbar.last().primaryAnchor,
                 *f.field()->calculateTextPositionScreenOffset({2, 0}, false));
    }

    void aLongPressInsideTheSelectionKeepsItAndShowsTheToolbar()
    {
        TouchFixture f(QStringLiteral("hello wonderful world and more"));
        f.controller->setSelection({0, 0, 0, 21});
        // Offset 8 is inside the selected range 0 to 21, so the timeout keeps the range and shows
        // the toolbar straight away, while the finger is still down.
        f.press(f.pointAt({0, 8}), 1000);
        f.editor->gestures().longPressTimeout();
        QCOMPARE(f.controller->selection(), (CodeLineSelection{0, 0, 0, 21}));
        QCOMPARE(f.toolbar.size(), 1);
        // A move while on the selection changes nothing; the release adds no second toolbar.
        f.move(f.pointAt({0, 25}), 1100);
        f.release(f.pointAt({0, 25}), 1200);
        QCOMPARE(f.controller->selection(), (CodeLineSelection{0, 0, 0, 21}));
        QCOMPARE(f.toolbar.size(), 1);
        QVERIFY(f.overlay().handlesShown());
    }

    void aHandleDraggedByAFingerMovesItsEnd()
    {
        TouchFixture f(EditorFixture::lines(20));
        f.controller->setSelection({1, 2, 3, 4});
        f.flush();
        f.overlay().showHandle();
        CodeSelectionHandle* end = f.overlay().endHandle();
        end->fadeAnimation()->setCurrentTime(CodeSelectionHandle::kFadeMs);
        const QPoint grip = end->rect().center();
        QTest::touchEvent(end, touchScreen()).press(0, grip);
        QTest::touchEvent(end, touchScreen()).move(0, grip + QPoint(0, 41));
        QVERIFY(f.overlay().isDragging(Handle::end));
        QTest::touchEvent(end, touchScreen()).release(0, grip + QPoint(0, 41));
        QVERIFY(!f.overlay().isDragging(Handle::end));
        QCOMPARE(f.controller->selection().base(), (CodeLinePosition{1, 2}));
        QCOMPARE(f.controller->selection().extentIndex, 5);
        QCOMPARE(f.toolbar.size(), 1);
    }

    void aRangeUnderTouchHandlesDrawsNoCaret()
    {
        TouchFixture f(EditorFixture::lines(20));
        f.controller->setSelection({1, 2, 3, 4});
        f.overlay().showHandle();
        // While handles are up, the renderer draws a caret for collapsed selections only; hiding
        // the handles must restore the normal drawing.
        QVERIFY(f.field()->renderer().caretOnlyWhenCollapsed());
        f.overlay().hideHandle();
        QVERIFY(!f.field()->renderer().caretOnlyWhenCollapsed());
    }

    void handlesFadeOutWhenTheirEndScrollsAwayAndGoWithATextChange()
    {
        TouchFixture f(EditorFixture::lines(200));
        f.controller->setSelection({1, 0, 2, 3});
        f.flush();
        f.overlay().showHandle();
        CodeSelectionHandle* start = f.overlay().startHandle();
        QVERIFY(start->isShownByFade());
        const QPointF leader = *f.field()->input().startHandleLeader();
        // The leader is the point the start handle hangs from. The selection starts on line index
        // 1, whose lower edge is two rows below the top of the viewport.
        QCOMPARE(leader.y(), f.field()->viewport()->y() + 2 * EditorFixture::kRow);
        f.field()->scroller().jumpVertical(200);
        f.flush();
        // The fade's target changes at once, while the opacity gets to 0 only when the animation
        // ends. The widget survives scrolling out of view, so `start` is still valid here.
        QVERIFY(!start->isShownByFade());
        start->fadeAnimation()->setCurrentTime(CodeSelectionHandle::kFadeMs);
        QCOMPARE(start->opacity(), 0.0);
        // Changing the text destroys the handles, so `start` must not be used after this line.
        f.controller->setText(QStringLiteral("new text"));
        QVERIFY(!f.overlay().startHandle());
        QVERIFY(!f.overlay().handlesShown());
    }
};

// Q_OBJECT in a .cpp file needs its moc output included after the class, which is why the include
// below has to stay at the end.
EDITOR_VIEW_TEST(TouchSelectionTest)

#include "touch_selection_test.moc"
