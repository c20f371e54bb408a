/*
 * Codes the space and tag answers, and the arguments of the operations that take several. Tags
 * come in two forms: a tree level, where an item's id goes out again as the parentId of
 * writeTagListWithNoteCount, and a flat catalogue in pages, where page and hasMore of one answer
 * decide the next writeTagFlatListWithNoteCount. The order of the statements is the format, so
 * each read and write pair has to change together.
 */
#include "core_bridge/space_tag_records.h"

#include "core_bridge/record_wire_values.h"

namespace mirt::core_bridge {

using vesko::wire::Reader;
using vesko::wire::Writer;
using namespace record_wire;

SpaceItem SpaceItem::read(Reader& r)
{
    SpaceItem space;
    space.id = r.readText();
    space.name = r.readText();
    return space;
}

void SpaceItem::write(Writer& w) const
{
    w.writeText(id);
    w.writeText(name);
}

SpaceListOut SpaceListOut::read(Reader& r)
{
    return SpaceListOut{readRecordList<SpaceItem>(r)};
}

void SpaceListOut::write(Writer& w) const
{
    writeRecordList(w, items);
}

SpaceCreateOut SpaceCreateOut::read(Reader& r)
{
    // The answer is a bare text with nothing around it.
    return SpaceCreateOut{r.readText()};
}

void SpaceCreateOut::write(Writer& w) const
{
    w.writeText(id);
}

TagListItem TagListItem::read(Reader& r)
{
    TagListItem tag;
    tag.id = r.readText();
    tag.fullPath = r.readText();
    tag.hasChildren = r.readBool();
    // An absent count stays nullopt and is not turned into 0, which would say that no note has the
    // tag.
    tag.noteCount = readOptionalI64(r);
    return tag;
}

void TagListItem::write(Writer& w) const
{
    w.writeText(id);
    w.writeText(fullPath);
    w.writeBool(hasChildren);
    writeOptionalI64(w, noteCount);
}

TagListWithNoteCountOut TagListWithNoteCountOut::read(Reader& r)
{
    return TagListWithNoteCountOut{readRecordList<TagListItem>(r)};
}

void TagListWithNoteCountOut::write(Writer& w) const
{
    writeRecordList(w, items);
}

// Here parentId and name stand between id and fullPath, so a flat item and a TagListItem cannot be
// read in each other's place.
TagFlatListItem TagFlatListItem::read(Reader& r)
{
    TagFlatListItem tag;
    tag.id = r.readText();
    tag.parentId = r.readText();
    tag.name = r.readText();
    tag.fullPath = r.readText();
    tag.extraFlag = r.readBool();
    tag.noteCount = readOptionalI64(r);
    return tag;
}

void TagFlatListItem::write(Writer& w) const
{
    w.writeText(id);
    w.writeText(parentId);
    w.writeText(name);
    w.writeText(fullPath);
    w.writeBool(extraFlag);
    writeOptionalI64(w, noteCount);
}

TagFlatListOut TagFlatListOut::read(Reader& r)
{
    TagFlatListOut page;
    page.items = readRecordList<TagFlatListItem>(r);
    // page is the middle one of three 32-bit numbers, and an exchange would decode without an
    // error. With page 1 and hasMore true, the next request asks for page 2; a wrong number here
    // would fetch the wrong page.
    page.extraNumber1 = r.readU32();
    page.page = r.readU32();
    page.extraNumber2 = r.readU32();
    page.hasMore = r.readBool();
    return page;
}

void TagFlatListOut::write(Writer& w) const
{
    writeRecordList(w, items);
    w.writeU32(extraNumber1);
    w.writeU32(page);
    w.writeU32(extraNumber2);
    w.writeBool(hasMore);
}

namespace space_tag_arguments {

// An absent prevId still takes its place on the wire, so nextId is not read in its stead.
void writeSpaceUpdateOrder(Writer& w, const QString& movedId, const std::optional<QString>& prevId,
                           const std::optional<QString>& nextId)
{
    w.writeText(movedId);
    writeOptionalText(w, prevId);
    writeOptionalText(w, nextId);
}

// parentId and spaceId have the same type and the same wire shape, so neither the compiler nor the
// decoding would notice if they were exchanged.
void writeTagListWithNoteCount(Writer& w, const std::optional<QString>& parentId,
                               const std::optional<QString>& spaceId, bool isDeleted)
{
    writeOptionalText(w, parentId);
    writeOptionalText(w, spaceId);
    w.writeBool(isDeleted);
}

// Unlike the tree request, this one names no parent and ends with the page, in the same 32 bits
// that TagFlatListOut uses for it.
void writeTagFlatListWithNoteCount(Writer& w, const std::optional<QString>& spaceId,
                                   bool isDeleted, uint32_t page)
{
    writeOptionalText(w, spaceId);
    w.writeBool(isDeleted);
    w.writeU32(page);
}

} // namespace space_tag_arguments

QDebug operator<<(QDebug debug, const SpaceItem& space)
{
    const QDebugStateSaver saver(debug);
    debug.nospace() << "SpaceItem(" << space.id << ", " << space.name << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const TagListItem& tag)
{
    const QDebugStateSaver saver(debug);
    // A count of -1 in the log means that the core gave none; a real count of 0 prints as 0.
    debug.nospace() << "TagListItem(" << tag.id << ", " << tag.fullPath << ", children "
                    << tag.hasChildren << ", count " << tag.noteCount.value_or(-1) << ')';
    return debug;
}

QDebug operator<<(QDebug debug, const TagFlatListItem& tag)
{
    const QDebugStateSaver saver(debug);
    // Prints parentId as well, since a flat list does not show by position where a tag belongs;
    // extraFlag and the short name are left out.
    debug.nospace() << "TagFlatListItem(" << tag.id << ", parent " << tag.parentId << ", "
                    << tag.fullPath << ", count " << tag.noteCount.value_or(-1) << ')';
    return debug;
}

} // namespace mirt::core_bridge
