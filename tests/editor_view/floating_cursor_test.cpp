/*
 * Drives the floating caret the way a cursor pad does: start, update and end points go to the
 * scroll controller, which hands them to the editor bound to it. An update carries the whole
 * travel since the start, not a step, so {30, 5000} followed by {30, 4999} means one pixel back.
 * The end point places the real caret and normally starts a glide towards it. The tests follow
 * this path through the floating state, the selection, the scroll offset, the blinking and finally
 * the pixels, and drive timers and animations by hand so that nothing depends on real time.
 */
#include "editor_engine/view/code_cursor_blink_controller.h"
#include "editor_engine/view/code_floating_cursor_controller.h"
#include "editor_engine/view/code_input_controller.h"
#include "editor_fixture.h"
#include "qtest_registry.h"

#include <QInputMethodEvent>
#include <QPointingDevice>
#include <QTest>
#include <QTouchEvent>
#include <QVariantAnimation>

using namespace mirt::engine;

namespace {

using Point = CodeFloatingCursorPoint;

// The editor tools' cursor pad as the tests need it: one finger's travel since it went down,
// times 2.5, sent to the scroll controller as floating-cursor points.
class TestTouchpad final : public QWidget {
public:
    // The scroll controller is not owned and has to outlive the pad.
    explicit TestTouchpad(CodeScrollController* scroll) : m_scroll(scroll)
    {
        // Without this attribute Qt does not deliver touch events to the widget.
        setAttribute(Qt::WA_AcceptTouchEvents);
        resize(200, 120);
    }

protected:
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd: {
            // Follows the first touch point only; further fingers have no effect.
            const QEventPoint& point = static_cast<QTouchEvent*>(event)->points().first();
            if (point.state() == QEventPoint::Pressed) {
                // The place of the press is kept because updates are measured from here, not from
                // the previous event.
                m_origin = point.position();
                m_scroll->updateFloatingCursorFromTouchpad(Point::start());
            } else if (point.state() == QEventPoint::Released) {
                m_scroll->updateFloatingCursorFromTouchpad(Point::end());
            } else {
                // Sends the full scaled travel: a finger 16 pixels below the press gives 40.
                m_scroll->updateFloatingCursorFromTouchpad(
                    Point::update((point.position() - m_origin) * 2.5));
            }
            // Accepting the begin event is what makes Qt send the updates and the end of the same
            // touch to this widget.
            event->accept();
            return true;
        }
        default:
            return QWidget::event(event);
        }
    }

private:
    CodeScrollController* m_scroll;
    // In the pad's own coordinates; set on a press and used by the updates that follow it.
    QPointF m_origin;
};

QImage grabViewport(const EditorFixture& f)
{
    // Pending frame work runs first, so the picture shows the current state and not the one before
    // the last change.
    f.flush();
    return f.field()->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// Each test makes its own fixture, so no drag, glide or ignored update carries over into the next.
class FloatingCursorTest final : public QObject {
    Q_OBJECT

private slots:
    void pastTheBottomEdgeScrollsARowPerTickAndLeavesTheEdgeAtOnce()
    {
        EditorFixture f(EditorFixture::lines(1000));
        const double H = f.field()->viewport()->height();
        // The offset is the top of the caret, which is one row tall, so its lowest place is a row
        // above the bottom edge.
        const double bound = H - EditorFixture::kRow;
        f.scroll.updateFloatingCursorFromTouchpad(Point::start());
        f.scroll.updateFloatingCursorFromTouchpad(Point::update({30, 5000}));
        auto& floating = f.editor->floatingCursorController();
        QCOMPARE(floating.value().floatingCursorOffset->y(), bound);
        // Being held at the edge turns scrolling on, but the view stays at 0 until the first tick.
        QVERIFY(f.editor->inputController().isFloatingCursorAutoScrolling());
        QCOMPARE(f.field()->scroller().verticalPixels(), 0);
        for (int tick = 1; tick <= 3; ++tick) {
            // Ticks are called directly, without waiting for a timer. Each one moves the text by
            // 20 pixels while the caret keeps its place in the viewport.
            f.editor->inputController().floatingCursorAutoScrollTick();
            f.flush();
            QCOMPARE(f.field()->scroller().verticalPixels(), int(tick * EditorFixture::kRow));
            QCOMPARE(floating.value().floatingCursorOffset->y(), bound);
        }
        // The starting offset absorbed the excess: one pixel back up leaves the edge.
        f.scroll.updateFloatingCursorFromTouchpad(Point::update({30, 4999}));
        // Without that adjustment the finger would have to travel back the whole distance beyond
        // the edge before the caret moved.
        QCOMPARE(floating.value().floatingCursorOffset->y(), bound - 1);
        QVERIFY(!f.editor->inputController().isFloatingCursorAutoScrolling());
        // The landing place followed the scrolled text: the row under the floating caret.
        f.scroll.updateFloatingCursorFromTouchpad(Point::end());
        QCOMPARE(f.controller->selection().extentIndex, int((bound - 1 + 10) / 20) + 3);
    }

    void theEdgeIsThePaddedAreaOrTheBorder_data()
    {
        QTest::addColumn<bool>("visual");
        // The part of the 10 pixel padding that the caret may not enter: all of it when the text
        // area is the limit, nothing when the border is.
        QTest::addColumn<double>("bottomInset");
        QTest::newRow("padded text area") << false << 10.0;
        QTest::newRow("field border") << true << 0.0;
    }

    void theEdgeIsThePaddedAreaOrTheBorder()
    {
        QFETCH(bool, visual);
        QFETCH(double, bottomInset);
        EditorFixture f(EditorFixture::lines(1000));
        f.editor->setPadding(QMargins(10, 10, 10, 10));
        f.field()->input().setFloatingCursorUseVisualBoundsForEdgeScroll(visual);
        f.flush();
        const double H = f.field()->viewport()->height();
        f.scroll.updateFloatingCursorFromTouchpad(Point::start());
        f.scroll.updateFloatingCursorFromTouchpad(Point::update({30, 5000}));
        // With the padding counted the lowest place is the viewport height less 30, otherwise less
        // 20.
        QCOMPARE(f.editor->floatingCursorController().value().floatingCursorOffset->y(),
                 H - bottomInset - EditorFixture::kRow);
        // Whichever edge is in force, being held there must scroll the text on the next tick.
        f.editor->inputController().floatingCursorAutoScrollTick();
        QVERIFY(f.field()->scroller().verticalPixels() > 0);
    }

    void releaseOverAShortLineLandsAtItsEndWithThePreviewThere_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<bool>("preview");
        QTest::newRow("far to the right") << 200.0 << true;
        // Close to the line end the floating caret would nearly cover a preview, so none is
        // expected; the landing place is the same in both rows.
        QTest::newRow("within a font size of the end") << 8.0 << false;
    }

    void releaseOverAShortLineLandsAtItsEndWithThePreviewThere()
    {
        QFETCH(double, dx);
        QFETCH(bool, preview);
        EditorFixture f(QStringLiteral("ab\na much longer line of text\nthird"));
        f.controller->setSelection(CodeLineSelection::fromPosition({1, 0}));
        f.flush();
        const QPointF lineEnd = *f.field()->layout().calculateTextPositionViewportOffset({0, 2});
        f.scroll.updateFloatingCursorFromTouchpad(Point::start());
        f.scroll.updateFloatingCursorFromTouchpad(Point::update({lineEnd.x() + dx, -20}));
        const CodeFloatingCursorState& state = f.editor->floatingCursorController().value();
        // The landing place is known during the drag already, before any release.
        QCOMPARE(*state.finalCursorOffset, lineEnd);
        QCOMPARE(state.previewCursorOffset.has_value(), preview);
        if (preview)
            QCOMPARE(*state.previewCursorOffset, lineEnd);
        f.scroll.updateFloatingCursorFromTouchpad(Point::end());
        QCOMPARE(f.controller->selection(), CodeLineSelection::fromPosition({0, 2}));
        // The floating caret was let go away from the line end, so it still has a distance to
        // glide in both rows.
        QVERIFY(f.editor->floatingCursorController().isGliding());
    }

    void aTargetAboveTheViewIsScrolledInWithoutGlide()
    {
        EditorFixture f(EditorFixture::lines(100));
        f.field()->scroller().jumpVertical(25);
        f.controller->setSelection(CodeLineSelection::fromPosition({5, 0}));
        f.flush();
        f.scroll.updateFloatingCursorFromTouchpad(Point::start());
        f.scroll.updateFloatingCursorFromTouchpad(Point::update({0, -1000}));
        f.scroll.updateFloatingCursorFromTouchpad(Point::end());
        QCOMPARE(f.controller->selection().extentIndex, 1);
        // The landing row is itself about to be scrolled, so the floating caret disappears at once
        // instead of gliding to a place that moves.
        QVERIFY(!f.editor->floatingCursorController().isShown());
        QVERIFY(!f.editor->floatingCursorController().isGliding());
        // A row cut by the top edge is scrolled in after the field's retries.
        for (int frame = 0; frame <= CodeFieldScroller::kMaxTries; ++frame)
            f.flush();
        QCOMPARE(f.field()->scroller().verticalPixels(), 20);
    }

    void noBlinkWhileDraggingAndBlinkAfterTheGlide()
    {
        EditorFixture f(EditorFixture::lines(20));
        // Blinking is started explicitly; otherwise finding it off after the start point would
        // prove nothing.
        f.editor->blinkController().startBlink();
        auto& floating = f.editor->floatingCursorController();
        f.scroll.updateFloatingCursorFromTouchpad(Point::start());
        QVERIFY(!f.editor->blinkController().isBlinking());
        const int layouts = f.field()->layout().layoutCount();
        f.scroll.updateFloatingCursorFromTouchpad(Point::update({80, 60}));
        // A move repaints the caret's rectangles; the text is not laid out again.
        QCOMPARE(f.field()->layout().layoutCount(), layouts);
        // Both points are copied out, since the glide changes the floating offset and the end
        // point may clear the state.
        const QPointF released = *floating.value().floatingCursorOffset;
        const QPointF home = *floating.value().finalCursorOffset;
        f.scroll.updateFloatingCursorFromTouchpad(Point::end());
        QVERIFY(!f.editor->blinkController().isBlinking());
        // Half the time gives 1 - (1 - 0.5)^2 = 0.75 of the way.
        floating.animation()->setCurrentTime(CodeFloatingCursorController::kGlideMs / 2);
        const QPointF halfway = *floating.value().floatingCursorOffset;
        // The movement is fast at first and slows down: three quarters of the way are covered in
        // half the time.
        QCOMPARE(halfway, released + (home - released) * 0.75);
        QVERIFY(!f.editor->blinkController().isBlinking());
        // Reaching the full time ends the glide. Only then does the floating caret vanish and the
        // normal one blink again.
        floating.animation()->setCurrentTime(CodeFloatingCursorController::kGlideMs);
        QVERIFY(!floating.isShown());
        QVERIFY(f.editor->blinkController().isBlinking());
    }

    void aStartStopsAGlideAndAnEndWithoutStartKeepsTheSelection()
    {
        EditorFixture f(EditorFixture::lines(20));
        f.controller->setSelection(CodeLineSelection::fromPosition({3, 2}));
        // An end without a start has no landing place, so it must neither move the selection nor
        // show a caret.
        f.scroll.updateFloatingCursorFromTouchpad(Point::end());
        QCOMPARE(f.controller->selection(), CodeLineSelection::fromPosition({3, 2}));
        QVERIFY(!f.editor->floatingCursorController().isShown());
        f.scroll.updateFloatingCursorFromTouchpad(Point::start());
        f.scroll.updateFloatingCursorFromTouchpad(Point::update({0, 40}));
        f.scroll.updateFloatingCursorFromTouchpad(Point::end());
        QVERIFY(f.editor->floatingCursorController().isGliding());
        // A new drag takes over from the running glide. If the animation went on, it would pull
        // the caret away from the finger.
        f.scroll.updateFloatingCursorFromTouchpad(Point::start());
        QVERIFY(!f.editor->floatingCursorController().isGliding());
        QVERIFY(f.editor->floatingCursorController().isShown());
    }

    void aTextUpdateDuringTheDragIsIgnoredOnce()
    {
        EditorFixture f(QStringLiteral("hello"));
        f.controller->setSelection(CodeLineSelection::fromPosition({0, 5}));
        f.scroll.updateFloatingCursorFromTouchpad(Point::start());
        // A commit string is what an input method sends as finished text, so this goes the same
        // way as real typing.
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("!"));
        QCoreApplication::sendEvent(f.field(), &commit);
        QCOMPARE(f.controller->text(), QStringLiteral("hello"));
        // The flag was used up by the ignored update. The drag has not ended, so it is that one
        // update, not the end of the drag, that lets text in again.
        QVERIFY(!f.editor->inputController().skipsNextUpdate());
        // sendEvent does not take ownership, so the same event can be sent a second time.
        QCoreApplication::sendEvent(f.field(), &commit);
        QCOMPARE(f.controller->text(), QStringLiteral("hello!"));
    }

    void aPointBeforeAnEditorIsBoundDoesNothing()
    {
        // No editor is attached to this scroll controller, so the points have nowhere to go and
        // must be dropped.
        CodeScrollController scroll;
        scroll.updateFloatingCursorFromTouchpad(Point::start());
        scroll.updateFloatingCursorFromTouchpad(Point::update({10, 10}));
        CodeLineEditingControllerImpl controller;
        controller.setText(QStringLiteral("text"));
        // Built directly on a text controller, without an editor or field. The selection must stay
        // at the start of the text.
        CodeInputController input(&controller);
        input.updateFloatingCursor(Point::start());
        input.updateFloatingCursor(Point::end());
        QCOMPARE(controller.selection(), CodeLineSelection::fromPosition({0, 0}));
        // A disposed editor leaves the scroll controller without its entry.
        EditorFixture f(EditorFixture::lines(5));
        f.editor.reset();
        // There is no check after this call: it passes if the call returns without reaching for
        // the destroyed editor.
        f.scroll.updateFloatingCursorFromTouchpad(Point::start());
    }

    void aFingerOnTheTestPadDrivesTheCaret()
    {
        EditorFixture f(EditorFixture::lines(20));
        TestTouchpad pad(&f.scroll);
        pad.show();
        QPointingDevice* device = QTest::createTouchDevice();
        // The temporary sequence sends its event when it is destroyed at the end of the statement,
        // so press, move and release arrive one by one.
        QTest::touchEvent(&pad, device).press(0, QPoint(20, 20));
        QVERIFY(f.editor->floatingCursorController().isShown());
        QTest::touchEvent(&pad, device).move(0, QPoint(20, 36));
        // 16 px of travel is 40 px on the field: two rows down.
        QCOMPARE(f.editor->floatingCursorController().value().floatingCursorOffset->y(), 40.0);
        QTest::touchEvent(&pad, device).release(0, QPoint(20, 36));
        QCOMPARE(f.controller->selection().extentIndex, 2);
    }

    void grabShowsTheFloatingCaretWithShadowAndTheFadedPreview_data()
    {
        QTest::addColumn<QColor>("caret");
        QTest::newRow("red") << QColor(255, 0, 0);
        // A caret colour with alpha 0 must hide the shadow and the preview too, not just the caret
        // itself.
        QTest::newRow("transparent") << QColor(Qt::transparent);
    }

    void grabShowsTheFloatingCaretWithShadowAndTheFadedPreview()
    {
        QFETCH(QColor, caret);
        // With an empty text no glyph can cover the sampled pixels.
        EditorFixture f(QString{});
        CodeEditorStyle style;
        style.fontSize = 10;
        // Font size times this factor makes a row of 20, so a caret placed at y = 60 reaches down
        // to 80.
        style.fontHeight = 2;
        style.textColor = QColor(Qt::black);
        style.backgroundColor = QColor(Qt::white);
        style.cursorColor = caret;
        f.editor->setStyle(style);
        // Sets the floating caret and the preview directly, without a drag, so the pixels to
        // sample are known in advance.
        f.editor->floatingCursorController().setFloatingCursorPositions(QPointF(100, 60),
                                                                        QPointF(200, 60));
        const QImage image = grabViewport(f);
        const QColor body = image.pixelColor(100, 70);
        // y = 81 lies just below the caret's bottom at 80, so what is seen here can only be its
        // shadow. The other two samples are taken at mid height.
        const QColor shadow = image.pixelColor(103, 81);
        const QColor preview = image.pixelColor(200, 70);
        if (caret.alpha() == 0) {
            QCOMPARE(body, QColor(Qt::white));
            QCOMPARE(shadow, QColor(Qt::white));
            QCOMPARE(preview, QColor(Qt::white));
            return;
        }
        QCOMPARE(body, caret);
        // Darker than the white ground but with equal red and green: the shadow is neutral and
        // does not take on the caret's red.
        QVERIFY2(shadow.red() < 250 && shadow.red() == shadow.green(), qPrintable(shadow.name()));
        // Red at alpha 150 over white.
        QCOMPARE(preview.red(), 255);
        // White shows through by 255 - 150 = 105 in the green channel; the tolerance of 2 leaves
        // room for rounding in the blending.
        QVERIFY2(qAbs(preview.green() - 105) <= 2, qPrintable(preview.name()));
        // No shadow under the preview.
        QCOMPARE(image.pixelColor(203, 81), QColor(Qt::white));
    }
};

EDITOR_VIEW_TEST(FloatingCursorTest)

#include "floating_cursor_test.moc"
