// The note, space and tag operations through their registered handlers: arguments as the
// application writes them, results read back in wire order.

#include "abi/operation_registry.h"
#include "store/library.h"
#include "store_fixture.h"

#include <QByteArray>
#include <gmock/gmock.h>

namespace vesko::store::test {
namespace {

using core::CallHandler;
using core::OperationRegistry;
using ::testing::HasSubstr;
using wire::Op;
using wire::Reader;
using wire::Writer;

// Runs one operation the way the dispatcher does and answers the result bytes.
QByteArray call(Op op, const Writer& args)
{
    // Handlers are looked up by number, as nothing here calls the store directly. A missing entry
    // is recorded as a failure and gives empty bytes instead of a crash.
    const auto* registered = OperationRegistry::instance().find(static_cast<int32_t>(op));
    if (registered == nullptr) {
        ADD_FAILURE() << "operation not registered: " << static_cast<int>(op);
        return {};
    }
    Reader in(args.bytes());
    Writer out;
    std::get<CallHandler>(registered->handler)(in, out);
    // The handler must have used up all argument bytes. This catches one that reads fewer fields
    // than the application writes.
    in.expectEnd();
    return out.toByteArray();
}

QByteArray call(Op op)
{
    return call(op, Writer());
}

// Turns the refusal into text for the matchers. When nothing is thrown it answers "no error", so a
// failed match shows plainly that the call was accepted.
std::string failure(Op op, const Writer& args)
{
    try {
        (void)call(op, args);
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

std::optional<std::string> readOptionalText(Reader& in)
{
    return in.readOption([](Reader& r) { return r.readUtf8(); });
}

NoteItem readNoteItem(Reader& in)
{
    // The format has no field names, so the reads must stay in exactly this order, with the pinned
    // state as a 16-bit number.
    NoteItem item;
    item.id = in.readUtf8();
    item.title = in.readUtf8();
    item.summary = in.readUtf8();
    item.snippet = readOptionalText(in);
    item.createdAt = in.readUtf8();
    item.updatedAt = in.readUtf8();
    item.deletedAt = readOptionalText(in);
    item.spaceId = readOptionalText(in);
    item.spaceName = readOptionalText(in);
    item.pinned = in.readI16();
    item.tags = in.readList([](Reader& r) { return r.readUtf8(); });
    return item;
}

std::vector<NoteItem> readNoteList(const QByteArray& bytes)
{
    Reader in{QByteArrayView(bytes)};
    // An optional 64-bit value follows the items. It is read just to get past it, so that
    // expectEnd() can prove nothing else was sent.
    auto items = in.readList(readNoteItem);
    (void)in.readOption([](Reader& r) { return r.readU64(); });
    in.expectEnd();
    return items;
}

class StoreOperations : public ::testing::Test {
protected:
    // Opens the library through its own operation, so each test also goes through the start-up
    // path the application uses.
    void SetUp() override
    {
        Writer args;
        args.writeUtf8(m_root.path().string());
        (void)call(Op::initLibrary, args);
    }
    // The library is shared by the whole process and would otherwise stay open on this root for
    // the next test. TearDown runs before m_root is destroyed, so the file is closed before its
    // folder is removed.
    void TearDown() override { Library::close(); }

    // noteCreate in the application's wire order; answers the new note's id and history id.
    std::pair<std::string, std::string> create(const std::string& content,
                                               const std::vector<std::string>& tags = {})
    {
        Writer args;
        // The empty text is the title, which makes the store derive one from the content. After
        // the content come an absent space, the tags, the meta text and the device name.
        args.writeUtf8("");
        args.writeUtf8(content);
        args.writeAbsent();
        args.writeList(tags, [](Writer& w, const std::string& t) { w.writeUtf8(t); });
        args.writeUtf8("{}");
        args.writeUtf8("laptop");
        // Kept in a named variable because QByteArrayView does not own the bytes it points to.
        const QByteArray bytes = call(Op::noteCreate, args);
        Reader out{QByteArrayView(bytes)};
        std::string id = out.readUtf8();
        std::string history = out.readUtf8();
        return {id, history};
    }

    TempRoot m_root;
};

TEST_F(StoreOperations, FirstPageOfAllNotesFromTheApplicationsBytes)
{
    const auto [id, history] = create("# Hello\nworld", {"a/b"});
    // A present "all", absent tags, cursor and tag, and the constant-absent byte.
    const QByteArray args = QByteArray::fromHex("0103000000616c6c00000000");
    // The bytes read as 01 for present, 03000000 for a length of 3 with the low byte first, 616c6c
    // for "all", then four zero bytes. They are copied raw since they already hold their own
    // length.
    Writer copy;
    copy.writeRaw(args.constData(), static_cast<size_t>(args.size()));
    const auto items = readNoteList(call(Op::noteList, copy));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, id);
    // The title is the first line without its heading mark, and the summary is taken from the text
    // after it.
    EXPECT_EQ(items[0].title, "Hello");
    EXPECT_EQ(items[0].summary, "world");
    EXPECT_EQ(items[0].tags, std::vector<std::string>{"a/b"});
    EXPECT_FALSE(items[0].snippet);
}

TEST_F(StoreOperations, UpdateWithEmptyTitleAnswersTheDerivedTitle)
{
    const auto [id, history] = create("first");
    Writer args;
    args.writeUtf8(id);
    args.writeUtf8("");
    args.writeUtf8("# Derived\nbody");
    args.writeAbsent();
    args.writeListCount(0);
    args.writeUtf8("{\"k\":1}");
    args.writeUtf8("laptop");
    // The parent is the history id from the creation, so this counts as a change to the latest
    // state of the note.
    args.writeUtf8(history);
    args.writeOption(std::optional<std::string>("main"),
                     [](Writer& w, const std::string& t) { w.writeUtf8(t); });
    args.writeAbsent();
    const QByteArray bytes = call(Op::noteUpdate, args);
    Reader out{QByteArrayView(bytes)};
    const std::string newHistory = out.readUtf8();
    (void)out.readUtf8();
    // Two texts come before this: the new history id, kept for the last check, and one that is
    // skipped. The branch, the derived title and the summary follow.
    EXPECT_EQ(readOptionalText(out), "main");
    EXPECT_EQ(out.readUtf8(), "Derived");
    EXPECT_EQ(out.readUtf8(), "body");
    out.expectEnd();
    EXPECT_NE(newHistory, history);
}

TEST_F(StoreOperations, DetailWithDeviceReadsTheConstantTrueAndAnswersElevenFields)
{
    const auto [id, history] = create("text", {"t"});
    Writer args;
    args.writeUtf8(id);
    args.writeBool(true);
    args.writeBool(true);
    args.writeUtf8("laptop");
    const QByteArray bytes = call(Op::noteDetailWithDevice, args);
    Reader out{QByteArrayView(bytes)};
    // A single plain line serves as both title and content, so the same text is expected twice.
    EXPECT_EQ(out.readUtf8(), "text");
    EXPECT_EQ(out.readUtf8(), "text");
    (void)out.readUtf8();
    (void)out.readUtf8();
    // Three optional fields are absent for a live note that is in no space.
    EXPECT_FALSE(readOptionalText(out));
    EXPECT_FALSE(readOptionalText(out));
    EXPECT_FALSE(readOptionalText(out));
    EXPECT_EQ(out.readList([](Reader& r) { return r.readUtf8(); }), std::vector<std::string>{"t"});
    EXPECT_EQ(out.readUtf8(), history);
    EXPECT_TRUE(readOptionalText(out));
    EXPECT_EQ(out.readUtf8(), "{}");
    out.expectEnd();

    Writer missing;
    // The same arguments with a well-formed id that no note has, so the refusal is about the note
    // and not about the form of the request.
    missing.writeUtf8("00000000-0000-4000-8000-000000000000");
    missing.writeBool(true);
    missing.writeBool(true);
    missing.writeUtf8("laptop");
    EXPECT_THAT(failure(Op::noteDetailWithDevice, missing), HasSubstr("note not found"));
}

TEST_F(StoreOperations, PinOfAnUnknownNoteIsRefused)
{
    Writer args;
    // Reads as length 3, the text "abc" and a single 01 byte. No note has that id.
    const QByteArray bytes = QByteArray::fromHex("0300000061626301");
    args.writeRaw(bytes.constData(), static_cast<size_t>(bytes.size()));
    EXPECT_THAT(failure(Op::noteMaskAsPinned, args), HasSubstr("note not found"));
}

TEST_F(StoreOperations, CountsSpacesAndTagLevels)
{
    Writer name;
    // The spaces around the name are trimmed; the list below must answer "Work".
    name.writeUtf8(" Work ");
    const QByteArray created = call(Op::spaceCreate, name);
    Reader createdIn{QByteArrayView(created)};
    const std::string spaceId = createdIn.readUtf8();
    create("x", {"a/b"});

    const QByteArray spaces = call(Op::spaceList);
    Reader spacesIn{QByteArrayView(spaces)};
    EXPECT_EQ(spacesIn.readListCount(), 1u);
    EXPECT_EQ(spacesIn.readUtf8(), spaceId);
    EXPECT_EQ(spacesIn.readUtf8(), "Work");

    const QByteArray counts = call(Op::noteCount);
    Reader countsIn{QByteArrayView(counts)};
    const auto map = countsIn.readUtf8Int64Map();
    ASSERT_EQ(map.size(), 2u);
    // Notes without a space are counted under the empty key, which comes first. The new space is
    // listed too, although its count is 0.
    EXPECT_EQ(map[0], (std::pair<std::string, int64_t>{"", 1}));
    EXPECT_EQ(map[1], (std::pair<std::string, int64_t>{spaceId, 0}));

    // Top level of all notes: no parent, no space id, not deleted.
    Writer top;
    const QByteArray topBytes = QByteArray::fromHex("000000");
    top.writeRaw(topBytes.constData(), 3);
    const QByteArray level = call(Op::tagListWithNoteCount, top);
    Reader levelIn{QByteArrayView(level)};
    ASSERT_EQ(levelIn.readListCount(), 1u);
    (void)levelIn.readUtf8();
    // The note carries only "a/b", yet the top level shows its parent "a", marked as having
    // children and counting the one note below it.
    EXPECT_EQ(levelIn.readUtf8(), "a");
    EXPECT_TRUE(levelIn.readBool());
    EXPECT_EQ(levelIn.readOption([](Reader& r) { return r.readI64(); }), 1);
    levelIn.expectEnd();

    Writer flat;
    flat.writeAbsent();
    flat.writeBool(false);
    // Pages are numbered from 1.
    flat.writeU32(1);
    const QByteArray flatBytes = call(Op::tagFlatListWithNoteCount, flat);
    Reader flatIn{QByteArrayView(flatBytes)};
    // The single tag "a/b" gives two rows, "a" and "a/b". Both are read field by field, because
    // the closing values can be reached in no other way.
    EXPECT_EQ(flatIn.readListCount(), 2u);
    for (int i = 0; i < 2; ++i) {
        (void)flatIn.readUtf8();
        (void)flatIn.readUtf8();
        (void)flatIn.readUtf8();
        (void)flatIn.readUtf8();
        (void)flatIn.readBool();
        (void)flatIn.readOption([](Reader& r) { return r.readI64(); });
    }
    (void)flatIn.readU32();
    EXPECT_EQ(flatIn.readU32(), 1u);
    (void)flatIn.readU32();
    EXPECT_FALSE(flatIn.readBool());
    flatIn.expectEnd();

    Writer empty;
    // A name of nothing but blanks is empty once trimmed, and is refused as such.
    empty.writeUtf8("   ");
    EXPECT_THAT(failure(Op::spaceCreate, empty), HasSubstr("cannot be empty"));
}

TEST_F(StoreOperations, EmptyDeleteListAndRebuild)
{
    create("a");
    Writer none;
    none.writeListCount(0);
    // Deleting nothing is accepted and answers no bytes at all.
    EXPECT_TRUE(call(Op::noteDelete, none).isEmpty());
    const QByteArray rebuilt = call(Op::rebuildSearchIndex);
    Reader in{QByteArrayView(rebuilt)};
    // The rebuild answers the number of notes it indexed, here the one created above; afterwards
    // the progress query must answer false, a single 00 byte.
    EXPECT_EQ(in.readU32(), 1u);
    const QByteArray busy = call(Op::searchIndexRebuildInProgress);
    EXPECT_EQ(busy, QByteArray::fromHex("00"));
}

TEST(StoreOperationsClosed, OperationsBeforeInitLibraryAreRefused)
{
    // Makes the test independent of whatever ran earlier in the same process.
    Library::close();
    EXPECT_THAT(failure(Op::noteCount, Writer()), HasSubstr("not open"));
    // Unlike the count, this query is not refused while the library is closed; it answers false.
    EXPECT_EQ(call(Op::searchIndexRebuildInProgress), QByteArray::fromHex("00"));
    Writer relative;
    relative.writeUtf8("relative/path");
    EXPECT_THAT(failure(Op::initLibrary, relative), HasSubstr("absolute"));
}

} // namespace
} // namespace vesko::store::test
