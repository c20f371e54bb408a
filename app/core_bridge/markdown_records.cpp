/*
 * Encodes and decodes the Markdown records, and names node kinds for debug output. The records
 * nest: a cursor context is a list of tags, a tag may hold a meta, and a meta may hold a code
 * block part and a task part. Each read takes its fields in the order in which the matching write
 * puts them, so the two must be changed together.
 */
#include "core_bridge/markdown_records.h"

#include "core_bridge/record_wire_values.h"

#include <array>

namespace mirt::core_bridge {

using vesko::wire::Reader;
using vesko::wire::Writer;

using record_wire::readOptionalText;
using record_wire::writeOptionalText;

QString mdNodeTypeName(MdNodeType type)
{
    // Expands the same list as the enum, so a name's position is its kind's number.
    static constexpr std::array<const char*, kMdNodeTypeCount> kNames = {
#define VESKO_MD_NODE_KIND_NAME(name) #name,
        VESKO_MD_NODE_KINDS(VESKO_MD_NODE_KIND_NAME)
#undef VESKO_MD_NODE_KIND_NAME
    };
    // A negative value turns into a huge size_t, so the single comparison below rejects it as well
    // and gives "?".
    const auto index = static_cast<size_t>(type);
    return index < kNames.size() ? QString::fromLatin1(kNames[index]) : QStringLiteral("?");
}

CodeBlockMeta CodeBlockMeta::read(Reader& r)
{
    return {.lang = readOptionalText(r)};
}

void CodeBlockMeta::write(Writer& w) const
{
    writeOptionalText(w, lang);
}

TaskMeta TaskMeta::read(Reader& r)
{
    return {.checked = r.readBool()};
}

void TaskMeta::write(Writer& w) const
{
    w.writeBool(checked);
}

TagMeta TagMeta::read(Reader& r)
{
    TagMeta meta;
    // Two independent options, code block first; a present code block may still have no language.
    meta.codeBlock = r.readOption([](Reader& in) { return CodeBlockMeta::read(in); });
    meta.task = r.readOption([](Reader& in) { return TaskMeta::read(in); });
    return meta;
}

void TagMeta::write(Writer& w) const
{
    w.writeOption(codeBlock, [](Writer& out, const CodeBlockMeta& value) { value.write(out); });
    w.writeOption(task, [](Writer& out, const TaskMeta& value) { value.write(out); });
}

AstTag AstTag::read(Reader& r)
{
    AstTag tag;
    tag.tag = r.readEnum<MdNodeType>(kMdNodeTypeCount);
    // The optional meta sits between the kind and the range, so start and end have no fixed
    // distance from the tag's first byte.
    tag.meta = r.readOption([](Reader& in) { return TagMeta::read(in); });
    tag.start = r.readI32();
    tag.end = r.readI32();
    return tag;
}

void AstTag::write(Writer& w) const
{
    w.writeEnum(tag);
    w.writeOption(meta, [](Writer& out, const TagMeta& value) { value.write(out); });
    w.writeI32(start);
    w.writeI32(end);
}

CursorContext CursorContext::read(Reader& r)
{
    return {.ancestorTags = CoreList<AstTag>(r.readList([](Reader& in) { return AstTag::read(in); }))};
}

void CursorContext::write(Writer& w) const
{
    w.writeList(*ancestorTags, [](Writer& out, const AstTag& tag) { tag.write(out); });
}

MarkdownPreviewFragmentResult MarkdownPreviewFragmentResult::read(Reader& r)
{
    MarkdownPreviewFragmentResult result;
    result.ok = r.readBool();
    result.extraNumber = r.readU64();
    result.html = r.readText();
    result.error = readOptionalText(r);
    return result;
}

void MarkdownPreviewFragmentResult::write(Writer& w) const
{
    w.writeBool(ok);
    w.writeU64(extraNumber);
    w.writeText(html);
    writeOptionalText(w, error);
}

QDebug operator<<(QDebug debug, const AstTag& tag)
{
    // Restores the caller's spacing when the function returns; nospace() would otherwise stay in
    // force. A text node over units 3 to 8 prints as "text"[3,9), with the quotes QDebug puts
    // around a QString.
    const QDebugStateSaver saver(debug);
    debug.nospace() << mdNodeTypeName(tag.tag) << '[' << tag.start << ',' << tag.end << ')';
    if (tag.meta && tag.meta->codeBlock) {
        debug << " lang=" << tag.meta->codeBlock->lang.value_or(QStringLiteral("<none>"));
    }
    if (tag.meta && tag.meta->task) {
        debug << (tag.meta->task->checked ? " checked" : " unchecked");
    }
    return debug;
}

} // namespace mirt::core_bridge
