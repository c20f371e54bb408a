/*
 * Drives a real editor widget with synthetic mouse input and checks the selection, scroll position
 * and cursor shape that result. Each test builds its own EditorFixture, turns a line and offset
 * into a viewport point with pointAt, and sends clicks or single mouse events carrying explicit
 * millisecond stamps. Double-click timing is therefore decided by the numbers passed in, not by
 * how fast the test runs. The auto-scroll test is the exception, since it waits in real time for
 * the scrolling to go on. Where fold dots are involved, the viewport has to be painted before the
 * dots can be hit.
 */
#include "editor_fixture.h"
#include "qtest_registry.h"

#include "editor_engine/view/code_selection_gestures.h"

#include <QTest>

using namespace mirt::engine;

// Lets a CodeLinePosition travel through a QVariant, which is how Qt Test stores the cells of a
// data table between addColumn and QFETCH.
Q_DECLARE_METATYPE(CodeLinePosition)

class GesturesTest final : public QObject {
    Q_OBJECT

private slots:
    void doubleClickWindowAndRadius_data()
    {
        QTest::addColumn<qint64>("delay");
        QTest::addColumn<QPointF>("move");
        QTest::addColumn<bool>("selectsWord");
        // Both limits are exclusive: 299 ms with 9 px still makes a double click, while exactly
        // 300 ms or exactly 10 px does not.
        QTest::newRow("299 ms and 9 px apart") << qint64(299) << QPointF(9, 0) << true;
        QTest::newRow("300 ms apart") << qint64(300) << QPointF(0, 0) << false;
        // The distance is measured diagonally: 6 across and 8 down is the root of 36 + 64, so 10
        // px. The delay of 100 ms is well inside the window, which leaves distance as the only
        // reason to refuse.
        QTest::newRow("10 px apart") << qint64(100) << QPointF(6, 8) << false;
    }

    void doubleClickWindowAndRadius()
    {
        QFETCH(qint64, delay);
        QFETCH(QPointF, move);
        QFETCH(bool, selectsWord);
        EditorFixture f(QStringLiteral("hello wonderful world\nsecond"));
        const QPointF first = f.pointAt({0, 7});
        f.click(first, 1000);
        QVERIFY(f.controller->selection().isCollapsed());
        f.click(first + move, 1000 + delay);
        const CodeLineSelection selection = f.controller->selection();
        if (selectsWord) {
            // "wonderful" starts at offset 6 and has nine letters, so the selection ends at 15,
            // just past the last one.
            QCOMPARE(selection, (CodeLineSelection{0, 6, 0, 15}));
        } else {
            QVERIFY(selection.isCollapsed());
            QCOMPARE(selection.extentIndex, 0);
        }
    }

    void thirdClickIsMeasuredAgainstTheFirst()
    {
        EditorFixture f(QStringLiteral("hello wonderful world"));
        const QPointF point = f.pointAt({0, 8});
        f.click(point, 1000);
        f.click(point, 1100);
        // The second click has already selected the word. Putting the caret back at the start
        // means the selection checked below has to come from the third click, 250 ms after the
        // first.
        f.controller->setSelection(CodeLineSelection::fromPosition({0, 0}));
        f.click(point, 1250);
        QCOMPARE(f.controller->selection(), (CodeLineSelection{0, 6, 0, 15}));
    }

    void shiftClickExtendsFromTheCaret()
    {
        EditorFixture f(EditorFixture::lines(20));
        f.controller->setSelection(CodeLineSelection::fromPosition({2, 5}));
        f.flush();
        f.click(f.pointAt({8, 1}), 1000, Qt::ShiftModifier);
        const CodeLineSelection selection = f.controller->selection();
        QCOMPARE(selection.base(), (CodeLinePosition{2, 5}));
        QCOMPARE(selection.extentIndex, 8);
        QCOMPARE(selection.extentOffset, 1);
        // A shift-click records no tap: a plain click right after is a single click.
        f.click(f.pointAt({8, 1}), 1100);
        // This click comes 100 ms later at the same point, inside the double-click window. Had the
        // shift-click been recorded, a word would be selected here.
        QVERIFY(f.controller->selection().isCollapsed());
    }

    void aClickUnderTheLastLineGoesToTheEndOfTheText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<CodeLinePosition>("expected");
        QTest::newRow("under a line of text") << QStringLiteral("status: draft\nowner: me")
                                              << CodeLinePosition{1, 9};
        QTest::newRow("under an empty last line") << QStringLiteral("a: 1\n")
                                                  << CodeLinePosition{1, 0};
    }

    void aClickUnderTheLastLineGoesToTheEndOfTheText()
    {
        QFETCH(QString, text);
        QFETCH(CodeLinePosition, expected);
        EditorFixture f(text);
        // Under the text, in the column of the first line's third character.
        const QPointF point(f.pointAt({0, 2}).x(), f.field()->viewport()->height() - 40);
        f.click(point, 1000);
        // In the first row the clicked column would give offset 2 if it counted; the expected 9
        // shows that a click below the text ignores it.
        QCOMPARE(f.controller->selection(), CodeLineSelection::fromPosition(expected));
        // On the last line itself the column still counts.
        const int last = expected.index;
        // A full second separates this from the click at 1000, so it cannot be taken for the
        // second half of a double click.
        f.click(f.pointAt({last, 0}), 2000);
        QCOMPARE(f.controller->selection().extentOffset, 0);
    }

    void clickInsideSelectionCollapsesOnRelease()
    {
        EditorFixture f(QStringLiteral("hello wonderful world"));
        // The text has 21 characters, so this selects the whole line and the point at offset 10
        // lies inside the selection.
        f.controller->setSelection({0, 0, 0, 21});
        f.flush();
        const QPointF point = f.pointAt({0, 10});
        f.mouse(QEvent::MouseButtonPress, point, 1000);
        // A press inside a selection must leave it alone for the moment; only the release without
        // a move puts the caret at the clicked offset.
        QCOMPARE(f.controller->selection(), (CodeLineSelection{0, 0, 0, 21}));
        f.mouse(QEvent::MouseButtonRelease, point, 1010);
        QVERIFY(f.controller->selection().isCollapsed());
        QCOMPARE(f.controller->selection().extentOffset, 10);
    }

    void dragNearTheBottomEdgeScrollsEveryHundredMilliseconds()
    {
        EditorFixture f(EditorFixture::lines(1000));
        const QPointF start = f.pointAt({2, 1});
        // Two pixels above the bottom of the viewport, in the same column as the start, so the
        // pointer is still inside the widget when scrolling begins.
        const QPointF edge(start.x(), f.field()->viewport()->height() - 2);
        f.mouse(QEvent::MouseButtonPress, start, 1000);
        f.mouse(QEvent::MouseMove, edge, 1010);
        QVERIFY(f.editor->gestures().isDragging());
        // Read after the move, so that any scrolling done by the move itself is not counted as
        // scrolling done while the pointer is held still.
        const int afterMove = f.field()->scroller().verticalPixels();
        const int extentAfterMove = f.controller->selection().extentIndex;
        // No mouse event is sent during this wait, so further scrolling has to come from the
        // editor itself. Three intervals plus 50 ms leave room for a late timer.
        QTest::qWait(CodeSelectionGestures::kAutoScrollMs * 3 + 50);
        const int held = f.field()->scroller().verticalPixels();
        QVERIFY2(held > afterMove, qPrintable(QStringLiteral("%1 %2").arg(afterMove).arg(held)));
        // The selection keeps growing as new lines pass under the resting pointer, while its base
        // stays where the drag began.
        QVERIFY(f.controller->selection().extentIndex > extentAfterMove);
        QCOMPARE(f.controller->selection().base(), (CodeLinePosition{2, 1}));
        f.mouse(QEvent::MouseButtonRelease, edge, 1500);
        const int released = f.field()->scroller().verticalPixels();
        // Two more intervals pass after the release. An auto-scroll that was still running would
        // move the position in that time.
        QTest::qWait(CodeSelectionGestures::kAutoScrollMs * 2 + 50);
        QCOMPARE(f.field()->scroller().verticalPixels(), released);
        QVERIFY(!f.controller->selection().isCollapsed());
    }

    void clicksWhileComposingDoNothing()
    {
        EditorFixture f(QStringLiteral("hello world"));
        f.controller->setValue(f.controller->value().copyWith(
            std::nullopt, CodeLineSelection::fromPosition({0, 5}), TextRange{0, 5}));
        f.click(f.pointAt({0, 8}), 1000);
        // The click at offset 8 falls outside the composing range 0 to 5, and still the caret
        // stays at 5.
        QCOMPARE(f.controller->selection().extentOffset, 5);
    }

    void foldDotsUnfoldWithoutMovingTheCaret()
    {
        EditorFixture f(QString{});
        // The first line holds two folded children, so the document starts with three visible
        // lines and "tail" has index 2.
        CodeLines lines = CodeLines::of({CodeLine(QStringLiteral("block {"),
                                                  {CodeLine(QStringLiteral("  inner")),
                                                   CodeLine(QStringLiteral("  more"))}),
                                         CodeLine(QStringLiteral("}")),
                                         CodeLine(QStringLiteral("tail"))});
        f.controller->setValue({lines, CodeLineSelection::fromPosition({2, 1})});
        f.flush();
        // The dots are found by painting; the gutter numbers skip the folded lines.
        QImage frame(f.field()->viewport()->size(), QImage::Format_ARGB32);
        f.field()->viewport()->render(&frame);
        // "block {" has seven characters, so offset 7 is the end of its text, and the dots are
        // looked for just to the right of that point.
        const auto end = f.field()->layout().calculateTextPositionViewportOffset({0, 7});
        QVERIFY(end);
        const QPointF dots = *end + QPointF(6, EditorFixture::kRow / 2);
        const QPointF global = f.field()->viewport()->mapToGlobal(dots);
        QCOMPARE(f.field()->chunkIndicatorHitIndex(global), 0);
        // 26 px past the end of the text is beyond the dots, and a miss is reported as -1.
        QCOMPARE(f.field()->chunkIndicatorHitIndex(global + QPointF(20, 0)), -1);
        // The folded line is laid out 15 px wider than its text.
        QCOMPARE(f.field()->layout().displayParagraphs().first().width(),
                 f.field()->layout().displayParagraphs().first().paragraph->width() + 15);

        f.click(dots, 1000);
        QCOMPARE(f.controller->codeLines().length(), 5);
        QCOMPARE(f.controller->codeLines().at(1).text(), QStringLiteral("  inner"));
        // Unfolding puts two lines in front of "tail", so the caret's index goes from 2 to 4 and
        // it stays on the same text.
        QCOMPARE(f.controller->selection().extentIndex, 4);
    }

    void gutterClickSelectsTheLine()
    {
        EditorFixture f(EditorFixture::lines(20));
        QWidget* gutter = f.editor->gutter();
        // Four and a half rows down is the middle of the row with index 4, which avoids the
        // borders between rows.
        const QPoint row(gutter->width() / 2, int(EditorFixture::kRow * 4.5));
        QTest::mouseClick(gutter, Qt::LeftButton, Qt::NoModifier, row);
        QCOMPARE(f.controller->selection(), (CodeLineSelection{4, 0, 4, 6}));
    }

    void pointerOverFoldDotsIsAHand()
    {
        EditorFixture f(QString{});
        CodeLines lines = CodeLines::of(
            {CodeLine(QStringLiteral("block {"), {CodeLine(QStringLiteral("  inner"))}),
             CodeLine(QStringLiteral("}"))});
        f.controller->setValue({lines, CodeLineSelection::fromPosition({1, 1})});
        f.flush();
        QImage frame(f.field()->viewport()->size(), QImage::Format_ARGB32);
        // As with clicks on the dots, a pointer move can find them only after they have been
        // painted.
        f.field()->viewport()->render(&frame);
        const auto end = f.field()->layout().calculateTextPositionViewportOffset({0, 7});
        QVERIFY(end);
        const QPointF dots = *end + QPointF(6, EditorFixture::kRow / 2);
        f.mouse(QEvent::MouseMove, dots, 1000);
        QCOMPARE(f.field()->viewport()->cursor().shape(), Qt::PointingHandCursor);
        // Moving off the dots has to bring the text cursor back; otherwise the hand would remain
        // over plain text.
        f.mouse(QEvent::MouseMove, dots + QPointF(20, 0), 1010);
        QCOMPARE(f.field()->viewport()->cursor().shape(), Qt::IBeamCursor);
    }
};

// The moc include below is needed because a class with Q_OBJECT is defined in this source file and
// not in a header.
EDITOR_VIEW_TEST(GesturesTest)

#include "gestures_test.moc"
