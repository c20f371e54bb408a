/*
 * Encodes and decodes the note records and encodes the arguments of the note operations. Each
 * record's read and write go through its fields in one shared order, and that order is the format,
 * so a field added, dropped or moved on one side makes the other take later bytes for the wrong
 * field. The argument writers only encode; some also send fixed values that the caller has no say
 * in. The debug operators print a short form of a note.
 */
#include "core_bridge/note_records.h"

#include "core_bridge/record_wire_values.h"

namespace mirt::core_bridge {

using vesko::wire::Reader;
using vesko::wire::Writer;
using namespace record_wire;

NoteItem NoteItem::read(Reader& r)
{
    NoteItem item;
    item.id = r.readText();
    item.title = r.readText();
    item.summary = r.readText();
    // Optional fields keep absent apart from empty; reading this one as plain text would misplace
    // all that follows.
    item.snippet = readOptionalText(r);
    item.createdAt = r.readText();
    item.updatedAt = r.readText();
    item.deletedAt = readOptionalText(r);
    item.spaceId = readOptionalText(r);
    item.spaceName = readOptionalText(r);
    item.pinned = r.readI16();
    item.tags = readTextList(r);
    return item;
}

void NoteItem::write(Writer& w) const
{
    w.writeText(id);
    w.writeText(title);
    w.writeText(summary);
    writeOptionalText(w, snippet);
    w.writeText(createdAt);
    w.writeText(updatedAt);
    writeOptionalText(w, deletedAt);
    writeOptionalText(w, spaceId);
    writeOptionalText(w, spaceName);
    w.writeI16(pinned);
    // The list is held through a shared handle, hence the dereference before writing.
    writeTextList(w, *tags);
}

NoteListOut NoteListOut::read(Reader& r)
{
    NoteListOut page;
    page.items = readRecordList<NoteItem>(r);
    // An absent count is not the same as a count of 0, so it stays an option.
    page.extraCount = r.readOption([](Reader& in) { return in.readU64(); });
    return page;
}

void NoteListOut::write(Writer& w) const
{
    writeRecordList(w, items);
    w.writeOption(extraCount, [](Writer& out, uint64_t n) { out.writeU64(n); });
}

NoteDetail NoteDetail::read(Reader& r)
{
    NoteDetail detail;
    detail.title = r.readText();
    detail.content = r.readText();
    detail.createdAt = r.readText();
    detail.updatedAt = r.readText();
    detail.deletedAt = readOptionalText(r);
    detail.spaceId = readOptionalText(r);
    detail.spaceName = readOptionalText(r);
    detail.tags = readTextList(r);
    // The history id is required, while the branch after it may be absent.
    detail.historyId = r.readText();
    detail.branch = readOptionalText(r);
    detail.meta = r.readText();
    return detail;
}

void NoteDetail::write(Writer& w) const
{
    w.writeText(title);
    w.writeText(content);
    w.writeText(createdAt);
    w.writeText(updatedAt);
    writeOptionalText(w, deletedAt);
    writeOptionalText(w, spaceId);
    writeOptionalText(w, spaceName);
    writeTextList(w, *tags);
    w.writeText(historyId);
    writeOptionalText(w, branch);
    w.writeText(meta);
}

NoteCreateOut NoteCreateOut::read(Reader& r)
{
    NoteCreateOut out;
    out.noteId = r.readText();
    out.historyId = r.readText();
    out.time = r.readText();
    out.title = r.readText();
    out.summary = r.readText();
    return out;
}

void NoteCreateOut::write(Writer& w) const
{
    w.writeText(noteId);
    w.writeText(historyId);
    w.writeText(time);
    w.writeText(title);
    w.writeText(summary);
}

// Unlike NoteCreateOut, this carries no note id, and an optional branch comes before the title, so
// the two layouts are not interchangeable.
NoteUpdateOut NoteUpdateOut::read(Reader& r)
{
    NoteUpdateOut out;
    out.historyId = r.readText();
    out.updatedAt = r.readText();
    out.branch = readOptionalText(r);
    out.title = r.readText();
    out.summary = r.readText();
    return out;
}

void NoteUpdateOut::write(Writer& w) const
{
    w.writeText(historyId);
    w.writeText(updatedAt);
    writeOptionalText(w, branch);
    w.writeText(title);
    w.writeText(summary);
}

NoteCount NoteCount::read(Reader& r)
{
    // The map is the record's only field, so the record's bytes are simply the map's.
    return NoteCount{CoreTextInt64Map(r.readTextInt64Map())};
}

void NoteCount::write(Writer& w) const
{
    w.writeTextInt64Map(*counts);
}

namespace note_arguments {

namespace {

// The four arguments that list and search have in common, in wire order. Each caller appends one
// more option, so a change here alters both operations.
void writeListQuery(Writer& w, const NoteListArgs& args)
{
    writeOptionalText(w, args.filter);
    // No tags given and an empty tag list are encoded differently.
    w.writeOption(args.tags, [](Writer& out, const QStringList& tags) { writeTextList(out, tags); });
    writeOptionalText(w, args.cursor);
    writeOptionalText(w, args.tag);
}

} // namespace

void writeNoteList(Writer& w, const NoteListArgs& args)
{
    writeListQuery(w, args);
    // A fifth option, left absent; in writeNoteSearch this position holds the query.
    w.writeAbsent();
}

void writeNoteSearch(Writer& w, const NoteListArgs& args, const std::optional<QString>& query)
{
    writeListQuery(w, args);
    writeOptionalText(w, query);
}

void writeNoteListDeleted(Writer& w, const std::optional<QString>& cursor)
{
    writeOptionalText(w, cursor);
    // The operation takes a second option after the cursor, and this writer leaves it unset for
    // each call.
    w.writeAbsent();
}

void writeNoteCreate(Writer& w, const NoteCreateArgs& args)
{
    w.writeText(args.title);
    w.writeText(args.content);
    writeOptionalText(w, args.spaceId);
    writeTextList(w, args.tags);
    w.writeText(args.meta);
    w.writeText(args.deviceName);
}

void writeNoteUpdate(Writer& w, const NoteUpdateArgs& args)
{
    w.writeText(args.noteId);
    // A fixed second argument, not taken from args. Without it the content would move into its
    // place and each later argument would shift by one.
    w.writeText(QString());
    w.writeText(args.content);
    writeOptionalText(w, args.spaceId);
    writeTextList(w, args.tags);
    w.writeText(args.meta);
    w.writeText(args.deviceName);
    // From here on the arguments have no counterpart in writeNoteCreate: the parent history id,
    // the optional branch and a closing option that stays absent.
    w.writeText(args.parentHistoryId);
    writeOptionalText(w, args.branch);
    w.writeAbsent();
}

void writeNoteDetailWithDevice(Writer& w, const QString& noteId, const QString& deviceName)
{
    w.writeText(noteId);
    // The flag is an option on the wire, so it is wrapped in one to be written as present and
    // true; a bare writeBool would not encode it as an option.
    w.writeOption(std::optional<bool>(true), [](Writer& out, bool value) { out.writeBool(value); });
    w.writeText(deviceName);
}

void writeNoteIds(Writer& w, const QStringList& noteIds)
{
    writeTextList(w, noteIds);
}

} // namespace note_arguments

QDebug operator<<(QDebug debug, const NoteItem& item)
{
    const QDebugStateSaver saver(debug);
    // A note without a space id prints as "<inbox>". The tags are copied into a QStringList for
    // printing, and the summary and snippet are left out.
    debug.nospace() << "NoteItem(" << item.id << ", " << item.title << ", pinned " << item.pinned
                    << ", space " << item.spaceId.value_or(QStringLiteral("<inbox>")) << ", tags "
                    << QStringList(item.tags->begin(), item.tags->end()) << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const NoteDetail& detail)
{
    const QDebugStateSaver saver(debug);
    // Content and meta are left out of the output. An absent branch prints as an empty string, so
    // the output does not tell it from an empty one.
    debug.nospace() << "NoteDetail(" << detail.title << ", history " << detail.historyId
                    << ", branch " << detail.branch.value_or(QString()) << ", space "
                    << detail.spaceId.value_or(QStringLiteral("<inbox>")) << ", tags "
                    << QStringList(detail.tags->begin(), detail.tags->end()) << ')';
    return debug;
}

} // namespace mirt::core_bridge
