// The space and tag selector without a window: its directory rows, what activating a row does
// to the note filter, and the one list model of directories, tags and status rows.

#include "spaces/space_selector_actions.h"
#include "spaces/space_selector_list_model.h"
#include "spaces/tag_selector_visible_rows_builder.h"

#include <QSignalSpy>
#include <QTest>

using namespace mirt::spaces;
using mirt::core_bridge::SpaceItem;
using mirt::core_bridge::TagFlatListItem;
using mirt::platform::LocalizationKind;
using OptionalText = std::optional<QString>;
using Model = SpaceSelectorListModel;

// Tests selector logic in Qt Test slots that build their own input and leave nothing for the next
// one. A fixed space list is turned into directory rows and narrowed by text. Those rows then
// either drive SpaceSelectorActions against a FilterStateNotifier or, joined with tag rows from a
// tag index, fill a SpaceSelectorListModel whose roles and index mapping are read back. A slot
// ending in _data supplies the rows for the slot it is named after, and the types declared here
// must be known to the meta-type system to travel as such test columns.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(FilterState)
Q_DECLARE_METATYPE(mirt::spaces::SpaceSelectorListModel::Body)

namespace {

// The counts all differ, so a count attached to the wrong row shows up in a comparison. The total
// is the sum of the parts: 3 + 2 + 5 = 10.
SpaceListWithCountOut twoSpaces()
{
    SpaceListWithCountOut list;
    list.spaces = {{SpaceItem{"s1", "Work"}, 2}, {SpaceItem{"s2", "Inside"}, 5}};
    list.inboxCount = 3;
    list.totalCount = 10;
    return list;
}

// Glues label and count text together, so one list comparison covers row order, labels and counts
// at once. A row without a count gives its bare label, which is how Trash is told apart from a row
// showing a zero.
QStringList describe(const std::vector<SpaceSelectorDirectoryRow>& rows)
{
    QStringList out;
    for (const SpaceSelectorDirectoryRow& row : rows) {
        out << row.label + row.countText.value_or(QString());
    }
    return out;
}

TagFlatListItem tag(const QString& id, const QString& parentId, const QString& fullPath)
{
    TagFlatListItem item;
    item.id = id;
    item.parentId = parentId;
    item.fullPath = fullPath;
    // The path must end in a slash for this to work: "a/b/" splits into "a", "b" and an empty last
    // part, so the second part from the end is "b".
    item.name = fullPath.section('/', -2, -2);
    item.noteCount = 4;
    return item;
}

} // namespace

class SpaceSelectorTest : public QObject {
    Q_OBJECT

private slots:
    void directoryRows()
    {
        const SpaceListWithCountOut list = twoSpaces();
        const auto rows = buildSpaceSelectorDirectoryRows(LocalizationKind::En, &list);
        QCOMPARE(describe(rows),
                 (QStringList{"All Notes(10)", "Inbox(3)", "Trash", "Work(2)", "Inside(5)"}));
        // Three system rows come first, so index 3 is the first space.
        QCOMPARE(rows[3].spaceId, OptionalText("s1"));
        QCOMPARE(rows[2].icon, SpaceSelectorDirectoryIcon::deleteOutline);
        // A null list still gives the three system rows, without counts and without spaces.
        QCOMPARE(describe(buildSpaceSelectorDirectoryRows(LocalizationKind::Zh, nullptr)),
                 (QStringList{"全部笔记", "收件箱", "回收站"}));
        // The query is trimmed and matched without regard to case: "  IN " finds Inbox and Inside,
        // and the rows keep their order.
        QCOMPARE(describe(filterSpaceSelectorDirectoryRows(rows, "  IN ")),
                 (QStringList{"Inbox(3)", "Inside(5)"}));
        QCOMPARE(filterSpaceSelectorDirectoryRows(rows, " ").size(), rows.size());
    }

    void activatingADirectory_data()
    {
        QTest::addColumn<FilterState>("before");
        QTest::addColumn<int>("row");
        QTest::addColumn<FilterState>("after");
        const OptionalText tagged("t/");
        // The row numbers below index the unfiltered rows of twoSpaces(): 0 All Notes, 1 Inbox, 2
        // Trash, 3 Work (s1), 4 Inside (s2).
        const FilterState inSpace{"s1", tagged};
        QTest::newRow("the shown space goes back to all notes without the tag")
            << inSpace << 3 << FilterState{};
        QTest::newRow("inbox keeps the tag") << inSpace << 1 << FilterState{"", tagged};
        QTest::newRow("trash keeps the tag") << inSpace << 2 << FilterState{"trash", tagged};
        // Choosing All Notes stores the id "all", while leaving a space by activating it again
        // stores no id. Both forms have to be expected by code that compares states.
        QTest::newRow("all notes keeps the tag")
            << FilterState{"", tagged} << 0 << FilterState{"all", tagged};
        QTest::newRow("another space drops the tag")
            << inSpace << 4 << FilterState{"s2", std::nullopt};
        // "INBOX" is recognised as the Inbox already shown, and its spelling is left as it was.
        QTest::newRow("the shown system directory changes nothing")
            << FilterState{"INBOX", tagged} << 1 << FilterState{"INBOX", tagged};
    }

    void activatingADirectory()
    {
        QFETCH(FilterState, before);
        QFETCH(int, row);
        QFETCH(FilterState, after);
        FilterStateNotifier filter;
        // The starting state is built through the notifier's own setters, space first and then the
        // tag if the case has one.
        filter.setFilter(before.spaceId);
        if (before.tagFullPath) {
            filter.setTagFilter(*before.tagFullPath);
        }
        const SpaceListWithCountOut list = twoSpaces();
        const auto rows = buildSpaceSelectorDirectoryRows(LocalizationKind::En, &list);
        SpaceSelectorActions::activateDirectory(filter, rows[row]);
        QCOMPARE(filter.state(), after);
    }

    void activatingTheFilteredTagClearsIt()
    {
        FilterStateNotifier filter;
        filter.setFilter(QStringLiteral("s1"));
        SpaceSelectorActions::activateTag(filter, "a/b/");
        QCOMPARE(filter.state(), (FilterState{"s1", "a/b/"}));
        // The second call passes the path without its trailing slash and still counts as the same
        // tag, so it clears the tag and leaves the space alone.
        SpaceSelectorActions::activateTag(filter, "a/b");
        QCOMPARE(filter.state(), (FilterState{"s1", std::nullopt}));
        // FilterType::space names no particular directory to switch to, so the call reports false.
        QVERIFY(!SpaceSelectorActions::switchToSystemDirectory(filter, FilterType::space));
    }

    void listModelCountsFocusOverSelectableRows()
    {
        const SpaceListWithCountOut list = twoSpaces();
        const FilterState filter{"s2", "a/b"};
        const TagSelectorTreeState index = TagSelectorTreeState::fromItems(
            {tag("1", "", "a/"), tag("2", "1", "a/b/"), tag("3", "", "c/")});
        Model model;
        // The text "i" narrows the directories only; the tag rows come from their own builder, so
        // a and c stay although neither contains an i.
        model.setContent(
            filterSpaceSelectorDirectoryRows(
                buildSpaceSelectorDirectoryRows(LocalizationKind::En, &list), "i"),
            filter,
            TagSelectorVisibleRowsBuilder::build("", false, true, filter.tagFullPath, index));
        // Inbox, Inside; a, a/b, c; the loading row.
        QCOMPARE(model.rowCount(), 6);
        QCOMPARE(model.directoryCount(), 2);
        // Two directories plus three tags. The loading row is counted by rowCount but cannot take
        // the focus, hence -1 in both directions of the mapping below.
        QCOMPARE(model.selectableCount(), 5);
        QCOMPARE(model.kindAt(5), Model::RowKind::loading);
        QCOMPARE(model.focusIndexOfRow(5), -1);
        QCOMPARE(model.rowOfFocusIndex(3), 3);
        QCOMPARE(model.rowOfFocusIndex(5), -1);
        // The filter names a space and a tag that are both listed, and the space's row is chosen:
        // Inside at 1, not a/b at 3.
        QCOMPARE(model.initialSelectedIndex(), 1);
        QCOMPARE(model.directoryAt(1)->spaceId, OptionalText("s2"));
        QCOMPARE(model.tagAt(3)->item().id, QStringLiteral("2"));
        QVERIFY(model.tagAt(5) == nullptr);

        const auto at = [&](int row, int role) { return model.data(model.index(row), role); };
        QCOMPARE(at(1, Model::LabelRole).toString(), QStringLiteral("Inside"));
        QCOMPARE(at(1, Model::CountTextRole).toString(), QStringLiteral("(5)"));
        QVERIFY(at(1, Model::SelectedRole).toBool());
        QVERIFY(!at(0, Model::SelectedRole).toBool());
        // Tag a is only an ancestor of the filtered a/b, so it is marked partial; a/b itself is
        // full, although the filter's path lacks the trailing slash.
        QCOMPARE(at(2, Model::AppliedStateRole).toInt(),
                 static_cast<int>(TagPickerRowAppliedState::partial));
        QCOMPARE(at(3, Model::AppliedStateRole).toInt(),
                 static_cast<int>(TagPickerRowAppliedState::full));
        QCOMPARE(at(3, Model::LabelRole).toString(), QStringLiteral("a/b"));
        QCOMPARE(at(3, Model::CountTextRole).toString(), QStringLiteral("(4)"));
        QCOMPARE(at(5, Model::LabelRole).toString(), QStringLiteral("Loading…"));

        // The spy must exist before the first focus change. Three signals are expected: one when
        // row 3 gains the focus, then two when it moves to row 0, for the row that loses it and
        // the row that gains it.
        QSignalSpy changed(&model, &Model::dataChanged);
        model.setFocusedIndex(3);
        QVERIFY(at(3, Model::FocusedRole).toBool());
        model.setFocusedIndex(0);
        QVERIFY(!at(3, Model::FocusedRole).toBool());
        QVERIFY(at(0, Model::FocusedRole).toBool());
        QCOMPARE(changed.size(), 3);
    }

    void body_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("rows");
        QTest::addColumn<Model::Body>("body");
        // The loading and failed cases pass three rows on purpose: either flag outranks rows that
        // are already there.
        QTest::newRow("first load: only a spinner") << true << false << 3 << Model::Body::spinner;
        QTest::newRow("failed: only the failure") << false << true << 3 << Model::Body::failed;
        QTest::newRow("rows") << false << false << 1 << Model::Body::list;
        QTest::newRow("nothing matches") << false << false << 0 << Model::Body::noMatches;
    }

    void body()
    {
        QFETCH(bool, loading);
        QFETCH(bool, failed);
        QFETCH(int, rows);
        QFETCH(Model::Body, body);
        QCOMPARE(Model::bodyFor(loading, failed, rows), body);
        QCOMPARE(Model::noMatchesText(), QStringLiteral("No matching directories or tags"));
        QCOMPARE(Model::failedText(), QStringLiteral("Failed to load spaces"));
    }
};

// This main creates no GUI application, so a widget or pixmap must not be added to these tests.
QTEST_GUILESS_MAIN(SpaceSelectorTest)
#include "space_selector_test.moc"
