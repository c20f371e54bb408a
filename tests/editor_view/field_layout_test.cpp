/*
 * Checks how the editor's field lays out, scrolls, hit-tests and paints its lines. A test
 * typically builds an EditorFixture with its own text and size, changes the scroll position,
 * selection or style, runs the pending frame work, and then reads back the displayed paragraphs,
 * the scroll extent or the provider's counters. The frame step matters: where a result is due only
 * in a frame, it is read after a flush, and where it is due at once the check comes before any
 * flush. Rows are 20 pixels tall, so offset 5013 means 250 rows and 13 pixels. Tests about
 * lifetime or a special controller build the objects by hand to control their order.
 */
#include "editor_fixture.h"
#include "qtest_registry.h"

#include "editor_engine/view/code_highlighter.h"
#include "editor_engine/view/code_indicator_notifier.h"
#include "editor_engine/view/code_paragraph_provider.h"

#include <QPaintEvent>
#include <QRegion>
#include <QScreen>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTest>

using namespace mirt::engine;

namespace {

// A line of words long enough to wrap onto several rows in a narrow field.
QString longLine()
{
    // The two literals join into one string without a newline, so every row beyond the first comes
    // from wrapping.
    return QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu "
                          "xi omicron pi rho sigma tau upsilon phi chi psi omega");
}

// Collects what the viewport is asked to paint.
struct PaintedRegion final : QObject {
    // Grows by union over all paint events, so pixels painted twice count once. Coordinates are
    // those of the watched viewport.
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        // False passes the event on, so the viewport really paints. Returning true would swallow
        // the repaint that is being measured.
        return false;
    }
    // Total height of the painted rectangles, in rows.
    [[nodiscard]] double rows(double rowHeight) const
    {
        // The rectangles of a QRegion do not overlap, but two that lie side by side both add their
        // height. The sum can therefore exceed the rows touched: two pieces of one 20 pixel row
        // count as 2.0.
        double height = 0;
        for (const QRect& rect : region)
            height += rect.height();
        return height / rowHeight;
    }
};

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data supplies the rows for the slot
// of the same name without that ending.
class FieldLayoutTest final : public QObject {
    Q_OBJECT

private slots:
    void onlyVisibleLinesAreLaidOut()
    {
        EditorFixture f(EditorFixture::lines(1000));
        // Integer division counts whole rows, so the comparisons below rely on a viewport height
        // that leaves no partial row at the bottom.
        const int rows = f.field()->viewport()->height() / int(EditorFixture::kRow);
        QCOMPARE(f.field()->layout().displayParagraphs().size(), rows);
        // The layout counter equals the rows on screen: each visible line was laid out once and
        // the remaining lines of the 1000 not at all.
        QCOMPARE(f.editor->highlighter().provider().layoutCount(), rows);
        QCOMPARE(f.field()->layout().displayParagraphs().first().index, 0);

        f.field()->scroller().jumpVertical(5000);
        f.flush();
        QCOMPARE(f.field()->layout().displayParagraphs().first().index, 250);
        QCOMPARE(f.field()->layout().displayParagraphs().size(), rows);
        // The document's height comes from the cache: every line one row until laid out.
        QCOMPARE(*f.field()->layout().maxVerticalScrollExtent(),
                 1000 * EditorFixture::kRow - f.field()->viewport()->height());
    }

    // The single row is shorter than the viewport, so content minus viewport would be negative.
    // The extent is held at 1 instead of going to 0 or below.
    void oneShortLineHasExtentOfOnePixel()
    {
        EditorFixture f(QStringLiteral("x"));
        QCOMPARE(*f.field()->layout().maxVerticalScrollExtent(), 1.0);
    }

    void partlyHiddenFirstLineIsReportedAboveTheTop()
    {
        EditorFixture f(EditorFixture::lines(100));
        f.field()->scroller().jumpVertical(30);
        f.flush();
        const auto& report = f.editor->indicatorNotifier().value();
        QVERIFY(report.has_value());
        QCOMPARE(report->paragraphs.first().index, 1);
        QCOMPARE(report->paragraphs.first().top(), -10.0);
        QCOMPARE(f.scroll.firstVisibleLineIndex(), std::optional<int>(1));
        QCOMPARE(f.scroll.firstVisibleLinePixelOffset(), std::optional<double>(10));
    }

    void wrappedLineCountsItsRows()
    {
        // 180 pixels is narrow enough to break the long line into at least three rows; the short
        // second line shows where the next paragraph is placed.
        EditorFixture f(longLine() + QStringLiteral("\nshort"), {180, 300});
        const CodeLineRenderParagraph first = f.field()->layout().displayParagraphs().first();
        QVERIFY(first.lineCount() >= 3);
        QCOMPARE(first.height(), first.lineCount() * EditorFixture::kRow);
        // The cache must now hold the measured number of rows in place of the single row assumed
        // before layout.
        QCOMPARE(f.field()->layout().lineHeightCache().countOf(0), first.lineCount());
        QCOMPARE(f.field()->layout().displayParagraphs()[1].top(), first.height());
    }

    // At a soft wrap one column has two caret places: the end of the upper row (upstream) and the
    // start of the lower row (downstream). Both directions are checked, from position to point and
    // from point to position.
    void caretAffinityAtSoftWrap()
    {
        EditorFixture f(longLine(), {180, 300});
        const CodeLineRenderParagraph line = f.field()->layout().displayParagraphs().first();
        // y = 21 is one pixel into the second row and x = 0 its left end, so the offset found is
        // the first column of that row, which is the wrap column.
        const int wrap = line.getPosition(QPointF(0, EditorFixture::kRow + 1)).offset;
        QVERIFY(wrap > 0);
        const auto upstream = line.getOffset({wrap, TextAffinity::upstream});
        const auto downstream = line.getOffset({wrap, TextAffinity::downstream});
        // Both results are optional and are dereferenced below, so they have to be checked first.
        QVERIFY(upstream && downstream);
        QCOMPARE(upstream->y(), 0.0);
        QVERIFY(upstream->x() > 0);
        QCOMPARE(*downstream, QPointF(0, EditorFixture::kRow));

        // A click right of the first row's text falls on the wrap column, upstream.
        const QPointF beyond(f.field()->viewport()->width() - 10, EditorFixture::kRow / 2);
        const auto hit = f.field()->layout().calculateTextPosition(beyond);
        QVERIFY(hit);
        QCOMPARE(*hit, (CodeLinePosition{0, wrap, TextAffinity::upstream}));
        // A click at the start of the second row falls there, downstream.
        const auto start =
            f.field()->layout().calculateTextPosition({1, EditorFixture::kRow * 1.5});
        // y = 30 is the middle of the second row. The column is the same as for the click before;
        // only the affinity tells the two places apart.
        QCOMPARE(*start, (CodeLinePosition{0, wrap, TextAffinity::downstream}));
    }

    void downAndUpWalkTheRowsOfAWrappedLine()
    {
        EditorFixture f(longLine() + QStringLiteral("\nnext"), {180, 300});
        const CodeLineRenderParagraph line = f.field()->layout().displayParagraphs().first();
        const int rows = line.lineCount();
        // The caret starts on row 0, so the first step down must reach row 1. The line index has
        // to stay 0 until the rows of the wrapped line are used up.
        for (int row = 1; row < rows; ++row) {
            f.controller->moveCursor(AxisDirection::down);
            const CodeLinePosition caret = f.controller->selection().extent();
            QCOMPARE(caret.index, 0);
            // The row is looked up from the text position, not from a bare column, because at a
            // wrap the same column belongs to two rows.
            QCOMPARE(line.paragraph->rowOf(caret.textPosition()), row);
        }
        // One more step leaves the wrapped line. The step back up has to land on its last row;
        // going by line index alone would land on the first.
        f.controller->moveCursor(AxisDirection::down);
        QCOMPARE(f.controller->selection().extentIndex, 1);
        f.controller->moveCursor(AxisDirection::up);
        QCOMPARE(f.controller->selection().extentIndex, 0);
        QCOMPARE(line.paragraph->rowOf(f.controller->selection().extent().textPosition()),
                 rows - 1);
        // Down on the last line and up on the first row of line 0 have no row to go to.
        QVERIFY(!f.field()->getDownPosition({1, 0}));
        QVERIFY(!f.field()->getUpPosition({0, 0}));
    }

    // Points are given as distances from the bottom right corner, so the rows hold for whatever
    // size the viewport gets.
    void pointerBands_data()
    {
        QTest::addColumn<bool>("wordWrap");
        QTest::addColumn<QPointF>("fromBottomRight");
        QTest::addColumn<bool>("valid");
        QTest::newRow("inside") << true << QPointF(20, 20) << true;
        // A pair around the border of the band: 8 pixels from the right edge is refused, 9 is
        // accepted.
        QTest::newRow("right band of 8") << true << QPointF(8, 20) << false;
        QTest::newRow("just left of the band") << true << QPointF(9, 20) << true;
        // The bottom band depends on the wrap mode. With wrapping, even the last pixel row takes
        // the pointer; without it, a point 8 pixels above the bottom edge is refused.
        QTest::newRow("bottom row without sideways scrolling") << true << QPointF(20, 1) << true;
        QTest::newRow("bottom band when the text scrolls sideways")
            << false << QPointF(20, 8) << false;
    }

    void pointerBands()
    {
        QFETCH(bool, wordWrap);
        QFETCH(QPointF, fromBottomRight);
        QFETCH(bool, valid);
        // The text is doubled so that, with wrapping off, it is much wider than the 300 pixel
        // field and has to scroll sideways.
        EditorFixture f(longLine() + longLine(), {300, 200}, wordWrap);
        const QSize size = f.field()->viewport()->size();
        const QPointF point(size.width() - fromBottomRight.x(),
                            size.height() - fromBottomRight.y());
        QCOMPARE(f.field()->layout().isValidPointer(point), valid);
        // The left and top edges themselves are outside in both wrap modes: a coordinate of 0 is
        // refused.
        QVERIFY(!f.field()->layout().isValidPointer({0, 10}));
        QVERIFY(!f.field()->layout().isValidPointer({10, 0}));
    }

    // Line and residual together describe a scroll position: 5013 = 250 * 20 + 13. Turning them
    // back into pixels must give the same offset.
    void savedFirstVisibleLineRestoresTheView()
    {
        EditorFixture f(EditorFixture::lines(1000));
        f.field()->scroller().jumpVertical(5013);
        f.flush();
        const int line = *f.scroll.firstVisibleLineIndex();
        const double residual = *f.scroll.firstVisibleLinePixelOffset();
        QCOMPARE(line, 250);
        QCOMPARE(residual, 13.0);
        // Moves the view away first; otherwise the restoring jump would have nothing to do and the
        // check after it would prove nothing.
        f.field()->scroller().jumpVertical(0);
        f.flush();
        f.scroll.jumpVertical(*f.scroll.pixelOffsetForLine(line, residual));
        f.flush();
        QCOMPARE(f.field()->scroller().verticalPixels(), 5013);
        // A residual beyond the line's height less one is cut; a line past the end is the last.
        QCOMPARE(*f.scroll.pixelOffsetForLine(10, 500), 10 * EditorFixture::kRow + 19);
        QCOMPARE(*f.scroll.pixelOffsetForLine(5000, 0),
                 *f.field()->layout().maxVerticalScrollExtent());
    }

    void partlyHiddenCaretRowScrollsOnTheTenthTry()
    {
        EditorFixture f(EditorFixture::lines(1000));
        f.field()->scroller().jumpVertical(5010);
        f.flush();
        f.field()->makePositionVisible({250, 0});
        // Covers the tries before the last one. One flushFrame has to stand for one try here, or
        // the count would be off.
        for (int frame = 1; frame < CodeFieldScroller::kMaxTries; ++frame) {
            f.field()->flushFrame();
            QCOMPARE(f.field()->scroller().verticalPixels(), 5010);
        }
        f.field()->flushFrame();
        QCOMPARE(f.field()->scroller().verticalPixels(), 5000);
        // The frame after the scroll must leave nothing scheduled, which shows that the retries
        // end and do not keep rescheduling themselves.
        f.field()->flushFrame();
        QCOMPARE(f.field()->scheduler().pendingCount(), 0);
    }

    void positionOutsideTheWindowJumpsAtOnce()
    {
        EditorFixture f(EditorFixture::lines(1000));
        const int height = f.field()->viewport()->height();
        // No flush comes between the request and the check, so the jump must already have happened
        // inside the call. The target is 500 * 20 + 20 + 10 = 10030, less the viewport height.
        f.field()->makePositionVisible({500, 0});
        // The line's bottom half a row above the bottom edge.
        QCOMPARE(f.field()->scroller().verticalPixels(),
                 qRound(500 * EditorFixture::kRow + EditorFixture::kRow - height +
                        EditorFixture::kRow / 2));
        f.flush();
        f.field()->makePositionVisible({10, 0});
        // Coming from below, the line's top meets the top edge: 10 * 20 = 200, without the extra
        // half row used at the bottom edge.
        QCOMPARE(f.field()->scroller().verticalPixels(), 200);
    }

    void makeTopSettlesOnTheRow()
    {
        EditorFixture f(EditorFixture::lines(1000));
        f.scroll.makeTop({600, 0});
        // Three flushes are allowed for the position to settle; only the end result is checked,
        // not the frames in between.
        for (int frame = 0; frame < 3; ++frame)
            f.flush();
        QCOMPARE(f.field()->scroller().verticalPixels(), 600 * int(EditorFixture::kRow));
        QCOMPARE(*f.scroll.firstVisibleLineIndex(), 600);
        // Near the end the view stops at the maximum extent.
        f.scroll.makeTop({999, 0});
        f.flush();
        QCOMPARE(double(f.field()->scroller().verticalPixels()),
                 *f.field()->layout().maxVerticalScrollExtent());
    }

    void deletingWhileAtTheBottomLeavesNoGap()
    {
        EditorFixture f(EditorFixture::lines(1000));
        // Far more than the document's height of 20000, so the jump ends at the maximum extent
        // without the test having to work it out.
        f.field()->scroller().jumpVertical(1e6);
        f.flush();
        // The deletion leaves one empty line in place of the 900 selected ones, so the remaining
        // indices run from 0 to 100.
        f.controller->selectLines(100, 999);
        f.controller->deleteSelection();
        f.flush();
        const double max = *f.field()->layout().maxVerticalScrollExtent();
        // The old offset lay near 20000, but 101 lines are only 2020 pixels tall. The view has to
        // be pulled back to the new maximum or it would show empty space.
        QCOMPARE(double(f.field()->scroller().verticalPixels()), max);
        // The first laid out line must start at or above the scroll offset; starting below it
        // would leave a blank strip at the top.
        QVERIFY(f.field()->layout().displayParagraphs().first().top() <=
                f.field()->scroller().verticalPixels());
        QCOMPARE(f.field()->layout().displayParagraphs().last().index, 100);
    }

    // Ten jumps, each with a forced layout, must add up to a single call. The listener is told
    // from the scheduler's flush, not from the layout itself, so a host is not called back in the
    // middle of one.
    void layoutListenerIsCalledOncePerFrame()
    {
        EditorFixture f(EditorFixture::lines(100));
        int calls = 0;
        f.scroll.setLayoutListener([&calls] { ++calls; });
        for (int i = 0; i < 10; ++i) {
            f.field()->scroller().jumpVertical(i * 7);
            f.field()->layout().ensureLayout();
        }
        // Still zero although the layouts have been done: the notice waits for the frame.
        QCOMPARE(calls, 0);
        f.field()->scheduler().flush();
        QCOMPARE(calls, 1);
    }

    void gutterFollowsTheLayoutAndTheCaretLine()
    {
        EditorFixture f(EditorFixture::lines(50));
        f.controller->setSelection(CodeLineSelection::fromPosition({3, 0}));
        f.flush();
        const auto& value = f.editor->indicatorNotifier().value();
        QVERIFY(value);
        QCOMPARE(value->focusedIndex, 3);
        // The gutter draws from this report, so it needs one entry for each paragraph the field
        // displays.
        QCOMPARE(value->paragraphs.size(), f.field()->layout().displayParagraphs().size());
        QVERIFY(f.editor->gutter()->width() > 0);
        // QRect::right() is the last column inside the rectangle, left + width - 1, hence the 1.
        // The 8 is the gap between gutter and text.
        QCOMPARE(f.field()->viewport()->geometry().left(),
                 f.editor->gutter()->geometry().right() + 1 + 8);
    }

    void fontSizeChangeLaysOutAgain()
    {
        EditorFixture f(EditorFixture::lines(100));
        const int before = f.editor->highlighter().provider().layoutCount();
        CodeEditorStyle style;
        style.fontSize = 10;
        // The height is a factor of the font size: 10 * 3 gives the row height of 30 expected
        // below.
        style.fontHeight = 3;
        style.textColor = QColor(Qt::black);
        f.editor->setStyle(style);
        f.flush();
        QCOMPARE(f.field()->layout().preferredLineHeight(), 30.0);
        QVERIFY(f.editor->highlighter().provider().layoutCount() > before);
        // A colour alone repaints without a new layout.
        const int laidOut = f.editor->highlighter().provider().layoutCount();
        // The same style object is used again, so the colour is the only difference the editor can
        // find.
        style.textColor = QColor(Qt::blue);
        f.editor->setStyle(style);
        f.flush();
        QCOMPARE(f.editor->highlighter().provider().layoutCount(), laidOut);
    }

    void typingIntoALongLineKeepsFewOfItsEarlierLayouts()
    {
        // Every key lays the whole line out again; the versions it replaces must not pile up.
        const QString line = QStringLiteral("some words ").repeated(2000);
        EditorFixture f(line);
        // The caret goes to the end of the 22000 characters, so each key appends to the one long
        // line.
        f.controller->setSelection(CodeLineSelection::fromPosition({0, int(line.size())}));
        f.flush();
        const CodeParagraphProvider& provider = f.editor->highlighter().provider();
        const int before = provider.layoutCount();
        constexpr int kKeys = 60;
        for (int i = 0; i < kKeys; ++i) {
            QTest::keyClick(f.field(), Qt::Key_X);
            // A flush per key makes the field lay out every version of the line. Without it
            // several keys could share one layout and the cache would hardly be tested.
            f.flush();
        }
        QCOMPARE(f.controller->codeLines().at(0).text().size(), line.size() + kKeys);
        // At least one new layout per key. If this failed, the limit checked next would be met
        // without anything having been dropped.
        QVERIFY(provider.layoutCount() >= before + kKeys);
        // The line on screen is in use and may exceed the budget by itself, so its 22060
        // characters are allowed on top. Keeping all 60 versions would come to more than 1.3
        // million.
        QVERIFY2(provider.cachedCharacters() <= provider.characterBudget() + line.size() + kKeys,
                 qPrintable(QString::number(provider.cachedCharacters())));
    }

    void paragraphsInUseOutlastTheCharacterBudget()
    {
        // The second argument is the character budget. A span has 8 characters, so one fits into
        // 10 and two, with 16, do not.
        CodeParagraphProvider provider(100, 10);
        CodeTextStyle style;
        style.font.setPixelSize(10);
        provider.updateBaseStyle(style);
        const auto span = [](char c) { return CodeLineSpan{QString(8, QChar::fromLatin1(c)), {}}; };
        // Holding the returned pointer marks "a" as in use. The results for "b" and "c" are
        // discarded, so only the cache keeps those.
        auto held = provider.build(span('a'), 400);
        (void)provider.build(span('b'), 400);
        (void)provider.build(span('c'), 400);
        // "b" went for the budget; "a" is still held (as on screen), so dropping it frees nothing.
        QCOMPARE(provider.cachedCount(), 2);
        const int laidOut = provider.layoutCount();
        // The same pointer comes back and the counter stands still: the text was found in the
        // cache and not laid out again.
        QVERIFY(provider.build(span('a'), 400) == held);
        QCOMPARE(provider.layoutCount(), laidOut);
        // With the last outside holder gone, "a" can be dropped. Building "d" would bring the
        // total to 24, so "a" and "c" both go and 8 characters remain.
        held.reset();
        (void)provider.build(span('d'), 400);
        QCOMPARE(provider.cachedCount(), 1);
        QCOMPARE(provider.cachedCharacters(), 8);
    }

    void disposalLeavesTheControllersUsable()
    {
        EditorFixture f(EditorFixture::lines(100));
        // Destroys only the editor; the controllers stay with the fixture. The scroll controller
        // then has no view to ask and reports no first line.
        f.editor.reset();
        QVERIFY(!f.scroll.firstVisibleLineIndex());
        f.controller->moveCursor(AxisDirection::down);
        f.controller->replaceSelection(QStringLiteral("typed "));
        QVERIFY(f.controller->codeLines().at(1).text().startsWith(u"typed "));

        // A second editor takes over the same controllers and has to start at the top with all 100
        // lines. It is declared after the fixture, so it is destroyed before them.
        CodeEditor second(f.controller.get(), &f.scroll);
        second.resize(400, 300);
        second.show();
        second.field()->flushFrame();
        QCOMPARE(f.scroll.firstVisibleLineIndex(), std::optional<int>(0));
        QCOMPARE(second.field()->codes().length(), 100);
    }

    // The host may destroy its controllers first; the editor then types into a text of its own.
    void controllersMayGoBeforeTheEditor()
    {
        // Held by unique_ptr so that the test can destroy the controllers at a chosen moment,
        // ahead of the editor that was given raw pointers to them.
        auto controller = std::make_unique<CodeLineEditingControllerImpl>();
        auto scroll = std::make_unique<CodeScrollController>();
        controller->setText(EditorFixture::lines(100));
        auto editor = std::make_unique<CodeEditor>(controller.get(), scroll.get());
        editor->resize(400, 300);
        editor->show();
        editor->field()->flushFrame();

        controller.reset();
        scroll.reset();
        // The 100 lines went with their controller; what the editor shows now is a document of one
        // empty line.
        QCOMPARE(editor->field()->codes().length(), 1);
        editor->field()->setFocus();
        QTest::keyClicks(editor->field(), QStringLiteral("typed"));
        editor->field()->flushFrame();
        QCOMPARE(editor->controller().text(), QStringLiteral("typed"));
        QCOMPARE(editor->field()->codes().length(), 1);

        // A new controller takes over from the stand-in.
        CodeLineEditingControllerImpl next;
        next.setText(QStringLiteral("next"));
        editor->setController(&next);
        QCOMPARE(editor->field()->codes().at(0).text(), QStringLiteral("next"));
        // Has to come before the end of the scope: "next" is declared after the editor and would
        // otherwise be destroyed first. It also shows that the controller goes on working without
        // its editor.
        editor.reset();
        next.replaceSelection(QStringLiteral("still "));
        QCOMPARE(next.text(), QStringLiteral("still next"));
    }

    void spanBuilderRestylesOnlyTheCaretLine()
    {
        // The builder has to ask the controller for its selection, but it is passed to that
        // controller's constructor. It captures this pointer by reference, and the pointer is set
        // once the object exists.
        SpanBuildingCodeLineEditingController* styled = nullptr;
        auto controller = std::make_unique<SpanBuildingCodeLineEditingController>(
            [&styled](int index, const CodeLine&, const CodeLineSpan& span,
                      const CodeTextStyle&) -> std::optional<CodeLineSpan> {
                // Nullopt keeps the span as it was. The null check covers calls made before the
                // pointer is set.
                if (!styled || index != styled->selection().extentIndex)
                    return std::nullopt;
                QTextCharFormat bold;
                bold.setFontWeight(QFont::Bold);
                CodeLineSpan tinted = span;
                tinted.formats.append({0, int(span.text.size()), bold});
                return tinted;
            });
        styled = controller.get();
        controller->setText(QStringLiteral("one\ntwo\nthree"));
        CodeScrollController scroll;
        CodeEditor editor(controller.get(), &scroll);
        editor.resize(400, 300);
        editor.show();
        editor.field()->flushFrame();
        // Indexes the displayed paragraphs by line number, which is right only because the view
        // stays at the top and the three lines all fit.
        const auto formatsOf = [&editor](int line) {
            return editor.field()
                ->layout()
                .displayParagraphs()[line]
                .paragraph->span()
                .formats.size();
        };
        QCOMPARE(formatsOf(0), 1);
        QCOMPARE(formatsOf(1), 0);
        controller->setSelection(CodeLineSelection::fromPosition({1, 0}));
        editor.field()->flushFrame();
        QCOMPARE(formatsOf(0), 0);
        QCOMPARE(formatsOf(1), 1);
    }

    // An edit or a caret move repaints the rows it changes, not the page, and what is on screen
    // afterwards is what a whole repaint draws.
    void editsRepaintTheirRowsAndLeaveNothingStale_data()
    {
        // "start" is set before painting is recorded and "selection" while it is, so the repaint
        // for the first does not count.
        QTest::addColumn<CodeLineSelection>("start");
        QTest::addColumn<CodeLineSelection>("selection");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("maxRows");
        const auto at = [](int line, int column) {
            return CodeLineSelection::fromPosition({line, column});
        };
        const auto range = [](int line, int column, int toLine, int toColumn) {
            return CodeLineSelection{line, column, toLine, toColumn};
        };
        // Practically no limit, since the viewport shows about 20 rows. It serves the edits that
        // shift all the lines below them.
        const double any = 1000;
        QTest::newRow("a letter") << at(5, 2) << at(5, 2) << u"x"_qs << 1.0;
        QTest::newRow("a line break") << at(5, 2) << at(5, 2) << u"\n"_qs << any;
        // An empty string is a real edit here, as it deletes the selected line. That is why a
        // plain move needs a marker of its own.
        QTest::newRow("a line deleted") << at(5, 0) << range(5, 0, 6, 0) << QString() << any;
        QTest::newRow("a wrapping line") << at(5, 2) << at(5, 2) << longLine() << any;
        // Two rows: the one the caret leaves and the one it enters.
        QTest::newRow("the caret moves") << at(5, 2) << at(9, 1) << u"\x01"_qs << 2.0;
        QTest::newRow("the selection grows") << at(5, 2) << range(5, 2, 7, 3) << u"\x01"_qs << 3.0;
        // Rows 5 to 8 were selected and 5 to 6 remain, so at most the four rows of the old
        // selection may be painted.
        QTest::newRow("the selection shrinks")
            << range(5, 2, 8, 3) << range(5, 2, 6, 1) << u"\x01"_qs << 4.0;
    }

    void editsRepaintTheirRowsAndLeaveNothingStale()
    {
        QFETCH(CodeLineSelection, start);
        QFETCH(CodeLineSelection, selection);
        QFETCH(QString, typed);
        QFETCH(double, maxRows);
        EditorFixture f(EditorFixture::lines(30), {300, 400});
        // The window has to be on screen, both to receive paint events and to be captured from the
        // screen later.
        QVERIFY(QTest::qWaitForWindowExposed(f.editor.get()));
        // No caret: its blinking would make the two pictures differ by the time they are taken.
        f.field()->renderer().setColors(QColor(0, 0, 255, 80), QColor(), QColor(Qt::transparent));
        f.controller->setSelection(start);
        f.flush();
        // Lets the paints caused by the setup run before the filter is installed; they would
        // otherwise count against maxRows.
        QCoreApplication::processEvents();
        PaintedRegion painted;
        QWidget* viewport = f.field()->viewport();
        viewport->installEventFilter(&painted);
        f.controller->setSelection(selection);
        if (typed != u"\x01"_qs) // a marker for a move without typing
            f.controller->replaceSelection(typed);
        // Paint events arrive through the event loop, so this waits for the first one. The next
        // line then collects those still queued.
        QTRY_VERIFY(!painted.region.isEmpty());
        QCoreApplication::processEvents();
        QVERIFY2(painted.rows(EditorFixture::kRow) <= maxRows,
                 qPrintable(QString::number(painted.rows(EditorFixture::kRow))));

        // The screen capture shows the whole editor window, so the viewport's part has to be cut
        // out at its place inside the editor.
        const QRect area(viewport->mapTo(f.editor.get(), QPoint()), viewport->size());
        const QImage shown =
            f.editor->screen()->grabWindow(f.editor->winId()).toImage().copy(area).convertToFormat(
                QImage::Format_RGB32);
        // Draws the viewport afresh, independent of the partial repaints. A row missed by them
        // shows up as a difference; RGB32 on both sides keeps alpha out of the comparison.
        const QImage whole = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
        // On a scaled screen the two pictures would differ in size, and this reports that by
        // itself instead of as a stale row.
        QCOMPARE(shown.size(), whole.size());
        QVERIFY(shown == whole);
    }

    void hintShowsOnlyWhileTheTextIsEmpty()
    {
        // The braces matter: with parentheses the line would declare a function that returns an
        // EditorFixture.
        EditorFixture f{QString()};
        f.editor->setHint(QStringLiteral("Write here"));
        QImage empty(f.field()->viewport()->size(), QImage::Format_ARGB32);
        // A new QImage has undefined pixels. Without the same white fill the two pictures could
        // differ even if no hint was drawn.
        empty.fill(Qt::white);
        f.field()->viewport()->render(&empty);
        f.editor->setHint(QString());
        QImage blank(empty.size(), QImage::Format_ARGB32);
        blank.fill(Qt::white);
        f.field()->viewport()->render(&blank);
        // Only a difference is asked for, so the place and colour of the hint can change without
        // breaking this.
        QVERIFY(empty != blank);
    }
};

EDITOR_VIEW_TEST(FieldLayoutTest)

#include "field_layout_test.moc"
