// The pure rules of spaces and tags: space ids, tag paths, the user-tag rule, the note filter
// and the join of spaces with counts.

#include "core_bridge/note_records.h"
#include "spaces/filter_state.h"
#include "spaces/filter_state_notifier.h"
#include "spaces/space_id.h"
#include "spaces/space_list_state.h"
#include "spaces/tag_utils.h"

#include <QTest>

using namespace mirt::spaces;
using mirt::core_bridge::CoreList;
using mirt::core_bridge::CoreTextInt64Map;
using mirt::core_bridge::NoteCount;
using mirt::core_bridge::SpaceItem;
using mirt::core_bridge::SpaceListOut;
using OptionalText = std::optional<QString>;
using CountList = QList<QPair<QString, qint64>>;

// Both types are used as columns of test tables and must be known to Qt's meta-type system.
Q_DECLARE_METATYPE(OptionalText)
Q_DECLARE_METATYPE(mirt::spaces::FilterType)

namespace {

// A typed constant, because a table row checks each value's type against its column and a bare
// std::nullopt would not match OptionalText.
const OptionalText kNone = std::nullopt;

// Returns the optional type for the same reason. text("") is a present but empty text, not the
// same as kNone, and many rows below depend on that difference.
OptionalText text(const char* value)
{
    return QString::fromUtf8(value);
}

} // namespace

// The functions under test need no core and no event loop. Most tests come in pairs: the _data
// function fills a table, and the function of the same name runs once per row.
class SpaceRulesTest : public QObject {
    Q_OBJECT

private slots:
    void spaceIdRecognisesTheSystemViews_data()
    {
        QTest::addColumn<OptionalText>("id");
        QTest::addColumn<bool>("all");
        QTest::addColumn<bool>("inbox");
        QTest::addColumn<bool>("trash");
        QTest::addColumn<FilterType>("type");
        QTest::newRow("no id is all notes, not the inbox") << kNone << true << false << false
                                                           << FilterType::all;
        QTest::newRow("all in capitals") << text("ALL") << true << false << false
                                         << FilterType::all;
        // No id and an empty id are easily confused: the first stands for all notes, the second
        // for the inbox.
        QTest::newRow("empty text is the inbox, not all notes")
            << text("") << false << true << false << FilterType::inbox;
        QTest::newRow("inbox in mixed case") << text("InBox") << false << true << false
                                             << FilterType::inbox;
        QTest::newRow("trash in capitals") << text("TRASH") << false << false << true
                                           << FilterType::trash;
        QTest::newRow("trash in mixed case") << text("tRaSh") << false << false << true
                                             << FilterType::trash;
        // Case is ignored but blanks are not trimmed, so "inbox " is an ordinary id.
        QTest::newRow("inbox followed by a space is a user space")
            << text("inbox ") << false << false << false << FilterType::space;
        QTest::newRow("any other text") << text("s1") << false << false << false
                                        << FilterType::space;
    }

    void spaceIdRecognisesTheSystemViews()
    {
        QFETCH(OptionalText, id);
        QFETCH(bool, all);
        QFETCH(bool, inbox);
        QFETCH(bool, trash);
        QFETCH(FilterType, type);
        QCOMPARE(SpaceId::isAll(id), all);
        QCOMPARE(SpaceId::isInbox(id), inbox);
        QCOMPARE(SpaceId::isTrash(id), trash);
        // Exactly the ids that match none of the three system views are user spaces; an absent id
        // is not one of them.
        QCOMPARE(SpaceId::isUserSpace(id), !all && !inbox && !trash);
        const FilterState filter{id, std::nullopt};
        QCOMPARE(filter.type(), type);
        QCOMPARE(filter.isTrash(), trash);
    }

    // The normal form ends in a slash and the display form drops one. An absent display form means
    // there is nothing to show.
    void tagPathForms_data()
    {
        QTest::addColumn<OptionalText>("path");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<OptionalText>("display");
        // QString compares null and empty as equal, so these rows do not tell the two apart in the
        // normal form.
        QTest::newRow("none") << kNone << QString() << kNone;
        QTest::newRow("empty") << text("") << QString() << kNone;
        QTest::newRow("a") << text("a") << QStringLiteral("a/") << text("a");
        QTest::newRow("a/") << text("a/") << QStringLiteral("a/") << text("a");
        // A path that already ends in a slash is left alone, and display removes just one slash:
        // "a//" gives "a/".
        QTest::newRow("a// stays") << text("a//") << QStringLiteral("a//") << text("a/");
        QTest::newRow("a/b/") << text("a/b/") << QStringLiteral("a/b/") << text("a/b");
        // Dropping the slash leaves an empty text, which is reported as no display form.
        QTest::newRow("lone slash") << text("/") << QStringLiteral("/") << kNone;
        QTest::newRow("no trimming, no case folding")
            << text(" Work") << QStringLiteral(" Work/") << text(" Work");
    }

    void tagPathForms()
    {
        QFETCH(OptionalText, path);
        QFETCH(QString, normal);
        QFETCH(OptionalText, display);
        QCOMPARE(TagUtils::normalizeFullPath(path), normal);
        QCOMPARE(TagUtils::formatTagPath(path), display);
    }

    void tagIdentityAndAncestry()
    {
        // Both sides have the normal form "a/b/", so a missing final slash makes no difference.
        QVERIFY(TagUtils::isSameTag(text("a/b"), text("a/b/")));
        QVERIFY(!TagUtils::isSameTag(text("Work"), text("work")));
        QVERIFY(TagUtils::isAncestor(text("a"), text("a/b")));
        QVERIFY(TagUtils::isAncestor(text("a/"), text("a/b/c/")));
        // A plain prefix test would accept this pair. With the slash in place "a/" is no prefix of
        // "ab/".
        QVERIFY(!TagUtils::isAncestor(text("a"), text("ab")));
        // The same tag in two spellings: a tag is not its own ancestor.
        QVERIFY(!TagUtils::isAncestor(text("a/b"), text("a/b/")));
        QVERIFY(!TagUtils::isAncestor(kNone, text("a")));
    }

    void userTagRule_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<bool>("valid");
        const QString thirty(30, QLatin1Char('x'));
        QTest::newRow("a/b") << QStringLiteral("a/b") << true;
        QTest::newRow("Chinese segments") << QStringLiteral("工作/项目") << true;
        // Letters and digits of any script count, not just ASCII, and so do the underscore and the
        // hyphen.
        QTest::newRow("letters and digits of other scripts")
            << QStringLiteral("Ελληνικά/٣/русский_1-2") << true;
        // Six segments is the limit; the next row goes one over it.
        QTest::newRow("six segments") << QStringLiteral("a/b/c/d/e/f") << true;
        QTest::newRow("seven segments") << QStringLiteral("a/b/c/d/e/f/g") << false;
        QTest::newRow("segment of 30") << thirty << true;
        QTest::newRow("segment of 31") << thirty + QLatin1Char('x') << false;
        // The length is counted in UTF-16 code units. In UTF-8 this text takes 90 bytes, and it
        // still passes the limit of 30.
        QTest::newRow("30 code units of Chinese") << QString(30, QChar(0x5DE5)) << true;
        QTest::newRow("leading slash") << QStringLiteral("/a") << false;
        QTest::newRow("trailing slash") << QStringLiteral("a/") << false;
        QTest::newRow("double slash") << QStringLiteral("a//b") << false;
        QTest::newRow("space inside") << QStringLiteral("a b") << false;
        QTest::newRow("dot") << QStringLiteral("a.b") << false;
        QTest::newRow("hash") << QStringLiteral("#a") << false;
        QTest::newRow("emoji") << QStringLiteral("a\U0001F600") << false;
        QTest::newRow("only spaces") << QStringLiteral("   ") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void userTagRule()
    {
        QFETCH(QString, tag);
        QFETCH(bool, valid);
        QCOMPARE(TagUtils::isValidUserTag(tag), valid);
    }

    void filterEquality()
    {
        QVERIFY(FilterState{} == (FilterState{std::nullopt, std::nullopt}));
        // Equality compares the stored ids, not their meaning: both filters are of type all, yet
        // they differ. The next line shows the same for the two spellings of the inbox.
        QVERIFY(!(FilterState{} == FilterState{text("all"), std::nullopt}));
        QVERIFY(!(FilterState{text(""), std::nullopt} == FilterState{text("inbox"), std::nullopt}));
        const FilterState a{text("s"), text("t")};
        const FilterState b{text("s"), text("t")};
        // Equal filters must have equal hashes, or a hashed container would not find them.
        QCOMPARE(a.hash(), b.hash());
    }

    void filterOperations()
    {
        FilterStateNotifier filter;
        int changes = 0;
        connect(&filter, &FilterStateNotifier::changed, this, [&changes] { ++changes; });

        // The steps build on each other, so each expected state depends on the calls before it.
        filter.setSpaceFilter(text("s1"));
        filter.toggleTagFilter(QStringLiteral("work/"));
        QCOMPARE(filter.state(), (FilterState{text("s1"), text("work/")}));
        // The same tag without its slash removes the tag filter and keeps the space.
        filter.toggleTagFilter(QStringLiteral("work"));
        QCOMPARE(filter.state(), (FilterState{text("s1"), kNone}));
        filter.toggleTagFilter(QStringLiteral("a/b"));
        // setFilter() changes the space and keeps the tag, while setSpaceFilter() two lines on
        // drops the tag.
        filter.setFilter(text(""));
        QCOMPARE(filter.state(), (FilterState{text(""), text("a/b")}));
        filter.setSpaceFilter(text("s2"));
        QCOMPARE(filter.state(), (FilterState{text("s2"), kNone}));
        // Choosing the active space a second time switches it off and leads back to all notes.
        filter.setSpaceFilter(text("s2"));
        QCOMPARE(filter.state(), FilterState{});
        filter.setTagFilter(QStringLiteral("x"));
        filter.removeTagFilter();
        filter.setFilter(text("trash"));
        filter.resetToAll();
        QCOMPARE(filter.state(), FilterState{});
        // Each of the eleven calls above changes the state and emits one signal. A new call in
        // this test changes the number.
        QCOMPARE(changes, 11);
    }

    void spacesJoinTheirCounts_data()
    {
        // A list of pairs and not a map, because the order of the entries matters in the first row
        // and a QMap would sort them.
        QTest::addColumn<CountList>("counts");
        QTest::addColumn<qint64>("inbox");
        QTest::addColumn<qint64>("s1");
        QTest::addColumn<qint64>("s2");
        QTest::addColumn<qint64>("total");
        using Counts = CountList;
        // "INBOX" comes before the empty key, so the inbox is 3 and the 5 is dropped. The total is
        // 3 + 2 + 0 = 5.
        QTest::newRow("first inbox key in map order wins")
            << Counts{{"INBOX", 3}, {"", 5}, {"s1", 2}} << qint64(3) << qint64(2) << qint64(0)
            << qint64(5);
        QTest::newRow("no inbox key")
            << Counts{{"s1", 2}, {"s2", 4}} << qint64(0) << qint64(2) << qint64(4) << qint64(6);
        // The total counts only the inbox and listed spaces, so the 9 of "gone" and the 7 of "S1"
        // are left out and 1 remains. Inbox keys ignore case, space ids do not.
        QTest::newRow("unlisted space and case-sensitive space ids are ignored")
            << Counts{{"", 1}, {"gone", 9}, {"S1", 7}} << qint64(1) << qint64(0) << qint64(0)
            << qint64(1);
    }

    void spacesJoinTheirCounts()
    {
        QFETCH(CountList, counts);
        QFETCH(qint64, inbox);
        QFETCH(qint64, s1);
        QFETCH(qint64, s2);
        QFETCH(qint64, total);
        // Copied entry by entry in table order, which decides the inbox key that wins.
        std::vector<std::pair<QString, int64_t>> entries;
        for (const auto& [key, value] : counts) {
            entries.emplace_back(key, value);
        }
        const SpaceListOut spaces{CoreList<SpaceItem>({{"s1", "One"}, {"s2", "Two"}})};
        const SpaceListWithCountOut joined =
            joinSpaceCounts(spaces, NoteCount{CoreTextInt64Map(std::move(entries))});
        QCOMPARE(joined.inboxCount, inbox);
        // Both listed spaces stay in the result, in list order, even when they have no count.
        QCOMPARE(joined.spaces.size(), 2u);
        QCOMPARE(joined.spaces[0].space.name, QStringLiteral("One"));
        QCOMPARE(joined.spaces[0].noteCount, s1);
        QCOMPARE(joined.spaces[1].noteCount, s2);
        QCOMPARE(joined.totalCount, total);
    }
};

QTEST_GUILESS_MAIN(SpaceRulesTest)
#include "space_rules_test.moc"
