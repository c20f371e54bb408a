// The library and note operations: open the notes store on the documents root, its search
// index, and the notes themselves. Each handler reads its arguments in wire order, calls the
// store and writes the result; refusals travel as the store's message.

#include "abi/operation_registry.h"
#include "store/library.h"
#include "store/notes_store.h"

#include <filesystem>

using vesko::store::Library;
using vesko::wire::Reader;
using vesko::wire::Writer;
namespace st = vesko::store;

namespace {

// Connects note requests to the open notes store. A library has to be opened before the handlers
// that use Library::store(); only the query about a running index rebuild checks for a closed one.
// Arguments have no names on the wire, just positions, so a value the store doesn't need is still
// read and dropped to keep the next one in place. Listing, searching and listing deleted notes
// share one page writer, and thus one reply layout.
std::string readText(Reader& in)
{
    return in.readUtf8();
}

std::optional<std::string> readOptionalText(Reader& in)
{
    return in.readOption(readText);
}

std::vector<std::string> readTextList(Reader& in)
{
    return in.readList(readText);
}

// An absent value and an empty text are written differently, so the receiver can tell them apart.
void writeOptionalText(Writer& out, const std::optional<std::string>& value)
{
    out.writeOption(value, [](Writer& w, const std::string& text) { w.writeUtf8(text); });
}

// One layout serves list, search and deleted notes, so a field added here changes all three
// replies at once.
void writeNoteItem(Writer& out, const st::NoteItem& item)
{
    out.writeUtf8(item.id);
    out.writeUtf8(item.title);
    out.writeUtf8(item.summary);
    writeOptionalText(out, item.snippet);
    out.writeUtf8(item.createdAt);
    out.writeUtf8(item.updatedAt);
    writeOptionalText(out, item.deletedAt);
    writeOptionalText(out, item.spaceId);
    writeOptionalText(out, item.spaceName);
    // Sent as a 16-bit number, although noteMaskAsPinned receives the same property as a bool.
    out.writeI16(item.pinned);
    out.writeList(item.tags, [](Writer& w, const std::string& tag) { w.writeUtf8(tag); });
}

// The items come first, then an optional count that is written as absent when the store gives
// none.
void writeNoteListOut(Writer& out, const st::NoteListOut& page)
{
    out.writeList(page.items, writeNoteItem);
    out.writeOption(page.extraCount, [](Writer& w, std::uint64_t n) { w.writeU64(n); });
}

// filter, tags, cursor, tag: the leading arguments of noteList and noteSearch.
st::NoteListQuery readListQuery(Reader& in)
{
    st::NoteListQuery query;
    query.filter = readOptionalText(in);
    // Absent tags become an empty list, so the store can't tell the two apart. The filter, cursor
    // and single tag stay optional.
    query.tags = in.readOption(readTextList).value_or(std::vector<std::string>{});
    query.cursor = readOptionalText(in);
    query.tag = readOptionalText(in);
    return query;
}

// The application always sends these options without a value; a value is ignored.
void skipConstantAbsent(Reader& in)
{
    (void)readOptionalText(in);
}

} // namespace

VESKO_CORE_OPERATIONS(notes)
{
    using vesko::wire::Op;

    ops.add(Op::initLibrary, [](Reader& in, Writer&) {
        const std::string root = in.readUtf8();
        Library::open(std::filesystem::path(root));
    });

    ops.add(Op::rebuildSearchIndex,
            [](Reader&, Writer& out) { out.writeU32(Library::store()->rebuildSearchIndex()); });

    // No error decoder on the application side: a closed library is simply not rebuilding.
    ops.add(Op::searchIndexRebuildInProgress, [](Reader&, Writer& out) {
        // The order of the two checks matters: with a closed library the first one ends the
        // expression and the store is never asked.
        out.writeBool(Library::isOpen() && Library::store()->searchIndexRebuildInProgress());
    });

    ops.add(Op::noteList, [](Reader& in, Writer& out) {
        const st::NoteListQuery query = readListQuery(in);
        // Nothing is read after this, but the argument is part of the request's layout. In
        // noteSearch the same position holds the search text.
        skipConstantAbsent(in);
        writeNoteListOut(out, Library::store()->noteList(query));
    });

    ops.add(Op::noteSearch, [](Reader& in, Writer& out) {
        const st::NoteListQuery query = readListQuery(in);
        // A missing search text is passed on as an empty one instead of being refused.
        const std::string text = readOptionalText(in).value_or(std::string());
        writeNoteListOut(out, Library::store()->noteSearch(query, text));
    });

    ops.add(Op::noteListDeleted, [](Reader& in, Writer& out) {
        const auto cursor = readOptionalText(in);
        skipConstantAbsent(in);
        writeNoteListOut(out, Library::store()->noteListDeleted(cursor));
    });

    ops.add(Op::noteCreate, [](Reader& in, Writer& out) {
        st::NoteCreateIn note;
        // The title is used when a note is created; noteUpdate reads one in a similar place and
        // drops it.
        note.title = in.readUtf8();
        note.content = in.readUtf8();
        note.spaceId = readOptionalText(in);
        note.tags = readTextList(in);
        note.meta = in.readUtf8();
        note.deviceName = in.readUtf8();
        const st::NoteCreateOut created = Library::store()->noteCreate(note);
        out.writeUtf8(created.noteId);
        out.writeUtf8(created.historyId);
        out.writeUtf8(created.time);
        // Title and summary are taken from the store's result, not from the request, so the caller
        // should show these.
        out.writeUtf8(created.title);
        out.writeUtf8(created.summary);
    });

    ops.add(Op::noteUpdate, [](Reader& in, Writer& out) {
        st::NoteUpdateIn note;
        note.noteId = in.readUtf8();
        (void)in.readUtf8(); // the title: the store derives it from the content
        // Correct only because the title before it was consumed; without that read the title would
        // be stored as the content.
        note.content = in.readUtf8();
        note.spaceId = readOptionalText(in);
        note.tags = readTextList(in);
        note.meta = in.readUtf8();
        note.deviceName = in.readUtf8();
        // Always present on the wire, unlike the branch after it, which may be absent.
        note.parentHistoryId = in.readUtf8();
        note.branch = readOptionalText(in);
        skipConstantAbsent(in);
        const st::NoteUpdateOut updated = Library::store()->noteUpdate(note);
        out.writeUtf8(updated.historyId);
        out.writeUtf8(updated.updatedAt);
        writeOptionalText(out, updated.branch);
        // The caller learns the title in force from here, since the one it sent had no effect.
        out.writeUtf8(updated.title);
        out.writeUtf8(updated.summary);
    });

    ops.add(Op::noteDetailWithDevice, [](Reader& in, Writer& out) {
        const std::string noteId = in.readUtf8();
        (void)in.readOption([](Reader& r) { return r.readBool(); });
        (void)in.readUtf8(); // the device that opens the note
        // Only the id reaches the store; the optional flag and the device were read just to use up
        // the request.
        const st::NoteDetail detail = Library::store()->noteDetail(noteId);
        out.writeUtf8(detail.title);
        out.writeUtf8(detail.content);
        out.writeUtf8(detail.createdAt);
        out.writeUtf8(detail.updatedAt);
        writeOptionalText(out, detail.deletedAt);
        writeOptionalText(out, detail.spaceId);
        writeOptionalText(out, detail.spaceName);
        out.writeList(detail.tags, [](Writer& w, const std::string& tag) { w.writeUtf8(tag); });
        out.writeUtf8(detail.historyId);
        writeOptionalText(out, detail.branch);
        out.writeUtf8(detail.meta);
    });

    // This and the next two handlers have the same shape: the whole list of ids goes to the store
    // in a single call, and the reply has no fields.
    ops.add(Op::noteDelete,
            [](Reader& in, Writer&) { Library::store()->noteDelete(readTextList(in)); });
    ops.add(Op::noteDeletePermanent,
            [](Reader& in, Writer&) { Library::store()->noteDeletePermanent(readTextList(in)); });
    ops.add(Op::noteRestoreDelete,
            [](Reader& in, Writer&) { Library::store()->noteRestoreDelete(readTextList(in)); });

    ops.add(Op::noteMaskAsPinned, [](Reader& in, Writer&) {
        const std::string noteId = in.readUtf8();
        // The wanted state is sent, not a toggle, so the caller doesn't have to know the current
        // one.
        const bool pinned = in.readBool();
        Library::store()->noteMaskAsPinned(noteId, pinned);
    });

    ops.add(Op::noteCount, [](Reader&, Writer& out) {
        // The counts go out as a map from text to 64-bit number, so a new key needs no change in
        // this handler.
        out.writeTextInt64Map(Library::store()->noteCount().counts);
    });
}
