// The note, space and tag wrappers: their exact argument bytes, their records, and round trips
// through the wire to the real core built from this tree.

#include "await_task.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/core_lib_state_error.h"
#include "core_bridge/note_records.h"
#include "core_bridge/space_tag_records.h"
#include "vesko/wire/errors.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace mirt::core_bridge;
using mirt::testing::await;
using mirt::testing::failureText;
using vesko::wire::Reader;
using vesko::wire::Writer;

namespace {

// Lets the expected bytes be written in groups, one per field, since the spaces are removed before
// decoding.
QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// Takes a callable instead of a record, so the same helper serves the argument encoders and
// roundTrip.
template <class Encode> QByteArray bytesOf(Encode encode)
{
    Writer w;
    encode(w);
    return w.toByteArray();
}

// Encodes and decodes a record locally, without the core. expectEnd catches a read that consumes
// fewer bytes than write produced, which comparing fields alone could miss. The byte array is a
// named local because the Reader works on a view of it.
template <class Record> Record roundTrip(const Record& record)
{
    const QByteArray bytes = bytesOf([&](Writer& w) { record.write(w); });
    Reader r{QByteArrayView(bytes)};
    Record decoded = Record::read(r);
    r.expectEnd();
    return decoded;
}

// The title stays empty and the meta is the smallest JSON object, so a test states just the
// content, tags and space it cares about.
NoteCreateArgs newNote(const QString& content, QStringList tags = {},
                       std::optional<QString> spaceId = std::nullopt)
{
    return NoteCreateArgs{.title = QString(),
                          .content = content,
                          .spaceId = std::move(spaceId),
                          .tags = std::move(tags),
                          .meta = QStringLiteral("{}"),
                          .deviceName = QStringLiteral("test-device")};
}

// Keeps the order of the page, so comparing with a QStringList checks sorting as well as
// membership.
QStringList idsOf(const NoteListOut& page)
{
    QStringList ids;
    for (const NoteItem& item : *page.items) {
        ids << item.id;
    }
    return ids;
}

// Copies the elements out, because CoreList itself compares by identity and two equal lists from
// different calls would differ.
QStringList tagsOf(const CoreList<QString>& tags)
{
    return QStringList(tags->begin(), tags->end());
}

} // namespace

class NoteOperationsTest : public QObject {
    Q_OBJECT

private:
    // One initialised core serves the whole class. What separates the tests is m_root: a test that
    // needs the core calls openFreshLibrary first, or it would see the notes of the test before
    // it.
    std::unique_ptr<CoreLib> m_lib;
    std::unique_ptr<QTemporaryDir> m_root;

    CoreLibApi& api() { return m_lib->api(); }

    // A fresh, empty documents root for one test.
    void openFreshLibrary()
    {
        // Replacing the pointer deletes the previous test's directory; initLibrary then points the
        // shared core at the new one.
        m_root = std::make_unique<QTemporaryDir>();
        QVERIFY(m_root->isValid());
        await(api().initLibrary(m_root->path()));
    }

    // Goes through the real core and returns the new note's id. A failure surfaces as an exception
    // from await, so callers need no check of their own.
    QString createNote(const QString& content, QStringList tags = {},
                       std::optional<QString> spaceId = std::nullopt)
    {
        return await(api().noteCreate(newNote(content, std::move(tags), std::move(spaceId))))
            .noteId;
    }

    // The filter takes "all", "trash", a space id, or an empty text for the inbox. One page is
    // returned; without a cursor it is the first.
    NoteListOut list(std::optional<QString> filter, std::optional<QString> tag = std::nullopt,
                     std::optional<QString> cursor = std::nullopt)
    {
        // The tag crosses twice, as a one-element list and as a single value. Both are absent when
        // no tag is given, which matches the bytes checked in the noteSearch and noteList rows.
        NoteListArgs args{.filter = std::move(filter),
                          .tags = tag ? std::optional<QStringList>(QStringList{*tag})
                                      : std::nullopt,
                          .cursor = std::move(cursor),
                          .tag = tag};
        return await(api().noteList(std::move(args)));
    }

private slots:
    // Qt Test runs this once before the other slots. The byte and record tests do not need the
    // core, but those that use api() do.
    void initTestCase()
    {
        m_lib = std::make_unique<CoreLib>();
        await(m_lib->init());
    }

    // --- The bytes the wrappers write -----------------------------------------------------

    void argumentBytes_data()
    {
        // The encoders run while the rows are being built, so argumentBytes merely compares two
        // finished byte arrays.
        QTest::addColumn<QByteArray>("actual");
        QTest::addColumn<QByteArray>("expected");

        // Flag 01, length 3 and "all", then 00 for the tags, the cursor and the tag. The last 00
        // stands where noteSearch writes its query, so both calls share one layout.
        QTest::newRow("noteList: first page of all notes without a tag")
            << bytesOf([](Writer& w) {
                   note_arguments::writeNoteList(w, NoteListArgs{.filter = QStringLiteral("all")});
               })
            << hex("01 03000000 616c6c  00 00 00  00");
        // An empty filter is present with length 0 (01 00000000), which differs from an absent one
        // (00). The tag list is flag 01, count 1, then length 1 and 74. The cursor "50" is text,
        // hence 3530 and not a number.
        QTest::newRow("noteSearch: the query follows the tag")
            << bytesOf([](Writer& w) {
                   note_arguments::writeNoteSearch(
                       w,
                       NoteListArgs{.filter = QString(),
                                    .tags = QStringList{QStringLiteral("t")},
                                    .cursor = QStringLiteral("50"),
                                    .tag = QStringLiteral("t")},
                       QStringLiteral("q"));
               })
            << hex("01 00000000  01 01000000 01000000 74  01 02000000 3530  01 01000000 74"
                   "  01 01000000 71");
        // The first 00 is the missing cursor. The second is written by the encoder itself, as the
        // function takes no argument for it.
        QTest::newRow("noteListDeleted: cursor and the constant-absent option")
            << bytesOf([](Writer& w) { note_arguments::writeNoteListDeleted(w, std::nullopt); })
            << hex("00 00");
        // NoteUpdateArgs has no title, so the encoder puts 00000000 between the id and the
        // content. The parent history id crosses as plain text without a flag, while the branch
        // after it has flag 01. The closing 00 also matches no field of the arguments.
        QTest::newRow("noteUpdate: the title crosses as a text of length 0")
            << bytesOf([](Writer& w) {
                   note_arguments::writeNoteUpdate(
                       w, NoteUpdateArgs{.noteId = QStringLiteral("n"),
                                         .content = QStringLiteral("c"),
                                         .spaceId = std::nullopt,
                                         .tags = {},
                                         .meta = QStringLiteral("{}"),
                                         .deviceName = QStringLiteral("d"),
                                         .parentHistoryId = QStringLiteral("h"),
                                         .branch = QStringLiteral("b")});
               })
            << hex("01000000 6e  00000000  01000000 63  00  00000000  02000000 7b7d"
                   "  01000000 64  01000000 68  01 01000000 62  00");
        QTest::newRow("noteDetailWithDevice: 1 1 between the id and the device")
            << bytesOf([](Writer& w) {
                   note_arguments::writeNoteDetailWithDevice(w, QStringLiteral("n"),
                                                             QStringLiteral("d"));
               })
            << hex("01000000 6e  01 01  01000000 64");
        // The count has to be written even for no ids, as the reader would otherwise have no
        // length to start from. trashRestoreAndDeleteForGood sends the same empty list to the
        // core.
        QTest::newRow("noteDelete: an empty list still crosses as a count of 0")
            << bytesOf([](Writer& w) { note_arguments::writeNoteIds(w, {}); }) << hex("00000000");
        // After the moved id come the neighbour above and the neighbour below. At the top there is
        // none above, so 00, and "a" follows as the one below.
        QTest::newRow("spaceUpdateOrder: moved to the top of three")
            << bytesOf([](Writer& w) {
                   space_tag_arguments::writeSpaceUpdateOrder(w, QStringLiteral("c"), std::nullopt,
                                                              QStringLiteral("a"));
               })
            << hex("01000000 63  00  01 01000000 61");
        // Three single bytes: no parent tag, no space, and false for the trash flag.
        QTest::newRow("tagListWithNoteCount: top level of all notes")
            << bytesOf([](Writer& w) {
                   space_tag_arguments::writeTagListWithNoteCount(w, std::nullopt, std::nullopt,
                                                                  false);
               })
            << hex("00 00 00");
        // The inbox is a present but empty text (01 00000000), unlike the absent space in the row
        // above, which covers all notes. The page crosses as a plain four-byte number without a
        // flag.
        QTest::newRow("tagFlatListWithNoteCount: inbox, trash flag, page 3")
            << bytesOf([](Writer& w) {
                   space_tag_arguments::writeTagFlatListWithNoteCount(w, QString(), true, 3);
               })
            << hex("01 00000000  01  03000000");
    }

    // Comparing as spaced hex text makes a failure show the differing bytes in readable form.
    void argumentBytes()
    {
        QFETCH(QByteArray, actual);
        QFETCH(QByteArray, expected);
        QCOMPARE(actual.toHex(' '), expected.toHex(' '));
    }

    // --- Records ----------------------------------------------------------------------------

    void pinnedMeansOneOrMore_data()
    {
        // The column is int to keep the rows simple. QFETCH must name the same type as the column,
        // so narrowing to the field's int16_t happens in the test body.
        QTest::addColumn<int>("pinned");
        QTest::addColumn<bool>("isPinned");
        QTest::newRow("2 is pinned") << 2 << true;
        QTest::newRow("1 is pinned") << 1 << true;
        QTest::newRow("0 is not") << 0 << false;
        QTest::newRow("-1 is not") << -1 << false;
    }

    // The value passes through the wire first, so the -1 row also checks that the sign survives
    // encoding.
    void pinnedMeansOneOrMore()
    {
        QFETCH(int, pinned);
        QFETCH(bool, isPinned);
        NoteItem item;
        item.pinned = static_cast<int16_t>(pinned);
        QCOMPARE(roundTrip(item).isPinned(), isPinned);
    }

    void recordsDecodeWhatTheyEncode()
    {
        NoteItem item{.id = QStringLiteral("id"),
                      .title = QStringLiteral("标题"),
                      .summary = QStringLiteral("s"),
                      .snippet = QStringLiteral("<b>x</b>"),
                      .createdAt = QStringLiteral("c"),
                      .updatedAt = QStringLiteral("u"),
                      .deletedAt = std::nullopt,
                      .spaceId = QStringLiteral("sp"),
                      .spaceName = QStringLiteral("Space"),
                      .pinned = 1,
                      .tags = CoreList<QString>({QStringLiteral("a/b"), QStringLiteral("c/")})};
        NoteItem decoded = roundTrip(item);
        // List fields compare by identity: a decoded list is a new object.
        QVERIFY(!(decoded == item));
        QCOMPARE(tagsOf(decoded.tags), tagsOf(item.tags));
        // Sharing the original list object removes the one difference identity causes, so the next
        // comparison covers the remaining fields.
        decoded.tags = item.tags;
        QCOMPARE(decoded, item);

        // A missing count has to come back as absent, not as 0, since a tag with no notes is a
        // different answer.
        const TagListItem withoutCount{QStringLiteral("1"), QStringLiteral("a"), true,
                                       std::nullopt};
        QCOMPARE(roundTrip(withoutCount).noteCount, std::nullopt);

        TagFlatListOut lastPage;
        lastPage.page = 7;
        lastPage.hasMore = false;
        const TagFlatListOut decodedPage = roundTrip(lastPage);
        QCOMPARE(decodedPage.page, 7u);
        QVERIFY(!decodedPage.hasMore);

        // The map includes an empty key to show that a text of length 0 survives as a key. Both
        // sides are dereferenced so that the contents are compared.
        const NoteCount counts{CoreTextInt64Map(
            {{QStringLiteral("INBOX"), 3}, {QString(), 5}, {QStringLiteral("s1"), 2}})};
        QCOMPARE(*roundTrip(counts).counts, *counts.counts);
    }

    // Uses its own CoreLib, because m_lib is already initialised. The error has to arrive through
    // the returned task, as failureText awaits it; obtaining api() itself must still work.
    void wrappersFailBeforeInit()
    {
        CoreLib uninitialised;
        const QString text = failureText(uninitialised.api().noteCreate(newNote("x")));
        QVERIFY2(text.contains(QStringLiteral("not been initialised")), qPrintable(text));
        QVERIFY(!failureText(uninitialised.api().spaceList()).isEmpty());
    }

    // --- Through the real core ------------------------------------------------------------

    void createThenDetailRoundTripsEveryField()
    {
        openFreshLibrary();
        const QString spaceId = await(api().spaceCreate(QStringLiteral("Work"))).id;
        // The values are picked to expose lossy handling: Chinese text, a nested tag, and meta
        // whose key order and spacing would change if the core parsed and rewrote it.
        const NoteCreateArgs args{.title = QStringLiteral("Plan"),
                                  .content = QStringLiteral("# Plan\n\nShip it 发布"),
                                  .spaceId = spaceId,
                                  .tags = {QStringLiteral("work/q1"), QStringLiteral("项目")},
                                  .meta = QStringLiteral(R"({"b": 1, "a": [true]})"),
                                  .deviceName = QStringLiteral("desk")};
        const NoteCreateOut created = await(api().noteCreate(args));
        QCOMPARE(created.title, QStringLiteral("Plan"));
        QVERIFY(!created.noteId.isEmpty());
        // A list cursor may be a row offset or a note id, as the paging test shows. An id made of
        // digits alone could be taken for an offset, so the conversion to a number must fail.
        bool allDigits = false;
        (void)created.noteId.toLongLong(&allDigits);
        QVERIFY(!allDigits);

        const NoteDetail detail =
            await(api().noteDetailWithDevice(created.noteId, QStringLiteral("desk")));
        QCOMPARE(detail.title, args.title);
        QCOMPARE(detail.content, args.content);
        // Creation stamps both times with the one value it returned, so a new note does not look
        // edited.
        QCOMPARE(detail.createdAt, created.time);
        QCOMPARE(detail.updatedAt, created.time);
        QCOMPARE(detail.deletedAt, std::nullopt);
        QCOMPARE(detail.spaceId, std::optional<QString>(spaceId));
        QCOMPARE(detail.spaceName, std::optional<QString>(QStringLiteral("Work")));
        QCOMPARE(tagsOf(detail.tags), args.tags);
        QCOMPARE(detail.historyId, created.historyId);
        QCOMPARE(detail.meta, args.meta);

        // The list row is built by another call than the detail, so it is checked against both the
        // create answer and the detail.
        const NoteListOut page = list(QStringLiteral("all"));
        QCOMPARE(page.items->size(), 1u);
        const NoteItem& row = page.items->front();
        QCOMPARE(row.id, created.noteId);
        QCOMPARE(row.summary, created.summary);
        QCOMPARE(row.spaceName, detail.spaceName);
        QCOMPARE(tagsOf(row.tags), args.tags);
    }

    void updateDerivesTheTitleAndAStaleParentKeepsBothTexts()
    {
        openFreshLibrary();
        const NoteCreateOut created =
            await(api().noteCreate(newNote(QStringLiteral("# First\nbody"))));
        // The update needs the history id and branch of the version being edited, and this call
        // supplies both.
        const NoteDetail before = await(api().noteDetailWithDevice(created.noteId, "d"));

        NoteUpdateArgs edit{.noteId = created.noteId,
                            .content = QStringLiteral("# Second\nbody"),
                            .spaceId = std::nullopt,
                            .tags = {},
                            .meta = QStringLiteral("{}"),
                            .deviceName = QStringLiteral("d"),
                            .parentHistoryId = before.historyId,
                            .branch = before.branch};
        const NoteUpdateOut updated = await(api().noteUpdate(edit));
        QVERIFY(updated.historyId != before.historyId);
        // No title was sent; "Second" comes from the heading line of the new content.
        QCOMPARE(updated.title, QStringLiteral("Second"));

        // Another device still edits the first version.
        edit.content = QStringLiteral("# Other\ntext");
        // parentHistoryId is deliberately left as it was. It still names the first version, which
        // the update above has replaced, so this save has a stale parent and must be answered with
        // a different branch.
        edit.deviceName = QStringLiteral("laptop");
        const NoteUpdateOut forked = await(api().noteUpdate(edit));
        QVERIFY(forked.branch.has_value());
        QVERIFY(forked.branch != before.branch);
        // The detail is read as device "d" although "laptop" saved last: the newest save is what
        // it shows, with the forked history id and branch.
        const NoteDetail after = await(api().noteDetailWithDevice(created.noteId, "d"));
        QCOMPARE(after.content, edit.content);
        QCOMPARE(after.historyId, forked.historyId);
        QCOMPARE(after.branch, forked.branch);

        // A well-formed id that belongs to no note, so the failure is about the lookup and not the
        // format.
        const QString missing = failureText(api().noteDetailWithDevice(
            QStringLiteral("00000000-0000-4000-8000-000000000000"), QStringLiteral("d")));
        QVERIFY2(missing.contains(QStringLiteral("note not found"), Qt::CaseInsensitive),
                 qPrintable(missing));
        // Meta must be a JSON object; an array is valid JSON but is refused. The list below still
        // has one row, so the refused call left no note behind.
        QVERIFY(!failureText(api().noteCreate(NoteCreateArgs{.content = QStringLiteral("x"),
                                                             .meta = QStringLiteral("[1]")}))
                     .isEmpty());
        QCOMPARE(list(QStringLiteral("all")).items->size(), 1u);
    }

    void pagesByOffsetThenByIdReturnEveryNoteOnce()
    {
        openFreshLibrary();
        // More than 1000, so the loop has to go past the offset cursors and use an id as well.
        constexpr int kNotes = 1'060;
        QSet<QString> created;
        for (int i = 0; i < kNotes; ++i) {
            created.insert(createNote(QStringLiteral("note %1").arg(i)));
        }
        // As the note list pages: offsets up to 1000 rows, then the id of the last row.
        QStringList seen;
        std::optional<QString> cursor;
        for (;;) {
            const NoteListOut page = list(QStringLiteral("all"), std::nullopt, cursor);
            // An empty page ends the loop. A short page does not, so one extra request is made
            // after the last note.
            if (page.items->empty()) {
                break;
            }
            seen << idsOf(page);
            // With pages of 50, the cursors run "50", "100" and so on up to "1000". That last
            // offset brings the total to 1050, and from there the cursor is the id of the last row
            // seen.
            cursor = seen.size() <= 1000 ? QString::number(seen.size()) : seen.last();
        }
        // The size and the set are both needed: the set alone would hide a note returned twice,
        // and the size alone would hide one note repeated in place of a missing one.
        QCOMPARE(seen.size(), kNotes);
        QCOMPARE(QSet<QString>(seen.begin(), seen.end()), created);
    }

    void searchesFindEnglishAndChineseWithMarks()
    {
        openFreshLibrary();
        const QString english = createNote(QStringLiteral("# Garden\nPlant tomatoes in spring"));
        const QString chinese = createNote(QStringLiteral("# 日记\n今天去公园散步，天气很好"));
        (void)createNote(QStringLiteral("# Other\nnothing here"));
        // Searches across all notes, without a tag or cursor, so a hit depends on the query alone.
        const auto search = [this](const QString& query) {
            return await(api().noteSearch(NoteListArgs{.filter = QStringLiteral("all")}, query));
        };
        const NoteListOut tomatoes = search(QStringLiteral("tomatoes"));
        QCOMPARE(idsOf(tomatoes), QStringList{english});
        // The matched word comes back wrapped in <b> inside the summary, so the summary of a
        // search result is markup and not plain text.
        QVERIFY(tomatoes.items->front().summary.contains(QStringLiteral("<b>tomatoes</b>")));
        const NoteListOut park = search(QStringLiteral("公园"));
        QCOMPARE(idsOf(park), QStringList{chinese});
        QVERIFY(park.items->front().summary.contains(QStringLiteral("<b>公园</b>")));
        // Chinese is written without spaces, so a query spanning two words has to match the run
        // 公园散步 inside the longer sentence.
        QCOMPARE(idsOf(search(QStringLiteral("公园散步"))), QStringList{chinese});
        // The answer is the number of notes indexed, 3 here because the note that matches no query
        // counts too. The rebuild is finished once the task completes, so the progress flag must
        // be false right after.
        QCOMPARE(await(api().rebuildSearchIndex()), 3u);
        QVERIFY(!await(api().searchIndexRebuildInProgress()));
    }

    void trashRestoreAndDeleteForGood()
    {
        openFreshLibrary();
        const QString a = createNote(QStringLiteral("a"));
        const QString b = createNote(QStringLiteral("b"));
        // Deleting for good works on notes in the trash. Here "a" is still live, so the call is
        // refused, and the steps below rely on it being intact.
        const QString refused = failureText(api().noteDeletePermanent({a}));
        QVERIFY2(refused.contains(QStringLiteral("trash")), qPrintable(refused));

        await(api().noteDelete({a, b}));
        QVERIFY(list(QStringLiteral("all")).items->empty());
        const NoteListOut trash = await(api().noteListDeleted(std::nullopt));
        QCOMPARE(trash.items->size(), 2u);
        QVERIFY(trash.items->front().deletedAt.has_value());

        // Restores one of the two, which shows that the call acts on the given ids and leaves "b"
        // in the trash for the permanent delete.
        await(api().noteRestoreDelete({a}));
        QCOMPARE(idsOf(list(QStringLiteral("all"))), QStringList{a});
        await(api().noteDeletePermanent({b}));
        QVERIFY(await(api().noteListDeleted(std::nullopt)).items->empty());
        // Once deleted for good, the note is gone from the detail call too, not just from the
        // trash list.
        QVERIFY(!failureText(api().noteDetailWithDevice(b, "d")).isEmpty());

        await(api().noteMaskAsPinned(a, true));
        QVERIFY(list(QStringLiteral("all")).items->front().isPinned());
        // An empty list is accepted as nothing to do; a failure would throw from await and fail
        // the test.
        await(api().noteDelete({}));
    }

    void deletingASpaceKeepsItsNotesInTheInbox()
    {
        openFreshLibrary();
        const QString spaceA = await(api().spaceCreate(QStringLiteral("A"))).id;
        const QString spaceB = await(api().spaceCreate(QStringLiteral("B"))).id;
        const QString spaceC = await(api().spaceCreate(QStringLiteral("C"))).id;
        // The note sits in the space that is renamed and later deleted, so its move to the inbox
        // can be seen at the end.
        const QString note = createNote(QStringLiteral("in b"), {}, spaceB);

        // C to the top, then B between C and A.
        await(api().spaceUpdateOrder(spaceC, std::nullopt, spaceA));
        // B's new neighbours are C above and A below. This relies on the previous move having put
        // C directly above A.
        await(api().spaceUpdateOrder(spaceB, spaceC, spaceA));
        const auto order = [this] {
            QStringList names;
            const SpaceListOut spaces = await(api().spaceList());
            for (const SpaceItem& space : *spaces.items) {
                names << space.name;
            }
            return names;
        };
        QCOMPARE(order(), (QStringList{"C", "B", "A"}));
        // An unknown neighbour must fail without moving anything, hence the same order is checked
        // again.
        QVERIFY(!failureText(api().spaceUpdateOrder(spaceA, QStringLiteral("nope"), std::nullopt))
                     .isEmpty());
        QCOMPARE(order(), (QStringList{"C", "B", "A"}));

        // The spaces around the name are trimmed, and renaming keeps the position in the order.
        await(api().spaceUpdate(spaceB, QStringLiteral(" Bee ")));
        QCOMPARE(order(), (QStringList{"C", "Bee", "A"}));
        // A name of blanks is empty after trimming. The text is compared in full, so it pins the
        // exception type as well as the message.
        QCOMPARE(failureText(api().spaceCreate(QStringLiteral("   "))),
                 QStringLiteral("CoreCallException(Space name cannot be empty)"));

        await(api().spaceDelete(spaceB));
        QCOMPARE(order(), (QStringList{"C", "A"}));
        // An empty filter lists the inbox. The note is there with its space cleared, not in the
        // trash.
        const NoteListOut inbox = list(QString());
        QCOMPARE(idsOf(inbox), QStringList{note});
        QCOMPARE(inbox.items->front().spaceId, std::nullopt);
        // A second delete of the same space fails, unlike a delete of an empty note list.
        QVERIFY(!failureText(api().spaceDelete(spaceB)).isEmpty());
    }

    // Builds four notes: work/a in space S, work in the inbox, work/b with home in the inbox, and
    // work/a in the trash. The counts reported for tags are then checked against the notes that
    // the list returns for the same scope.
    void tagLevelsFlatPagesAndCountsMatchTheListFilter()
    {
        openFreshLibrary();
        const QString space = await(api().spaceCreate(QStringLiteral("S"))).id;
        (void)createNote(QStringLiteral("1"), {QStringLiteral("work/a")}, space);
        (void)createNote(QStringLiteral("2"), {QStringLiteral("work")});
        (void)createNote(QStringLiteral("3"), {QStringLiteral("work/b"), QStringLiteral("home")});
        const QString trashed = createNote(QStringLiteral("4"), {QStringLiteral("work/a")});
        await(api().noteDelete({trashed}));

        struct Scope {
            std::optional<QString> spaceId;
            bool isDeleted;
        };
        // The four scopes are all notes, the inbox, the space S and the trash.
        for (const Scope& scope : {Scope{std::nullopt, false}, Scope{QString(), false},
                                   Scope{space, false}, Scope{QStringLiteral("TRASH"), true}}) {
            const auto top =
                await(api().tagListWithNoteCount(std::nullopt, scope.spaceId, scope.isDeleted));
            for (const TagListItem& tag : *top.items) {
                // A tag's count is the number of notes its filter lists (sub-tags included).
                const std::optional<QString> filter =
                    scope.isDeleted ? QStringLiteral("trash")
                                    : scope.spaceId.value_or(QStringLiteral("all"));
                // A missing count becomes -1, which no list size can equal, so it fails instead of
                // passing as 0.
                QCOMPARE(tag.noteCount.value_or(-1),
                         static_cast<int64_t>(list(filter, tag.fullPath).items->size()));
                // hasChildren has to hold within the scope: a tag whose sub-tags belong to other
                // scopes must not claim any.
                if (tag.hasChildren) {
                    const auto children =
                        await(api().tagListWithNoteCount(tag.id, scope.spaceId, scope.isDeleted));
                    QVERIFY(!children.items->empty());
                }
            }
        }
        const auto allTop = await(api().tagListWithNoteCount(std::nullopt, std::nullopt, false));
        QCOMPARE(allTop.items->size(), 2u);
        QCOMPARE(allTop.items->at(1).fullPath, QStringLiteral("work"));
        // "work" counts notes 1, 2 and 3, through work/a, work and work/b. Note 4 is in the trash
        // and left out. "home" sorts first, so "work" is at index 1.
        QCOMPARE(allTop.items->at(1).noteCount, std::optional<int64_t>(3));

        const TagFlatListOut flat = await(api().tagFlatListWithNoteCount(std::nullopt, false, 1));
        QCOMPARE(flat.page, 1u);
        QVERIFY(!flat.hasMore);
        QStringList paths;
        for (const TagFlatListItem& tag : *flat.items) {
            paths << tag.fullPath;
        }
        // Sorting by full path puts a parent ahead of its sub-tags, which the index checks below
        // depend on: 1 is work and 2 is work/a.
        QCOMPARE(paths, (QStringList{"home", "work", "work/a", "work/b"}));
        QCOMPARE(flat.items->at(2).parentId, flat.items->at(1).id);
        // The name is the last part of the path, "a" out of "work/a".
        QCOMPARE(flat.items->at(2).name, QStringLiteral("a"));
        const TagFlatListOut trashFlat =
            await(api().tagFlatListWithNoteCount(QStringLiteral("trash"), true, 1));
        // Note 4 carries just work/a, so a count of 2 leaves room for its parent work as well.
        QCOMPARE(trashFlat.items->size(), 2u);
        QVERIFY(!failureText(api().tagListWithNoteCount(QStringLiteral("x"), std::nullopt, false))
                     .isEmpty());
    }

    void notesSurviveReopeningTheLibrary()
    {
        openFreshLibrary();
        const QString note = createNote(QStringLiteral("# Kept\nsafe"), {QStringLiteral("k")});
        // m_root is kept while the other library is open, because destroying it would delete the
        // directory that is opened again below.
        const QString root = m_root->path();
        QTemporaryDir other;
        await(api().initLibrary(other.path()));
        // The second library starts empty, which shows that the switch took effect and that the
        // note found later comes from the reopened one.
        QVERIFY(list(QStringLiteral("all")).items->empty());
        await(api().initLibrary(root));
        QCOMPARE(idsOf(list(QStringLiteral("all"))), QStringList{note});
        const NoteCount counts = await(api().noteCount());
        // The untouched inbox note is counted under the empty key, the same text that selects the
        // inbox in list().
        QCOMPARE(counts.counts->front(), (std::pair<QString, int64_t>(QString(), 1)));
    }
};

// Provides a main without a GUI application. The class is defined in a .cpp file, so the moc
// output has to be included after it for the slots to be found.
QTEST_GUILESS_MAIN(NoteOperationsTest)
#include "note_operations_test.moc"
