// The Markdown operations of CoreLibApiImpl.

#include "core_bridge/core_lib_api_impl.h"

#include <algorithm>

namespace mirt::core_bridge {

namespace {

using vesko::wire::Op;
using vesko::wire::Reader;
using vesko::wire::Writer;

// The three arguments of the analysis-bound operations: a hash (or length) and two offsets.
CoreLibWire::Encode hashAndRange(uint64_t value, uint32_t start, uint32_t end)
{
    // The three numbers are copied into the lambda, because it is called after hashAndRange has
    // returned and references to the parameters would dangle.
    return [value, start, end](Writer& w) {
        // The order u64, u32, u32 serves three operations at once, so a change here alters the
        // message of each of them.
        w.writeU64(value);
        w.writeU32(start);
        w.writeU32(end);
    };
}

} // namespace

QCoro::Task<QString> CoreLibApiImpl::markdownToHtml(QString markdown)
{
    // The one operation in this group that runs as a Task; the others use callSync and hold up the
    // caller until the reply is decoded.
    return m_wire.callAsync(
        Op::markdownToHtml, [markdown](Writer& w) { w.writeText(markdown); },
        [](Reader& r) { return r.readText(); });
}

MarkdownPreviewFragmentResult CoreLibApiImpl::tryBuildMarkdownPreviewFragment()
{
    return m_wire.callSync(Op::tryBuildMarkdownPreviewFragment, {},
                           [](Reader& r) { return MarkdownPreviewFragmentResult::read(r); });
}

int64_t CoreLibApiImpl::getSharedBufferPtr()
{
    return m_wire.callSync(Op::getSharedBufferPtr, {}, [](Reader& r) { return r.readI64(); });
}

int32_t CoreLibApiImpl::parseMarkdownHighlightBySharedBuffer(uint64_t byteLength,
                                                             uint32_t selectionStart,
                                                             uint32_t selectionEnd)
{
    // The byte length takes the u64 place that the other two users of hashAndRange fill with a
    // content hash.
    return m_wire.callSync(Op::parseMarkdownHighlightBySharedBuffer,
                           hashAndRange(byteLength, selectionStart, selectionEnd),
                           [](Reader& r) { return r.readI32(); });
}

CursorContext CoreLibApiImpl::getCursorContext(uint64_t contentHash, uint32_t start, uint32_t end)
{
    return m_wire.callSync(Op::getCursorContext, hashAndRange(contentHash, start, end),
                           [](Reader& r) { return CursorContext::read(r); });
}

std::pair<int32_t, int32_t> CoreLibApiImpl::expandToParentRangeU16(uint64_t contentHash,
                                                                   uint32_t start, uint32_t end)
{
    // A selection made backwards still sends its smaller end first.
    const auto [low, high] = std::minmax(start, end);
    // With start 9 and end 4, low is 4 and high is 9, so 4 is written before 9; equal offsets go
    // out unchanged. std::minmax returns references to start and end, which is sound because both
    // parameters live until this call is over.
    return m_wire.callSync(Op::expandToParentRangeU16, hashAndRange(contentHash, low, high),
                           [](Reader& r) { return r.readInt32Pair(); });
}

} // namespace mirt::core_bridge
