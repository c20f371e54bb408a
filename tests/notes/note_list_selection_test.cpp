// The note list from the keyboard and multi-selection: the highlight's moves, paging and
// jumps, how it survives row changes, and the clicks and presses that select.

#include "../ui_kit/qtest_registry.h"
#include "note_list_view_host.h"
#include "notes/note_list_model.h"
#include "notes/note_list_search_field.h"
#include "notes/note_list_selection_header.h"

#include <QPushButton>
#include <QScrollBar>
#include <QStyleHints>
#include <QToolButton>

using mirt::testing::ListHost;
using mirt::testing::rowsOf;
using mirt::testing::runTask;
using mirt::testing::settle;

namespace {

using Highlight = std::optional<qsizetype>;

// A wide host with `count` rows, shown, the rows' keys going to the list.
struct WideList : ListHost {
    // Rows are loaded while the window is still hidden, so the first layout already has them; the
    // list takes the focus last, because a later focus change would send it elsewhere.
    explicit WideList(int count, int height = 600) : ListHost(800, height)
    {
        load(rowsOf(QStringLiteral("n"), count));
        show();
        // The grab paints at once, and painting is what measures the rows. The settle after it
        // runs the new layout, so tests read final row positions.
        window.grab();
        settle();
        view->listView()->setFocus();
        settle();
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // The key goes to the list widget itself, whichever widget has the focus, so a case must
        // set the focus it wants to test.
        QTest::keyClick(view->listView(), static_cast<Qt::Key>(key), modifiers);
        settle();
    }
    // Same as key(), but delivered to the search field. It does not focus the field; the caller
    // does that first.
    void fieldKey(int key, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::keyClick(view->searchField(), static_cast<Qt::Key>(key), modifiers);
        settle();
    }
    // rowRect() is in viewport coordinates, so the click goes to the viewport and not to the list
    // view around it. The row must be scrolled into view, or its centre falls outside.
    void click(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(view->listView()->viewport(), Qt::LeftButton, modifiers,
                          rowRect(row).center());
        settle();
    }
    [[nodiscard]] QScrollBar* bar() const { return view->listView()->verticalScrollBar(); }
    // A hit test one pixel inside the top left corner. A row that is only partly visible counts,
    // and an empty spot gives -1.
    [[nodiscard]] int firstVisibleRow() const
    {
        return view->listView()->indexAt(QPoint(1, 1)).row();
    }
    // The same hit test just above the bottom edge. It gives -1 when the rows end higher up, so it
    // needs a list longer than the viewport.
    [[nodiscard]] int lastVisibleRow() const
    {
        const QWidget* viewport = view->listView()->viewport();
        return view->listView()->indexAt(QPoint(1, viewport->height() - 2)).row();
    }
};

// Builds expected selections in the given order: ids({2, 3}) is "n2", "n3". Comparing string lists
// is order-sensitive, so the tests also pin the order in which notes were selected.
QStringList ids(std::initializer_list<int> rows)
{
    QStringList list;
    for (const int row : rows) {
        list << QStringLiteral("n%1").arg(row);
    }
    return list;
}

// Each case builds its own host, drives it with key and mouse events or the view's handlers, and
// compares the holders' state. Rows count from zero, so the last of 60 is row 59. Page requests
// are checked as a difference from a call count taken earlier in the case, because loading and
// showing may already have asked the core.
class NoteListSelectionTest final : public QObject {
    Q_OBJECT

private slots:
    void arrowsWithoutHighlightStartAtTheVisibleEdge()
    {
        WideList host(60, 400);
        host.bar()->setValue(host.bar()->maximum() / 2);
        settle();
        const int first = host.firstVisibleRow();
        const int last = host.lastVisibleRow();
        // Without this guard the case could pass on an unscrolled list, where the first visible
        // row is simply row 0.
        QVERIFY(first > 0 && last > first);
        host.key(Qt::Key_Down);
        QCOMPARE(host.view->keyboardHighlight(), Highlight(first));
        // Dropping the highlight puts Up in the same starting position as Down had; otherwise it
        // would move from the row just highlighted.
        host.view->setKeyboardHighlight(std::nullopt);
        host.key(Qt::Key_Up);
        QCOMPARE(host.view->keyboardHighlight(), Highlight(last));
    }

    void downOnTheLastRowStaysAndAsksForTheNextPage()
    {
        // More rows than the viewport shows, so only the keys ask for pages: a jump reaches
        // the last loaded row without asking.
        WideList host(60, 400);
        host.key(Qt::Key_Down, Qt::ControlModifier);
        QTRY_VERIFY(!host.view->isBoundaryScrollRunning());
        // Read only after the animated scroll has ended, so a request made during the scroll
        // cannot be mistaken for one made by the keys below.
        const qsizetype before = host.callCount();
        host.key(Qt::Key_Up);
        QCOMPARE(host.view->keyboardHighlight(), Highlight(58));
        QCOMPARE(host.callCount(), before);
        // Onto the last row: the next page is asked for; it comes back empty, so the list is
        // complete and a further Down asks nothing.
        host.key(Qt::Key_Down);
        QCOMPARE(host.view->keyboardHighlight(), Highlight(59));
        QCOMPARE(host.callCount(), before + 1);
        QVERIFY(host.notes->state().isLoadCompleted);
        host.key(Qt::Key_Down);
        QCOMPARE(host.view->keyboardHighlight(), Highlight(59));
        QCOMPARE(host.callCount(), before + 1);
    }

    void downOnTheLastRowAsksAgainFromTheListButNotFromTheField()
    {
        WideList host(60, 400);
        host.view->searchField()->setFocus();
        settle();
        const qsizetype before = host.callCount();
        // The jump reaches the last row without asking; Down from the field then stays there
        // without asking either, since it moved nowhere.
        host.fieldKey(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(host.view->keyboardHighlight(), Highlight(59));
        QTRY_VERIFY(!host.view->isBoundaryScrollRunning());
        host.fieldKey(Qt::Key_Down);
        QCOMPARE(host.view->keyboardHighlight(), Highlight(59));
        QCOMPARE(host.callCount(), before);
        // The field moving onto the last row from an earlier one asks (for a page that reaches
        // far below the viewport).
        host.fieldKey(Qt::Key_Up);
        // Queued before the key that asks for it. The list then holds 60 + 30 = 90 rows, which is
        // why the later jump ends on row 89.
        host.core.pages.push_back(rowsOf(QStringLiteral("m"), 30));
        host.fieldKey(Qt::Key_Down);
        QCOMPARE(host.callCount(), before + 1);
        // The new rows are added after row 59, so the highlight keeps its place.
        QCOMPARE(host.view->keyboardHighlight(), Highlight(59));
        // From the list, Down on the last row asks each time.
        host.view->listView()->setFocus();
        settle();
        host.key(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(host.view->keyboardHighlight(), Highlight(89));
        QTRY_VERIFY(!host.view->isBoundaryScrollRunning());
        // The second jump has asked nothing: the count still holds only the field's request. The
        // Down below then adds the second.
        QCOMPARE(host.callCount(), before + 1);
        host.key(Qt::Key_Down);
        QCOMPARE(host.callCount(), before + 2);
    }

    void modArrowsJumpToTheLoadedEndsWithoutPaging()
    {
        WideList host(60, 400);
        const qsizetype before = host.callCount();
        host.key(Qt::Key_Down, Qt::ControlModifier);
        QCOMPARE(host.view->keyboardHighlight(), Highlight(59));
        // The highlight moves at once while the scroll is animated, so this has to be checked
        // before waiting for the end.
        QVERIFY(host.view->isBoundaryScrollRunning());
        QTRY_VERIFY(!host.view->isBoundaryScrollRunning());
        QCOMPARE(host.bar()->value(), host.bar()->maximum());
        // Gives a page request posted by the end of the scroll time to run before the count is
        // compared.
        settle();
        QCOMPARE(host.callCount(), before);
        // The same from the search field, with Meta.
        host.view->searchField()->setFocus();
        settle();
        host.fieldKey(Qt::Key_Up, Qt::MetaModifier);
        QCOMPARE(host.view->keyboardHighlight(), Highlight(0));
        // Polls because this jump is animated too; the highlight above was already on row 0.
        QTRY_COMPARE(host.bar()->value(), 0);
        QVERIFY(host.view->searchField()->hasFocus());
    }

    void enterOpensTheHighlightedRowAndKeepsIt()
    {
        WideList host(5);
        // With no highlight the first Down lands on row 0, the first visible one, and the second
        // on row 1, so Return opens "n1".
        host.key(Qt::Key_Down);
        host.key(Qt::Key_Down);
        host.key(Qt::Key_Enter);
        QVERIFY2(!host.opened.state(), "the keypad Enter is another key");
        host.key(Qt::Key_Return);
        QCOMPARE(host.opened.state(), std::optional<QString>(QStringLiteral("n1")));
        QCOMPARE(host.view->keyboardHighlight(), Highlight(1));
        QVERIFY(host.view->listView()->hasFocus());
    }

    void arrowsAreIgnored_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("selecting");
        QTest::addColumn<bool>("fieldFocused");
        // Each data row changes one condition of a wide, non-selecting host with the list focused,
        // so a failure names the condition that let the key through.
        QTest::newRow("narrow") << 390 << false << false;
        QTest::newRow("selecting") << 800 << true << false;
        QTest::newRow("field focused") << 800 << false << true;
    }
    void arrowsAreIgnored()
    {
        QFETCH(int, width);
        QFETCH(bool, selecting);
        QFETCH(bool, fieldFocused);
        ListHost host(width);
        host.load(rowsOf(QStringLiteral("n"), 5));
        host.show();
        host.view->listView()->setFocus();
        if (selecting) {
            host.selectionMode.enable();
        }
        // Focused after the list, so the field ends up with the focus.
        if (fieldFocused) {
            host.view->searchField()->setFocus();
        }
        settle();
        // Sent straight to the list even when the field has the focus, so the list's own handling
        // must turn the keys down.
        QTest::keyClick(host.view->listView(), Qt::Key_Down);
        QTest::keyClick(host.view->listView(), Qt::Key_Return);
        settle();
        QVERIFY(!host.view->keyboardHighlight());
        QVERIFY(!host.opened.state());
    }

    void aFarRowJumpsThenComesFullyIntoView()
    {
        WideList host(500, 400);
        // Row 420 has never been painted, so its height is not measured yet when the jump is made.
        host.view->setKeyboardHighlight(420);
        // Each paint measures the rows it shows; the row aligns again after each.
        for (int i = 0; i < 4; ++i) {
            settle();
            host.window.grab();
        }
        settle();
        const QRect row = host.rowRect(420);
        const QRect viewport = host.view->listView()->viewport()->rect();
        QVERIFY2(viewport.contains(row), "the row is wholly inside the viewport");
        // 420 / 500 is 0.84, so the bar has to stand between 0.79 and 0.89 of its range.
        const double share = double(host.bar()->value()) / host.bar()->maximum();
        QVERIFY2(qAbs(share - 420.0 / 500) < 0.05, "the list went to the row's proportional place");
    }

    void theNextPageKeepsTheHighlightARefreshDropsIt()
    {
        WideList host(3);
        host.key(Qt::Key_Down);
        host.key(Qt::Key_Down);
        host.core.pages.push_back(rowsOf(QStringLiteral("m"), 3));
        runTask(host.notes->loadNotes(host.filter.state(), std::nullopt));
        settle();
        QCOMPARE(host.view->keyboardHighlight(), Highlight(1));
        // The refreshed rows have the same ids as the first ones, so it is the refresh that drops
        // the highlight, not a missing note.
        host.core.pages.push_back(rowsOf(QStringLiteral("n"), 3));
        runTask(host.notes->refresh(host.filter.state()));
        settle();
        QVERIFY(!host.view->keyboardHighlight());
    }

    void shiftClicksSelectRanges()
    {
        WideList host(10);
        // Nothing was clicked before, so there is no anchor and the range is the clicked row
        // alone.
        host.click(3, Qt::ShiftModifier);
        QVERIFY2(host.selectionMode.state(), "a Shift-click starts selecting");
        QCOMPARE(host.selected.state(), ids({3}));

        // A fresh host, so that the plain click on row 2 is what sets the anchor.
        WideList second(10);
        second.click(2);
        QCOMPARE(second.opened.state(), std::optional<QString>(QStringLiteral("n2")));
        second.click(5, Qt::ShiftModifier);
        QCOMPARE(second.selected.state(), ids({2, 3, 4, 5}));
        // The anchor has moved to row 5, the last one clicked, and the new range replaces the old:
        // rows 2 to 4 are gone.
        second.click(7, Qt::ShiftModifier);
        QCOMPARE(second.selected.state(), ids({5, 6, 7}));
        QVERIFY(!second.view->keyboardHighlight());
    }

    void modClickStartsSelectingOnlyThatNote()
    {
        WideList host(5);
        host.click(1);
        host.click(3, Qt::ControlModifier);
        QVERIFY(host.selectionMode.state());
        // The plain click had opened "n1"; the modified click selects row 3 without carrying that
        // note along.
        QCOMPARE(host.selected.state(), ids({3}));
        QCOMPARE(host.opened.state(), std::optional<QString>(QStringLiteral("n1")));
        // In selection mode a click toggles and never opens.
        host.click(4);
        host.click(3);
        QCOMPARE(host.selected.state(), ids({4}));
        QCOMPARE(host.opened.state(), std::optional<QString>(QStringLiteral("n1")));
    }

    void aLongPressSelectsAndItsReleaseIsNoTap()
    {
        WideList host(5);
        QWidget* viewport = host.view->listView()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, host.rowRect(2).center());
        // Polls with the button still held down, so that the long press can fire before the
        // release.
        QTRY_VERIFY(host.selectionMode.state());
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, host.rowRect(2).center());
        settle();
        // Had the release counted as a tap, it would have toggled "n2" off again and left the
        // selection empty.
        QCOMPARE(host.selected.state(), ids({2}));
        QCOMPARE(host.view->selectionAnchor(), std::optional<QString>(QStringLiteral("n2")));
        // A second long press adds.
        host.view->handleNoteLongPress(QStringLiteral("n4"));
        QCOMPARE(host.selected.state(), ids({2, 4}));
    }

    void selectAllFollowsTheLoadedRows()
    {
        WideList host(20);
        host.view->handleNoteLongPress(QStringLiteral("n0"));
        settle();
        auto* header = host.view->selectionHeader();
        QVERIFY(header->isVisible());
        QCOMPARE(header->selectAllButton()->text(), QStringLiteral("Select all"));
        header->selectAllButton()->click();
        QCOMPARE(host.selected.state().size(), 20);
        QCOMPARE(header->countLabel()->text(), QStringLiteral("20"));
        QCOMPARE(header->selectAllButton()->text(), QStringLiteral("Clear selection"));
        // Now 20 of 25 loaded rows are selected, so the button has to offer selecting all again.
        host.core.pages.push_back(rowsOf(QStringLiteral("m"), 5));
        runTask(host.notes->loadNotes(host.filter.state(), std::nullopt));
        settle();
        QCOMPARE(header->selectAllButton()->text(), QStringLiteral("Select all"));
        header->closeButton()->click();
        QVERIFY(!host.selectionMode.state());
        QVERIFY(host.selected.state().isEmpty());
    }

    void inTheTrashLongPressDoesNothingAndModClicksOpen()
    {
        ListHost host(800);
        host.filter.setFilter(QStringLiteral("trash"));
        // A filter change makes the view ask the core by itself. Letting that finish first keeps
        // the page queued by load() for load()'s own refresh.
        settle();
        host.load(rowsOf(QStringLiteral("n"), 4));
        host.show();
        host.view->handleNoteLongPress(QStringLiteral("n1"));
        QVERIFY(!host.selectionMode.state());
        for (const Qt::KeyboardModifier modifier : {Qt::ShiftModifier, Qt::ControlModifier}) {
            // Cleared on each pass, so the second modifier cannot pass on the note opened by the
            // first.
            host.opened.set(std::nullopt);
            QTest::mouseClick(host.view->listView()->viewport(), Qt::LeftButton, modifier,
                              host.rowRect(2).center());
            settle();
            QCOMPARE(host.opened.state(), std::optional<QString>(QStringLiteral("n2")));
            QVERIFY(!host.selectionMode.state());
        }
    }
};

} // namespace

MIRT_REGISTER_QTEST(NoteListSelectionTest)

#include "note_list_selection_test.moc"
