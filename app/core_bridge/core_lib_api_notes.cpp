// CoreLibApiImpl: the note, space and tag operations. Each writes its arguments in wire order
// (note_records.h, space_tag_records.h) and decodes the reply through CoreLibWire.

#include "core_bridge/core_lib_api_impl.h"

namespace mirt::core_bridge {

namespace {

using vesko::wire::Op;
using vesko::wire::Reader;
using vesko::wire::Writer;

// Decoder for the Task<void> operations: it takes no value from the reply.
const auto notesReadUnit = [](Reader&) {};

// Makes the decoder for a record type. Record cannot be deduced, so callers name it, as in
// readRecord<NoteCount>(). A new record type needs a static read that accepts a Reader.
template <class Record> auto readRecord()
{
    return [](Reader& r) { return Record::read(r); };
}

} // namespace

QCoro::Task<NoteListOut> CoreLibApiImpl::noteList(NoteListArgs args)
{
    // The encoder holds its own copy of args, since noteList returns the Task without awaiting it
    // and its parameter does not live on. The other methods here copy their arguments for the same
    // reason.
    return m_wire.callAsync(
        Op::noteList, [args](Writer& w) { note_arguments::writeNoteList(w, args); },
        readRecord<NoteListOut>());
}

QCoro::Task<NoteListOut> CoreLibApiImpl::noteSearch(NoteListArgs args, std::optional<QString> query)
{
    // An absent query is passed to writeNoteSearch as it is; there is no switch to Op::noteList in
    // that case.
    return m_wire.callAsync(
        Op::noteSearch,
        [args, query](Writer& w) { note_arguments::writeNoteSearch(w, args, query); },
        readRecord<NoteListOut>());
}

QCoro::Task<NoteListOut> CoreLibApiImpl::noteListDeleted(std::optional<QString> cursor)
{
    // Decodes the same record as noteList and noteSearch, so a change to NoteListOut::read affects
    // all three.
    return m_wire.callAsync(
        Op::noteListDeleted,
        [cursor](Writer& w) { note_arguments::writeNoteListDeleted(w, cursor); },
        readRecord<NoteListOut>());
}

QCoro::Task<NoteCreateOut> CoreLibApiImpl::noteCreate(NoteCreateArgs args)
{
    return m_wire.callAsync(
        Op::noteCreate, [args](Writer& w) { note_arguments::writeNoteCreate(w, args); },
        readRecord<NoteCreateOut>());
}

QCoro::Task<NoteUpdateOut> CoreLibApiImpl::noteUpdate(NoteUpdateArgs args)
{
    return m_wire.callAsync(
        Op::noteUpdate, [args](Writer& w) { note_arguments::writeNoteUpdate(w, args); },
        readRecord<NoteUpdateOut>());
}

QCoro::Task<NoteDetail> CoreLibApiImpl::noteDetailWithDevice(QString noteId, QString deviceName)
{
    // Both arguments are QStrings, so the compiler would not notice them swapped; noteId has to
    // come first.
    return m_wire.callAsync(
        Op::noteDetailWithDevice,
        [noteId, deviceName](Writer& w) {
            note_arguments::writeNoteDetailWithDevice(w, noteId, deviceName);
        },
        readRecord<NoteDetail>());
}

QCoro::Task<void> CoreLibApiImpl::noteDelete(QStringList noteIds)
{
    // noteDelete, noteDeletePermanent and noteRestoreDelete write the same id list through
    // writeNoteIds. The Op alone tells them apart, so a wrong one would compile and do something
    // else to the notes. An empty list is not filtered out: the call is still sent.
    return m_wire.callAsync(
        Op::noteDelete, [noteIds](Writer& w) { note_arguments::writeNoteIds(w, noteIds); },
        notesReadUnit);
}

QCoro::Task<void> CoreLibApiImpl::noteDeletePermanent(QStringList noteIds)
{
    return m_wire.callAsync(
        Op::noteDeletePermanent,
        [noteIds](Writer& w) { note_arguments::writeNoteIds(w, noteIds); }, notesReadUnit);
}

QCoro::Task<void> CoreLibApiImpl::noteRestoreDelete(QStringList noteIds)
{
    return m_wire.callAsync(
        Op::noteRestoreDelete,
        [noteIds](Writer& w) { note_arguments::writeNoteIds(w, noteIds); }, notesReadUnit);
}

QCoro::Task<void> CoreLibApiImpl::noteMaskAsPinned(QString noteId, bool pinned)
{
    // One operation carries both cases: the flag goes out as given, true or false, after the id.
    return m_wire.callAsync(
        Op::noteMaskAsPinned,
        [noteId, pinned](Writer& w) {
            w.writeText(noteId);
            w.writeBool(pinned);
        },
        notesReadUnit);
}

QCoro::Task<NoteCount> CoreLibApiImpl::noteCount()
{
    // There is nothing to encode, so {} is passed in place of an encoder.
    return m_wire.callAsync(Op::noteCount, {}, readRecord<NoteCount>());
}

QCoro::Task<SpaceListOut> CoreLibApiImpl::spaceList()
{
    return m_wire.callAsync(Op::spaceList, {}, readRecord<SpaceListOut>());
}

QCoro::Task<SpaceCreateOut> CoreLibApiImpl::spaceCreate(QString name)
{
    // The name is written just as the caller gave it, with no trimming on this side. The reply is
    // a whole SpaceCreateOut record and not a bare id.
    return m_wire.callAsync(
        Op::spaceCreate, [name](Writer& w) { w.writeText(name); }, readRecord<SpaceCreateOut>());
}

QCoro::Task<void> CoreLibApiImpl::spaceUpdate(QString id, QString name)
{
    // The id goes before the new name. Both are text, so the order of the two writes is the only
    // thing that keeps them apart.
    return m_wire.callAsync(
        Op::spaceUpdate,
        [id, name](Writer& w) {
            w.writeText(id);
            w.writeText(name);
        },
        notesReadUnit);
}

QCoro::Task<void> CoreLibApiImpl::spaceDelete(QString id)
{
    return m_wire.callAsync(
        Op::spaceDelete, [id](Writer& w) { w.writeText(id); }, notesReadUnit);
}

QCoro::Task<void> CoreLibApiImpl::spaceUpdateOrder(QString movedId, std::optional<QString> prevId,
                                                   std::optional<QString> nextId)
{
    // prevId and nextId have the same type, so exchanging them would compile. Either may be absent
    // and still goes to the writer, which is given three arguments in every case.
    return m_wire.callAsync(
        Op::spaceUpdateOrder,
        [movedId, prevId, nextId](Writer& w) {
            space_tag_arguments::writeSpaceUpdateOrder(w, movedId, prevId, nextId);
        },
        notesReadUnit);
}

QCoro::Task<TagListWithNoteCountOut>
CoreLibApiImpl::tagListWithNoteCount(std::optional<QString> parentId,
                                     std::optional<QString> spaceId, bool isDeleted)
{
    // parentId and spaceId are both optional texts and stand side by side; keep this order in the
    // writer call, as a swap would go unnoticed by the compiler.
    return m_wire.callAsync(
        Op::tagListWithNoteCount,
        [parentId, spaceId, isDeleted](Writer& w) {
            space_tag_arguments::writeTagListWithNoteCount(w, parentId, spaceId, isDeleted);
        },
        readRecord<TagListWithNoteCountOut>());
}

QCoro::Task<TagFlatListOut> CoreLibApiImpl::tagFlatListWithNoteCount(std::optional<QString> spaceId,
                                                                     bool isDeleted, uint32_t page)
{
    // Fetches the one page asked for. The page number is passed on unchanged and there is no loop
    // here, so a caller who wants more tags calls again with another page.
    return m_wire.callAsync(
        Op::tagFlatListWithNoteCount,
        [spaceId, isDeleted, page](Writer& w) {
            space_tag_arguments::writeTagFlatListWithNoteCount(w, spaceId, isDeleted, page);
        },
        readRecord<TagFlatListOut>());
}

} // namespace mirt::core_bridge
