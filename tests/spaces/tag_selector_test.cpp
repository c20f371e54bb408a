// The selector's tag section and the tag suggestions over flat catalogue lists: tree and
// filtered rows with their marks, status rows, focus indexes, the hot list and the matches.

#include "spaces/tag_input_suggestions.h"
#include "spaces/tag_input_suggestions_layout.h"
#include "spaces/tag_selector_controller.h"
#include "spaces/tag_selector_visible_rows_builder.h"
#include "test_gate.h"
#include "vesko/wire/errors.h"

#include <QTest>

using namespace mirt::spaces;
using mirt::core_bridge::CoreList;
using mirt::core_bridge::TagFlatListItem;
using mirt::core_bridge::TagFlatListOut;
using mirt::testing::Gate;
using vesko::wire::CoreCallException;
using Items = std::vector<TagFlatListItem>;
using OptionalText = std::optional<QString>;
using Applied = TagPickerRowAppliedState;

// Checks how flat tag lists become selector rows and suggestions, first as plain functions and
// then through the controller that loads the list. TagSelectorTest feeds small item lists to the
// tree state, the row builder and the suggestion and layout functions, and compares the results as
// short texts. TagSelectorControllerTest replaces the catalogue's load with a fake whose items,
// failure and delay are set by its members before a section is opened or retried. The two classes
// share the item and describe helpers, and main runs both. The declaration below lets an optional
// text serve as a test data column.
Q_DECLARE_METATYPE(OptionalText)

namespace {

// Leaving out count gives a tag with no known count, which is not the same input as 0. The hot
// list test uses both.
TagFlatListItem item(const QString& id, const QString& parentId, const QString& fullPath,
                     std::optional<int64_t> count = std::nullopt)
{
    TagFlatListItem tag;
    tag.id = id;
    tag.parentId = parentId;
    tag.fullPath = fullPath;
    // Skipping empty parts makes "a/b/" give b. Without it, the closing slash would yield an empty
    // name.
    tag.name = fullPath.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    tag.noteCount = count;
    return tag;
}

// a (root), a/b (under a), c (root), as the core lists them.
Items abc()
{
    return {item("1", "", "a/"), item("2", "1", "a/b/"), item("3", "", "c/")};
}

// "label:state" per row; "loading" and "error" for the status rows.
QStringList describe(const TagSelectorVisibleRows& rows)
{
    QStringList out;
    for (const TagSelectorVisibleRow& row : rows) {
        switch (row.kind) {
        case TagSelectorVisibleRow::Kind::loading:
            out << "loading";
            break;
        case TagSelectorVisibleRow::Kind::loadError:
            out << "error";
            break;
        case TagSelectorVisibleRow::Kind::treeNode:
            // The label is the path without its closing slash. A row with neither mark is written
            // as the bare label, so "a" also states that a is not marked.
            out << row.label() + (row.appliedState == Applied::full      ? ":full"
                                  : row.appliedState == Applied::partial ? ":partial"
                                                                         : "");
            break;
        }
    }
    return out;
}

QStringList paths(const std::vector<TagInputSuggestion>& suggestions)
{
    QStringList out;
    for (const TagInputSuggestion& suggestion : suggestions) {
        out << suggestion.path;
    }
    return out;
}

} // namespace

class TagSelectorTest : public QObject {
    Q_OBJECT

private slots:
    // The rows use the tree from abc(). With a/b selected, it is marked full and its ancestor a
    // partial, while c stays unmarked.
    void sectionRows_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<OptionalText>("selected");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<QStringList>("rows");
        const OptionalText none;
        QTest::newRow("the whole tree, depth first")
            << "" << none << false << false << QStringList{"a", "a/b", "c"};
        QTest::newRow("the filter's tag and its ancestor")
            << "" << OptionalText("a/b") << false << false
            << QStringList{"a:partial", "a/b:full", "c"};
        QTest::newRow("the filter's tag in normal form")
            << "" << OptionalText("a/b/") << false << false
            << QStringList{"a:partial", "a/b:full", "c"};
        QTest::newRow("letter case counts")
            << "" << OptionalText("A/B") << false << false << QStringList{"a", "a/b", "c"};
        // The query is trimmed and letter case is ignored, so "  B " finds a/b. The parent a does
        // not match and is not brought in to hold it.
        QTest::newRow("a query that only the child matches")
            << "  B " << none << false << false << QStringList{"a/b"};
        // Both a and a/b contain the query, so both are listed. The suggestions differ here: they
        // leave out tags below a match.
        QTest::newRow("a query keeps tags below a matching one")
            << "a" << none << false << false << QStringList{"a", "a/b"};
        QTest::newRow("loading row last while loading")
            << "" << none << true << true << QStringList{"a", "a/b", "c", "loading"};
        QTest::newRow("error row after a failed load")
            << "" << none << false << true << QStringList{"a", "a/b", "c", "error"};
    }

    void sectionRows()
    {
        QFETCH(QString, query);
        QFETCH(OptionalText, selected);
        QFETCH(bool, loading);
        QFETCH(bool, failed);
        QFETCH(QStringList, rows);
        const TagSelectorTreeState index = TagSelectorTreeState::fromItems(abc());
        // The builder takes failed before loading, the reverse of the data columns. Both are bool,
        // so swapping them would still compile.
        QCOMPARE(
            describe(TagSelectorVisibleRowsBuilder::build(query, failed, loading, selected, index)),
            rows);
    }

    void failureWithoutItemsIsTheErrorRowAlone()
    {
        QCOMPARE(describe(TagSelectorVisibleRowsBuilder::build("", true, false, std::nullopt,
                                                               TagSelectorTreeState())),
                 QStringList{"error"});
    }

    void orphanShowsOnlyUnderAMatchingQuery()
    {
        Items items = abc();
        // The parent id is not in the list, so a walk from the roots cannot reach this tag. A
        // query looks through the entries themselves and finds it.
        items.push_back(item("9", "gone", "lost/"));
        const TagSelectorTreeState index = TagSelectorTreeState::fromItems(items);
        QCOMPARE(describe(TagSelectorVisibleRowsBuilder::build("", false, false, {}, index)),
                 (QStringList{"a", "a/b", "c"}));
        QCOMPARE(describe(TagSelectorVisibleRowsBuilder::build("los", false, false, {}, index)),
                 QStringList{"lost"});
    }

    void repeatedIdKeepsItsPlaceWithTheLaterItem()
    {
        const TagSelectorTreeState index = TagSelectorTreeState::fromItems(
            {item("1", "", "a/"), item("3", "", "c/"), item("1", "", "a2/")});
        // Two ids remain from three items. The later item for id 1 replaces the first one's data
        // but keeps its position, so entry 0 now reads a2/.
        QCOMPARE(index.idCount(), 2);
        QCOMPARE(index.entryAt(0).item.fullPath, QStringLiteral("a2/"));
        // The root list is not thinned out: id 1 was listed twice as a root and stands there
        // twice. Code that walks it has to skip ids already visited.
        QCOMPARE(index.rootIds(), (std::vector<QString>{"1", "3", "1"}));
        QCOMPARE(index.findIdByFullPath("c/"), OptionalText("3"));
        // The path of the replaced item must go from the lookup, or it would lead to a tag that
        // now has another path.
        QCOMPARE(index.findIdByFullPath("a/"), OptionalText());
    }

    void parentLoopStillEnds()
    {
        // Id 1 is first a root, then listed again under 2, which is itself under 1. The walk shows
        // 1 with its later path a/b/a, then 2, and stops on meeting 1 again.
        const TagSelectorTreeState index = TagSelectorTreeState::fromItems(
            {item("1", "", "a/"), item("2", "1", "a/b/"), item("1", "2", "a/b/a/")});
        QCOMPARE(describe(TagSelectorVisibleRowsBuilder::build("", false, false, {}, index)),
                 (QStringList{"a/b/a", "a/b"}));
    }

    void hotListByCountThenPath()
    {
        Items items;
        items.push_back(item("z5", "", "z5/", 5));
        items.push_back(item("m", "", "m/", 3));
        items.push_back(item("a5", "", "a5/", 5));
        // Added from 16 down to 0, so the input order cannot pass for the sorted one. Even numbers
        // have count 0 and odd ones none, and the result mixes them: a missing count ranks as 0.
        for (int i = 16; i >= 0; --i) {
            items.push_back(item(QString("n%1").arg(i), "",
                                 QString("n%1/").arg(i, 2, 10, QChar('0')),
                                 i % 2 == 0 ? std::optional<int64_t>(0) : std::nullopt));
        }
        QCOMPARE(items.size(), 20u);
        // Twenty tags are cut to twelve: three with counts, then nine by path. The two tags with 5
        // are ordered by path as well, and the padded numbers make text order match number order.
        const QStringList expected{"a5",  "z5",  "m",   "n00", "n01", "n02",
                                   "n03", "n04", "n05", "n06", "n07", "n08"};
        QCOMPARE(paths(TagInputSuggestions::build(std::nullopt, "", items, {})), expected);
        QCOMPARE(paths(TagInputSuggestions::build(std::nullopt, "   ", items, {})), expected);
    }

    void suggestions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<int>("editing");
        QTest::addColumn<QStringList>("offered");
        // Hiding goes by whole path parts. The chip work removes work, work/plan and Work/Plan,
        // but homework stays although it ends in the same letters.
        QTest::newRow("a chosen chip hides itself and all below, in any case")
            << "" << QStringList{"work"} << -1 << QStringList{"homework", "other"};
        // No tag here has a count, so path order decides, and capitals sort first: Work/Plan comes
        // before homework.
        QTest::newRow("the chip being edited hides nothing")
            << "" << QStringList{"work"} << 0
            << QStringList{"Work/Plan", "homework", "other", "work", "work/plan"};
        // After trimming, work matches from its start and comes before homework, which merely
        // contains the text. The two plan tags lie below a match and are left out.
        QTest::newRow("a query offers the tag and others containing it, not those below it")
            << "Work " << QStringList{} << -1 << QStringList{"work", "homework"};
        // These come in listed order, lower case first, unlike the hot list, where the capital W
        // sorts ahead.
        QTest::newRow("a query with a slash reaches the tags below")
            << "work/" << QStringList{} << -1 << QStringList{"work/plan", "Work/Plan"};
        QTest::newRow("the name matches too")
            << "plan" << QStringList{} << -1 << QStringList{"work/plan", "Work/Plan"};
    }

    void suggestions()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, chips);
        QFETCH(int, editing);
        QFETCH(QStringList, offered);
        // Work/Plan has no closing slash and no parent id. It still has to be hidden below a chip,
        // so that rule must work from paths and not from parent links.
        const Items items{item("1", "", "work/"), item("2", "1", "work/plan/"),
                          item("3", "", "Work/Plan"), item("4", "", "homework/"),
                          item("5", "", "other/")};
        // The data column is a plain int, so -1 stands for no chip being edited.
        const std::optional<int> editingIndex =
            editing < 0 ? std::nullopt : std::optional<int>(editing);
        QCOMPARE(paths(TagInputSuggestions::build(editingIndex, text, items, chips)), offered);
    }

    void highlightWraps()
    {
        using Layout = TagInputSuggestionsLayout;
        // Arguments are the current row, the step and the row count. One step up from 0 of 4 wraps
        // to 3, and an empty list gives 0.
        QCOMPARE(Layout::movedHighlight(0, -1, 4), 3);
        QCOMPARE(Layout::movedHighlight(3, 1, 4), 0);
        QCOMPARE(Layout::movedHighlight(1, 1, 4), 2);
        QCOMPARE(Layout::movedHighlight(0, 1, 0), 0);
        // When the list shrinks, the highlight is held to its last row: 5 with three rows becomes
        // 2. An empty list gives 0 again.
        QCOMPARE(Layout::keptHighlight(5, 3), 2);
        QCOMPARE(Layout::keptHighlight(5, 0), 0);
    }

    void panelPlacement()
    {
        using Layout = TagInputSuggestionsLayout;
        const QSizeF overlay(800, 600);
        // The field ends at 130 and the gap is 8, so the panel starts at 138. Its width is the
        // minimum of 200, as the field has just 120.
        const Layout::Panel narrow = Layout::panel(QRectF(100, 100, 120, 30), overlay, 0, 150);
        QCOMPARE(narrow.rect, QRectF(100, 138, 200, 150));
        QVERIFY(!narrow.openUpward);
        const Layout::Panel atRightEdge = Layout::panel(QRectF(700, 100, 120, 30), overlay, 0, 150);
        // Starting at 700, the panel would end at 900, so it moves left to 600. QRectF::right() is
        // x plus width, without the minus one of QRect.
        QCOMPARE(atRightEdge.rect.right(), 800.0);
        QCOMPARE(atRightEdge.rect.width(), 200.0);
        // A field near the bottom (or above a keyboard) opens upward.
        const Layout::Panel upward = Layout::panel(QRectF(100, 500, 300, 30), overlay, 0, 150);
        QVERIFY(upward.openUpward);
        // Below the field, 62 of the 150 needed are left (600 - 538). Above it, the top is 500 - 8
        // - 150 = 342, and the field's own 300 exceeds the minimum width.
        QCOMPARE(upward.rect, QRectF(100, 342, 300, 150));
        // The third argument is height lost at the bottom. With 250 gone, 350 remain, and a panel
        // starting at 338 would have 12.
        QVERIFY(Layout::panel(QRectF(100, 300, 300, 30), overlay, 250, 150).openUpward);
        // An overlay narrower than the minimum wins: the panel shrinks to its 150.
        QCOMPARE(Layout::panel(QRectF(0, 0, 120, 30), QSizeF(150, 600), 0, 10).rect.width(), 150.0);

        // The field ends at -20, wholly above the overlay, so the anchor is lost. An empty width
        // counts as lost too, but a field still partly in view, ending at 10, does not.
        QVERIFY(Layout::anchorLost(QRectF(0, -50, 120, 30), overlay));
        QVERIFY(Layout::anchorLost(QRectF(10, 10, 0, 30), overlay));
        QVERIFY(!Layout::anchorLost(QRectF(10, -20, 120, 30), overlay));
    }

    void filteredTakesEachIdOnce()
    {
        // Both items share an id and both match the query. The later one is offered, once.
        const Items items{item("1", "", "work/"), item("1", "", "workshop/")};
        QCOMPARE(paths(TagInputSuggestions::build(std::nullopt, "work", items, {})),
                 QStringList{"workshop"});
        // The hot list reads the items as listed.
        QCOMPARE(paths(TagInputSuggestions::build(std::nullopt, "", items, {})).size(), 2);
    }
};

// The section bound to a catalogue entry (fake pages).
class TagSelectorControllerTest : public QObject {
    Q_OBJECT

private:
    Items m_items;
    bool m_fail = false;
    // A gate for the next load, not owned. The test must keep it alive until the held load has
    // gone on.
    Gate* m_hold = nullptr;

private slots:
    void init()
    {
        TagCatalog::resetForTesting();
        m_items = abc();
        m_fail = false;
        m_hold = nullptr;
        tagFlatListWithNoteCountFn() = [this](OptionalText, bool,
                                              uint32_t page) -> QCoro::Task<TagFlatListOut> {
            // Items and failure flag are copied before the wait, so a test can change the members
            // while a load is held without affecting that load.
            const Items items = m_items;
            const bool fail = m_fail;
            // Taking the pointer out clears it, so one load is held and those after it run
            // straight through.
            if (Gate* gate = std::exchange(m_hold, nullptr)) {
                co_await gate->wait();
            }
            if (fail) {
                // The exception leaves the coroutine through its task, which is how the load
                // reports a failure to whoever awaits it.
                throw CoreCallException(QStringLiteral("tags refused"));
            }
            TagFlatListOut out;
            out.items = CoreList<TagFlatListItem>(items);
            out.page = page;
            out.hasMore = false;
            co_return out;
        };
    }

    void focusIndexOfTheSelectedTagFollowsTheCatalogue()
    {
        int changes = 0;
        TagSelectorController section([&] { ++changes; });
        Gate gate;
        m_hold = &gate;
        auto open = section.open(QStringLiteral("s1"), QStringLiteral("a/b"), false);
        // Checked right after the call, with the gate still shut: the loading row must be there
        // before an answer arrives. It cannot be selected, so the count is 0.
        QCOMPARE(describe(section.visibleRows()), QStringList{"loading"});
        QCOMPARE(section.selectableCount(), 0);
        QCOMPARE(section.globalFocusIndexForSelectedTag(3, QStringLiteral("a/b")),
                 std::optional<int>());
        gate.open();
        QTRY_VERIFY(!section.isLoading());
        QCOMPARE(describe(section.visibleRows()), (QStringList{"a:partial", "a/b:full", "c"}));
        // The 3 is where this section starts in the global focus order. The tag is the section's
        // row 1, so its index is 3 + 1 = 4.
        QCOMPARE(section.globalFocusIndexForSelectedTag(3, QStringLiteral("a/b")),
                 std::optional<int>(4));
        // The lookup respects letter case, so A/b is not found. Having no selected tag gives no
        // index either.
        QCOMPARE(section.globalFocusIndexForSelectedTag(3, QStringLiteral("A/b")),
                 std::optional<int>());
        QCOMPARE(section.globalFocusIndexForSelectedTag(3, QString()), std::optional<int>());
        // A lower bound, so extra notifications while the section opens do not break the test.
        QVERIFY(changes >= 3);

        section.setFilterQuery("c");
        QCOMPARE(section.selectableCount(), 1);
        // Indexes count the rows left by the filter, so c is now 0. The next check asks one past
        // the end and must get a null pointer.
        QCOMPARE(section.selectableRowAt(0)->item().id, QStringLiteral("3"));
        QVERIFY(section.selectableRowAt(1) == nullptr);
    }

    void failureShowsTheErrorRowAndRetryRefills()
    {
        m_fail = true;
        // No change callback is given, so the section has to work without one.
        TagSelectorController section({});
        (void)section.open(std::nullopt, std::nullopt, true);
        QTRY_VERIFY(section.hasLoadError());
        QCOMPARE(describe(section.visibleRows()), QStringList{"error"});
        // The failed load has ended, and the retry starts a new one that reads the flag afresh.
        m_fail = false;
        section.retryLoad();
        // Both conditions are needed: a retry may drop the error while it is still loading, and
        // the rows are complete once loading has ended as well.
        QTRY_VERIFY(!section.isLoading() && !section.hasLoadError());
        QCOMPARE(describe(section.visibleRows()), (QStringList{"a", "a/b", "c"}));
    }
};

// Written by hand because there are two test classes to run. A QCoreApplication is enough, as no
// widgets are created here.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TagSelectorTest rows;
    TagSelectorControllerTest section;
    // The single bar runs both classes even if one fails, where || could skip the second. The exit
    // code is non-zero if either failed. The language does not fix which runs first, so neither
    // may depend on the other.
    return QTest::qExec(&rows, argc, argv) | QTest::qExec(&section, argc, argv);
}

#include "tag_selector_test.moc"
