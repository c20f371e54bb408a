// The space and tag operations over the notes store.

#include "abi/operation_registry.h"
#include "store/library.h"
#include "store/notes_store.h"

using vesko::store::Library;
using vesko::wire::Reader;
using vesko::wire::Writer;
namespace st = vesko::store;

namespace {

std::optional<std::string> readOptionalText(Reader& in)
{
    return in.readOption([](Reader& r) { return r.readUtf8(); });
}

void writeOptionalCount(Writer& out, const std::optional<std::int64_t>& count)
{
    out.writeOption(count, [](Writer& w, std::int64_t n) { w.writeI64(n); });
}

} // namespace

VESKO_CORE_OPERATIONS(spacesAndTags)
{
    using vesko::wire::Op;

    ops.add(Op::spaceList, [](Reader&, Writer& out) {
        out.writeList(Library::store()->spaceList(), [](Writer& w, const st::SpaceItem& space) {
            w.writeUtf8(space.id);
            w.writeUtf8(space.name);
        });
    });

    ops.add(Op::spaceCreate, [](Reader& in, Writer& out) {
        const std::string name = in.readUtf8();
        out.writeUtf8(Library::store()->spaceCreate(name));
    });

    ops.add(Op::spaceUpdate, [](Reader& in, Writer&) {
        const std::string id = in.readUtf8();
        const std::string name = in.readUtf8();
        Library::store()->spaceUpdate(id, name);
    });

    ops.add(Op::spaceDelete,
            [](Reader& in, Writer&) { Library::store()->spaceDelete(in.readUtf8()); });

    ops.add(Op::spaceUpdateOrder, [](Reader& in, Writer&) {
        const std::string movedId = in.readUtf8();
        const auto prevId = readOptionalText(in);
        const auto nextId = readOptionalText(in);
        Library::store()->spaceUpdateOrder(movedId, prevId, nextId);
    });

    ops.add(Op::tagListWithNoteCount, [](Reader& in, Writer& out) {
        const auto parentId = readOptionalText(in);
        const auto spaceId = readOptionalText(in);
        const bool isDeleted = in.readBool();
        out.writeList(Library::store()->tagListWithNoteCount(parentId, spaceId, isDeleted),
                      [](Writer& w, const st::TagListItem& tag) {
                          w.writeUtf8(tag.id);
                          w.writeUtf8(tag.fullPath);
                          w.writeBool(tag.hasChildren);
                          writeOptionalCount(w, tag.noteCount);
                      });
    });

    ops.add(Op::tagFlatListWithNoteCount, [](Reader& in, Writer& out) {
        const auto spaceId = readOptionalText(in);
        const bool isDeleted = in.readBool();
        const std::uint32_t page = in.readU32();
        const st::TagFlatListOut tags =
            Library::store()->tagFlatListWithNoteCount(spaceId, isDeleted, page);
        out.writeList(tags.items, [](Writer& w, const st::TagFlatListItem& tag) {
            w.writeUtf8(tag.id);
            w.writeUtf8(tag.parentId);
            w.writeUtf8(tag.name);
            w.writeUtf8(tag.fullPath);
            w.writeBool(tag.extraFlag);
            writeOptionalCount(w, tag.noteCount);
        });
        out.writeU32(tags.extraNumber1);
        out.writeU32(tags.page);
        out.writeU32(tags.extraNumber2);
        out.writeBool(tags.hasMore);
    });
}
