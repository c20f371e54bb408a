#include "markdown/highlight_result_writer.h"

#include "markdown/reserve.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace vesko::markdown {

static_assert(std::endian::native == std::endian::little,
              "FlatBuffers data is little-endian; this writer stores native values");

namespace {

// Fixed part of every result: the root offset, the vtables and the root table.
constexpr std::uint32_t kVtRoot = 4;         // 16 bytes
constexpr std::uint32_t kVtRange = 20;       // 12
constexpr std::uint32_t kVtRangeMeta = 32;   // 12
constexpr std::uint32_t kVtAst = 44;         // 12
constexpr std::uint32_t kVtAstMeta = 56;     // 12
constexpr std::uint32_t kVtTagMetaCode = 68; // 8
constexpr std::uint32_t kVtTagMetaTask = 76; // 8
constexpr std::uint32_t kVtTagMetaBoth = 84; // 8
constexpr std::uint32_t kVtOneField = 92;    // 8
constexpr std::uint32_t kVtEmpty = 100;      // 4
constexpr std::uint32_t kRootTable = 104;    // 32, 8-aligned for the 64-bit hash
constexpr std::uint32_t kFixedSize = 136;

constexpr std::uint32_t align4(std::uint64_t v)
{
    return static_cast<std::uint32_t>((v + 3) & ~std::uint64_t{3});
}

void put8(std::uint8_t* out, std::uint32_t pos, std::uint8_t v)
{
    out[pos] = v;
}
void put16(std::uint8_t* out, std::uint32_t pos, std::uint16_t v)
{
    std::memcpy(out + pos, &v, sizeof v);
}
void put32(std::uint8_t* out, std::uint32_t pos, std::uint32_t v)
{
    std::memcpy(out + pos, &v, sizeof v);
}
void putI32(std::uint8_t* out, std::uint32_t pos, std::int32_t v)
{
    std::memcpy(out + pos, &v, sizeof v);
}
void put64(std::uint8_t* out, std::uint32_t pos, std::uint64_t v)
{
    std::memcpy(out + pos, &v, sizeof v);
}
// Offset field at pos pointing forward to target.
void putRef(std::uint8_t* out, std::uint32_t pos, std::uint32_t target)
{
    put32(out, pos, target - pos);
}
// Start of a table at pos whose vtable lies at vtable.
void putTable(std::uint8_t* out, std::uint32_t pos, std::uint32_t vtable)
{
    putI32(out, pos, static_cast<std::int32_t>(pos - vtable));
}
void putVtable(std::uint8_t* out, std::uint32_t pos, std::initializer_list<std::uint16_t> fields)
{
    for (const std::uint16_t slot : fields) {
        put16(out, pos, slot);
        pos += 2;
    }
}

void writeFixedVtables(std::uint8_t* out, bool failure)
{
    std::memset(out, 0, kFixedSize);
    // Root: ranges 4, headings 8, ancestorTags 12, success 24, error 28, contentsHash 16.
    // A failure carries only the error text.
    if (failure) {
        putVtable(out, kVtRoot, {16, 32, 0, 0, 0, 0, 28, 0});
    } else {
        putVtable(out, kVtRoot, {16, 32, 4, 8, 12, 24, 0, 16});
    }
    putVtable(out, kVtRange, {10, 16, 4, 8, 12});
    putVtable(out, kVtRangeMeta, {12, 20, 4, 8, 12, 16});
    putVtable(out, kVtAst, {12, 16, 12, 0, 4, 8});
    putVtable(out, kVtAstMeta, {12, 20, 16, 4, 8, 12});
    putVtable(out, kVtTagMetaCode, {8, 8, 4, 0});
    putVtable(out, kVtTagMetaTask, {8, 8, 0, 4});
    putVtable(out, kVtTagMetaBoth, {8, 12, 4, 8});
    putVtable(out, kVtOneField, {6, 8, 4});
    putVtable(out, kVtEmpty, {4, 4});
    put32(out, 0, kRootTable);
    putTable(out, kRootTable, kVtRoot);
}

std::uint32_t stringSize(std::size_t length)
{
    return align4(4 + length + 1);
}

std::uint32_t writeString(std::uint8_t* out, std::uint32_t pos, std::string_view text)
{
    put32(out, pos, static_cast<std::uint32_t>(text.size()));
    std::memcpy(out + pos + 4, text.data(), text.size());
    const std::uint32_t end = stringSize(text.size());
    std::memset(out + pos + 4 + text.size(), 0, end - 4 - text.size());
    return pos + end;
}

// Size of the tables that describe one AstTag's meta.
std::uint32_t astMetaSize(const TagMeta& meta)
{
    std::uint32_t size = meta.codeBlock && meta.task ? 12 : 8;
    if (meta.codeBlock) {
        size += meta.codeBlock->lang ? 8 + stringSize(meta.codeBlock->lang->size()) : 4;
    }
    if (meta.task) {
        size += 8;
    }
    return size;
}

std::uint32_t writeAstMeta(std::uint8_t* out, std::uint32_t pos, const TagMeta& meta)
{
    const bool both = meta.codeBlock && meta.task;
    const std::uint32_t tagMeta = pos;
    putTable(out, tagMeta, both ? kVtTagMetaBoth : (meta.codeBlock ? kVtTagMetaCode : kVtTagMetaTask));
    pos += both ? 12 : 8;
    if (meta.codeBlock) {
        putRef(out, tagMeta + 4, pos);
        if (meta.codeBlock->lang) {
            putTable(out, pos, kVtOneField);
            putRef(out, pos + 4, pos + 8);
            pos = writeString(out, pos + 8, *meta.codeBlock->lang);
        } else {
            putTable(out, pos, kVtEmpty);
            pos += 4;
        }
    }
    if (meta.task) {
        putRef(out, tagMeta + (both ? 8 : 4), pos);
        putTable(out, pos, kVtOneField);
        put32(out, pos + 4, 0);
        put8(out, pos + 4, meta.task->checked ? 1 : 0);
        pos += 8;
    }
    return pos;
}

bool isPlainKind(MdNodeType kind)
{
    return kind == MdNodeType::paragraph || kind == MdNodeType::text ||
           kind == MdNodeType::softBreak;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Ranges

void HighlightResultWriter::resetStacks()
{
    m_stacks.clear();
    m_stacks.push_back({});
}

std::uint32_t HighlightResultWriter::findChildStack(std::uint32_t parent, MdNodeType kind)
{
    for (std::uint32_t child = m_stacks[parent].firstChild; child != 0;
         child = m_stacks[child].nextSibling) {
        if (m_stacks[child].kind == kind) {
            m_stacks[parent].otherFound = m_stacks[parent].lastFound;
            m_stacks[parent].lastFound = child;
            return child;
        }
    }
    const auto id = static_cast<std::uint32_t>(m_stacks.size());
    const StackEntry& up = m_stacks[parent];
    StackEntry entry;
    entry.parent = parent;
    entry.kind = kind;
    entry.depth = up.depth + 1;
    entry.nextSibling = up.firstChild;
    entry.plain = up.plain && isPlainKind(kind);
    m_stacks.push_back(entry);
    StackEntry& grown = m_stacks[parent]; // push_back may have moved it
    grown.firstChild = id;
    grown.otherFound = grown.lastFound;
    grown.lastFound = id;
    return id;
}

std::uint32_t HighlightResultWriter::nodeStack(const MarkdownDocument& document,
                                               std::uint32_t node)
{
    const MdNode& n = document.nodes[node];
    return childStack(n.parent == kNoNode ? 0 : nodeStack(document, n.parent), n.kind);
}

void HighlightResultWriter::push(std::uint32_t start, std::uint32_t end, std::uint32_t stack,
                                 std::uint32_t meta)
{
    if (stack == 0 || end <= start) {
        return;
    }
    if (!m_ranges.empty()) {
        Range& last = m_ranges.back();
        if (start < last.end) {
            start = last.end;
            if (end <= start) {
                return;
            }
        }
        if (last.end == start && last.stack == stack && last.meta == meta) {
            last.end = end;
            return;
        }
    }
    // Filled in place, not copied in whole right after its fields were stored (a stall).
    Range& range = m_ranges.emplace_back();
    range.start = start;
    range.end = end;
    range.stack = stack;
    range.meta = meta;
    m_styledRanges += m_stacks[stack].plain ? 0 : 1;
}

void HighlightResultWriter::emitRange(std::uint32_t start, std::uint32_t end, std::uint32_t stack,
                                 std::uint32_t meta, const MarkdownDocument& document)
{
    const auto& prefixes = document.prefixes;
    while (start < end) {
        while (m_prefix < prefixes.size() && prefixes[m_prefix].end <= start) {
            ++m_prefix;
        }
        if (m_prefix >= prefixes.size() || prefixes[m_prefix].start >= end) {
            push(start, end, stack, meta);
            return;
        }
        const LinePrefix& prefix = prefixes[m_prefix];
        if (prefix.start > start) {
            push(start, prefix.start, stack, meta);
            start = prefix.start;
        }
        const std::uint32_t stop = std::min(end, prefix.end);
        // A container's prefix takes the container's own stack, not its descendants'.
        std::uint32_t ownerStack = stack;
        if (prefix.owner < m_openStack.size() && m_openStack[prefix.owner] != 0) {
            ownerStack = m_openStack[prefix.owner];
        }
        std::uint32_t at = start;
        if (prefix.markerEnd > prefix.markerStart) {
            const std::uint32_t markerStart = std::max(prefix.markerStart, at);
            const std::uint32_t markerEnd = std::min(prefix.markerEnd, stop);
            if (markerStart < markerEnd) {
                push(at, markerStart, ownerStack, 0);
                if (m_stacks[ownerStack].quoteMarker == 0) {
                    const std::uint32_t marker = childStack(ownerStack, MdNodeType::blockquoteMarker);
                    m_stacks[ownerStack].quoteMarker = marker;
                }
                push(markerStart, markerEnd, m_stacks[ownerStack].quoteMarker, 0);
                at = markerEnd;
            }
        }
        push(at, stop, ownerStack, 0);
        start = stop;
    }
}

namespace {

std::uint32_t rangeMetaOf(const MdNode& node)
{
    if (node.kind == MdNodeType::codeBlockContent && node.meta != 0) {
        return 2 + node.meta;
    }
    if (node.kind == MdNodeType::taskListMarker) {
        return (node.flags & kNodeTaskChecked) != 0 ? 2 : 1;
    }
    return 0;
}

// Every styled range takes at least 20 bytes and a result never drops one before another it
// keeps, so ranges past this many are never written: a huge note dense with markup costs what
// the buffer holds, not what the note holds.
std::size_t styledRangeLimit(std::size_t capacity)
{
    return capacity / 20 + 1;
}

// A walk cut short goes this far past the limit, so that an edit that removes a few styled
// ranges still leaves more than any result holds and the ranges can be reused.
std::size_t styledRangeMargin(std::size_t capacity)
{
    return styledRangeLimit(capacity) / 16 + 1024;
}

} // namespace

bool HighlightResultWriter::collectRoot(const MarkdownDocument& document, std::uint32_t root,
                                        bool owners, std::size_t limit)
{
    const MdNode& rootNode = document.nodes[root];
    return collectChildren(document, root, root + 1, rootNode.subtreeEnd, rootNode.start,
                           rootNode.end, owners, limit);
}

bool HighlightResultWriter::collectChildren(const MarkdownDocument& document, std::uint32_t root,
                                            std::uint32_t firstChild, std::uint32_t childEnd,
                                            std::uint32_t from, std::uint32_t to, bool owners,
                                            std::size_t limit)
{
    const auto& nodes = document.nodes;
    const MdNode& rootNode = nodes[root];
    // The walk may start below a root (the children of a paragraph in a quote).
    m_frames.push_back({root, nodeStack(document, root), rangeMetaOf(rootNode), from, firstChild});
    if (owners) {
        m_openStack[root] = m_frames.back().stack;
    }
    while (!m_frames.empty()) {
        if (m_styledRanges > limit) {
            return false;
        }
        const Frame frame = m_frames.back();
        const MdNode& node = nodes[frame.node];
        const bool bottom = m_frames.size() == 1;
        if (frame.nextChild < (bottom ? childEnd : node.subtreeEnd)) {
            const std::uint32_t c = frame.nextChild;
            const MdNode& child = nodes[c];
            m_frames.back().nextChild = std::max(child.subtreeEnd, c + 1);
            if (frame.cursor < child.start) {
                emitRange(frame.cursor, child.start, frame.stack, frame.meta, document);
            }
            m_frames.back().cursor = std::max(frame.cursor, child.end);
            const std::uint32_t stack = childStack(frame.stack, child.kind);
            if (child.subtreeEnd <= c + 1) {
                // A leaf (most nodes) is only its own range: no frame is pushed and popped
                // for it. The limit is looked at where its frame would have been.
                if (m_styledRanges > limit) {
                    return false;
                }
                if (owners) {
                    m_openStack[c] = stack;
                    emitRange(child.start, child.end, stack, rangeMetaOf(child), document);
                    m_openStack[c] = 0;
                } else {
                    push(child.start, child.end, stack, rangeMetaOf(child)); // no prefixes to split at
                }
                continue;
            }
            Frame& opened = m_frames.emplace_back();
            opened.node = c;
            opened.stack = stack;
            opened.meta = rangeMetaOf(child);
            opened.cursor = child.start;
            opened.nextChild = c + 1;
            if (owners) {
                m_openStack[c] = stack;
            }
        } else {
            emitRange(frame.cursor, bottom ? to : node.end, frame.stack, frame.meta, document);
            if (owners) {
                m_openStack[frame.node] = 0;
            }
            m_frames.pop_back();
        }
    }
    return true;
}

void HighlightResultWriter::collectRanges(const MarkdownDocument& document, std::size_t capacity)
{
    const std::size_t limit = styledRangeLimit(capacity) + styledRangeMargin(capacity);
    m_rangesValid = false;
    m_styledRanges = 0;
    m_truncated = false;
    m_ranges.clear();
    // Ranges are disjoint stretches of the text.
    reserveAtLeast(m_ranges, std::size_t{document.textLength} + 16);
    m_frames.clear();
    m_prefix = 0;
    resetStacks();
    // Only line prefixes ask for their owner's stack: without any, none is kept.
    const bool owners = !document.prefixes.empty();
    if (owners) {
        reserveMapped(m_openStack, document.nodes.size());
        m_openStack.assign(document.nodes.size(), 0); // stack ids of nodes are never 0
    }
    for (const std::uint32_t root : document.roots) {
        m_rangesAhead.keep(m_ranges);
        if (!collectRoot(document, root, owners, limit)) {
            // The ranges so far are those of a whole walk, but for the last one, which the
            // next push might have lengthened.
            m_truncated = true;
            closeFrames(owners);
            m_rangesValid = true;
            return;
        }
    }
    m_rangesValid = true;
}

void HighlightResultWriter::closeFrames(bool owners)
{
    if (owners) {
        for (const Frame& frame : m_frames) {
            if (frame.node < m_openStack.size()) {
                m_openStack[frame.node] = 0;
            }
        }
    }
    m_frames.clear();
}

bool HighlightResultWriter::collectEdit(const MarkdownDocument& document, const DocumentEdit& edit,
                                        std::size_t capacity)
{
    if (!m_rangesValid) {
        return false;
    }
    const std::size_t limit = styledRangeLimit(capacity);
    const bool truncated = m_truncated;
    if (truncated) {
        // A walk cut short: its last range may be incomplete; the rest are exact. Past its
        // end an edit changes nothing that is written (more than a result holds comes before).
        if (m_ranges.empty()) {
            return false;
        }
        m_styledRanges -= m_stacks[m_ranges.back().stack].plain ? 0 : 1;
        m_ranges.pop_back();
        if (m_ranges.empty() || edit.from >= m_ranges.back().end) {
            return m_styledRanges > limit;
        }
    }
    // The kept ranges must lie wholly before or after the edit (a range merged across its
    // bounds could not be split back).
    const auto low = static_cast<std::size_t>(
        std::partition_point(m_ranges.begin(), m_ranges.end(),
                             [&](const Range& range) { return range.end <= edit.from; }) -
        m_ranges.begin());
    const auto high = static_cast<std::size_t>(
        std::partition_point(m_ranges.begin() + static_cast<std::ptrdiff_t>(low), m_ranges.end(),
                             [&](const Range& range) { return range.start < edit.oldTo; }) -
        m_ranges.begin());
    if ((low < m_ranges.size() && m_ranges[low].start < edit.from) ||
        (high > 0 && m_ranges[high - 1].end > edit.oldTo)) {
        return false;
    }
    m_rangesValid = false;
    std::size_t styledAfter = 0;
    m_tail.assign(m_ranges.begin() + static_cast<std::ptrdiff_t>(high), m_ranges.end());
    for (Range& range : m_tail) {
        range.start = static_cast<std::uint32_t>(range.start + edit.delta);
        range.end = static_cast<std::uint32_t>(range.end + edit.delta);
        if (range.meta >= 3) {
            range.meta = static_cast<std::uint32_t>(range.meta + edit.languageDelta);
        }
        styledAfter += m_stacks[range.stack].plain ? 0 : 1;
    }
    for (std::size_t i = low; i < high; ++i) {
        styledAfter += m_stacks[m_ranges[i].stack].plain ? 0 : 1;
    }
    m_styledRanges -= styledAfter;
    m_ranges.resize(low);

    const bool owners = !document.prefixes.empty();
    if (owners) {
        m_openStack.resize(document.nodes.size(), 0); // every entry is 0 between walks
    }
    m_frames.clear();
    m_prefix = static_cast<std::size_t>(
        std::partition_point(document.prefixes.begin(), document.prefixes.end(),
                             [&](const LinePrefix& prefix) { return prefix.end <= edit.from; }) -
        document.prefixes.begin());
    if (edit.parent != kNoNode) {
        // Up to the first kept child, or to the parent's end when none is left.
        const auto to = static_cast<std::uint32_t>(
            std::min<std::int64_t>(edit.oldTo + edit.delta, document.nodes[edit.parent].end));
        if (!collectChildren(document, edit.parent, edit.childBegin, edit.childEnd, edit.from, to,
                             owners,
                             limit + styledRangeMargin(capacity))) {
            closeFrames(owners);
            return false;
        }
    }
    for (std::size_t r = edit.rootBegin; r < edit.rootEnd; ++r) {
        if (!collectRoot(document, document.roots[r], owners,
                         limit + styledRangeMargin(capacity))) {
            closeFrames(owners);
            return false;
        }
    }
    if (!m_tail.empty()) {
        push(m_tail.front().start, m_tail.front().end, m_tail.front().stack, m_tail.front().meta);
        for (std::size_t i = 1; i < m_tail.size(); ++i) {
            m_ranges.push_back(m_tail[i]);
            m_styledRanges += m_stacks[m_tail[i].stack].plain ? 0 : 1;
        }
    }
    // A complete walk stays what a fresh one would be while it holds no more than a fresh walk
    // collects before stopping (limit and margin); one cut short stays usable while it holds
    // more than any result (it is an exact start of the ranges).
    if (truncated ? m_styledRanges <= limit
                  : m_styledRanges > limit + styledRangeMargin(capacity)) {
        return false;
    }
    m_rangesValid = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Bytes

std::size_t HighlightResultWriter::layout(const MarkdownDocument& document,
                                          const std::vector<AstTag>& ancestors, bool plainRanges,
                                          std::uint64_t budget)
{
    m_stackPool.assign(m_stacks.size(), 0);
    m_metaPool.assign(3 + document.languages.size(), 0);
    m_usedStacks.clear();
    m_usedMetas.clear();

    // Everything but the ranges: the fixed part, the ranges vector's length, the headings and
    // the nodes around the selection.
    std::uint64_t total = kFixedSize + 4;
    total += 4 + 20 * static_cast<std::uint64_t>(m_headingCount);
    total += 4 + 4 * static_cast<std::uint64_t>(ancestors.size());
    for (const AstTag& tag : ancestors) {
        total += tag.meta ? 20 + astMetaSize(*tag.meta) : 16;
    }
    auto metaBytes = [&document](std::uint32_t meta) -> std::uint64_t {
        return 16 + (meta >= 3 ? stringSize(document.languages[meta - 3].size()) : 0);
    };

    // Each range costs its offset and table, plus its tags vector and meta tables when it is
    // the first to use them; the sum over a prefix of the ranges is the exact size, so the
    // ranges that fit are found in one pass.
    std::uint64_t count = 0;
    std::uint64_t tableBytes = 0;
    m_complete = true;
    for (const Range& range : m_ranges) {
        // Without plain ranges, nothing is left once every styled one is taken (a huge plain
        // paragraph is a million ranges to skip).
        if (!plainRanges && count == m_styledRanges) {
            break;
        }
        if (!plainRanges && m_stacks[range.stack].plain) {
            continue;
        }
        const bool newStack = m_stackPool[range.stack] == 0;
        const bool newMeta = range.meta != 0 && m_metaPool[range.meta] == 0;
        const std::uint64_t cost = 4 + (range.meta != 0 ? 20 : 16) +
                                   (newStack ? align4(4 + std::uint64_t{m_stacks[range.stack].depth}) : 0) +
                                   (newMeta ? metaBytes(range.meta) : 0);
        if (total + cost > budget) {
            m_complete = false;
            break;
        }
        total += cost;
        ++count;
        tableBytes += range.meta != 0 ? 20 : 16;
        if (newStack) {
            m_stackPool[range.stack] = 1;
            m_usedStacks.push_back(range.stack);
        }
        if (newMeta) {
            m_metaPool[range.meta] = 1;
            m_usedMetas.push_back(range.meta);
        }
    }
    m_written = static_cast<std::size_t>(count);
    if (total > 0xFFFFFFF0ULL) {
        return SIZE_MAX;
    }

    // Offsets of the tag vectors and metas, which follow the range tables.
    std::uint64_t pos = kFixedSize + 4 + 4 * count + tableBytes;
    for (const std::uint32_t stack : m_usedStacks) {
        m_stackPool[stack] = static_cast<std::uint32_t>(pos);
        pos += align4(4 + std::uint64_t{m_stacks[stack].depth});
    }
    for (const std::uint32_t meta : m_usedMetas) {
        m_metaPool[meta] = static_cast<std::uint32_t>(pos);
        pos += metaBytes(meta);
    }
    return static_cast<std::size_t>(total);
}

void HighlightResultWriter::writeBytes(const MarkdownDocument& document,
                                       const std::vector<AstTag>& ancestors,
                                       std::uint64_t contentsHash, bool plainRanges,
                                       std::uint8_t* out)
{
    writeFixedVtables(out, false);
    put64(out, kRootTable + 16, contentsHash);
    put8(out, kRootTable + 24, 1);

    // Ranges vector and its tables.
    std::uint32_t pos = kFixedSize;
    putRef(out, kRootTable + 4, pos);
    put32(out, pos, static_cast<std::uint32_t>(m_written));
    std::uint32_t element = pos + 4;
    std::uint32_t table = element + 4 * static_cast<std::uint32_t>(m_written);
    std::size_t written = 0;
    for (const Range& range : m_ranges) {
        if (written == m_written) {
            break;
        }
        if (!plainRanges && m_stacks[range.stack].plain) {
            continue;
        }
        ++written;
        putRef(out, element, table);
        element += 4;
        putTable(out, table, range.meta != 0 ? kVtRangeMeta : kVtRange);
        put32(out, table + 4, range.start);
        put32(out, table + 8, range.end);
        putRef(out, table + 12, m_stackPool[range.stack]);
        if (range.meta != 0) {
            putRef(out, table + 16, m_metaPool[range.meta]);
            table += 20;
        } else {
            table += 16;
        }
    }
    pos = table;

    // Tag vectors, outermost kind first. A vector shares its outer kinds with the one written
    // before it up to their common ancestor: those are copied, only the kinds below it are
    // looked up (a deep nesting would otherwise walk its whole depth for every vector). Each
    // walk is no longer than the two vectors, so this stays linear in the bytes written.
    std::uint32_t previous = 0;
    std::uint32_t previousPos = 0;
    for (const std::uint32_t stack : m_usedStacks) {
        const std::uint32_t depth = m_stacks[stack].depth;
        put32(out, pos, depth);
        std::uint32_t id = stack;
        std::uint32_t other = previous;
        while (m_stacks[other].depth > m_stacks[id].depth) {
            other = m_stacks[other].parent;
        }
        while (id != other) {
            if (m_stacks[id].depth == m_stacks[other].depth) {
                other = m_stacks[other].parent;
            }
            put8(out, pos + 4 + m_stacks[id].depth - 1, static_cast<std::uint8_t>(m_stacks[id].kind));
            id = m_stacks[id].parent;
        }
        if (m_stacks[id].depth > 0) {
            std::memcpy(out + pos + 4, out + previousPos + 4, m_stacks[id].depth);
        }
        previous = stack;
        previousPos = pos;
        const std::uint32_t end = pos + align4(4 + depth);
        std::memset(out + pos + 4 + depth, 0, end - pos - 4 - depth);
        pos = end;
    }

    // Range metas: TagMeta, then its TaskMeta or CodeBlockMeta with the language string.
    for (const std::uint32_t meta : m_usedMetas) {
        const bool task = meta < 3;
        putTable(out, pos, task ? kVtTagMetaTask : kVtTagMetaCode);
        putRef(out, pos + 4, pos + 8);
        putTable(out, pos + 8, kVtOneField);
        if (task) {
            put32(out, pos + 12, 0);
            put8(out, pos + 12, meta == 2 ? 1 : 0);
            pos += 16;
        } else {
            putRef(out, pos + 12, pos + 16);
            pos = writeString(out, pos + 16, document.languages[meta - 3]);
        }
    }

    // Headings.
    putRef(out, kRootTable + 8, pos);
    const auto headingCount = static_cast<std::uint32_t>(m_headingCount);
    put32(out, pos, headingCount);
    element = pos + 4;
    table = element + 4 * headingCount;
    for (std::size_t h = 0; h < m_headingCount; ++h) {
        const HeadingSpan& heading = document.headings[h];
        putRef(out, element, table);
        element += 4;
        putTable(out, table, kVtRange);
        putI32(out, table + 4, heading.level);
        put32(out, table + 8, heading.start);
        put32(out, table + 12, heading.end);
        table += 16;
    }
    pos = table;

    // Nodes around the selection; their metas follow all of their tables.
    putRef(out, kRootTable + 12, pos);
    const auto ancestorCount = static_cast<std::uint32_t>(ancestors.size());
    put32(out, pos, ancestorCount);
    element = pos + 4;
    table = element + 4 * ancestorCount;
    std::uint32_t metaPos = table;
    for (const AstTag& tag : ancestors) {
        metaPos += tag.meta ? 20 : 16;
    }
    for (const AstTag& tag : ancestors) {
        putRef(out, element, table);
        element += 4;
        if (tag.meta) {
            putTable(out, table, kVtAstMeta);
            putRef(out, table + 4, metaPos);
            putI32(out, table + 8, tag.start);
            putI32(out, table + 12, tag.end);
            put32(out, table + 16, 0);
            put8(out, table + 16, static_cast<std::uint8_t>(tag.tag));
            metaPos = writeAstMeta(out, metaPos, *tag.meta);
            table += 20;
        } else {
            putTable(out, table, kVtAst);
            putI32(out, table + 4, tag.start);
            putI32(out, table + 8, tag.end);
            put32(out, table + 12, 0);
            put8(out, table + 12, static_cast<std::uint8_t>(tag.tag));
            table += 16;
        }
    }
}

std::size_t HighlightResultWriter::write(const MarkdownDocument& document,
                                         const std::vector<AstTag>& ancestors,
                                         std::uint64_t contentsHash, std::uint8_t* out,
                                         std::size_t capacity, const DocumentEdit* edit)
{
    if (edit == nullptr || !collectEdit(document, *edit, capacity)) {
        collectRanges(document, capacity);
    }
    // The nodes around the selection, innermost first, as many as a quarter of the buffer takes.
    const std::vector<AstTag>* context = &ancestors;
    std::uint64_t contextBytes = 0;
    std::size_t kept = 0;
    while (kept < ancestors.size()) {
        const AstTag& tag = ancestors[kept];
        contextBytes += 4 + (tag.meta ? 20 + astMetaSize(*tag.meta) : 16);
        if (contextBytes > capacity / 4) {
            break;
        }
        ++kept;
    }
    if (kept < ancestors.size()) {
        m_context.assign(ancestors.begin(), ancestors.begin() + static_cast<std::ptrdiff_t>(kept));
        context = &m_context;
    }
    // The headings from the first, as many as half the buffer takes (the outline of a note of
    // a few hundred thousand headings ends early rather than the note losing its highlighting).
    m_headingCount = std::min<std::size_t>(document.headings.size(), capacity / 2 / 20);
    // Within the capacity, all ranges when they fit; else without plain text, as far as fits
    // (a huge note dense with markup: the rest is painted plain).
    std::size_t size = 0;
    bool plainRanges = false;
    // Each range takes at least 20 bytes: more of them than that never fit with plain ones.
    if (!m_truncated && m_ranges.size() <= capacity / 20) {
        size = layout(document, *context, true, capacity);
        plainRanges = m_complete;
    }
    if (!plainRanges) {
        size = layout(document, *context, false, capacity);
    }
    if (size > capacity) {
        m_written = 0;
        return 0;
    }
    writeBytes(document, *context, contentsHash, plainRanges, out);
    return size;
}

std::size_t HighlightResultWriter::writeFailure(std::string_view error, std::uint8_t* out,
                                                std::size_t capacity)
{
    const std::size_t size = kFixedSize + stringSize(error.size());
    if (size > capacity) {
        return 0;
    }
    writeFixedVtables(out, true);
    putRef(out, kRootTable + 28, kFixedSize);
    writeString(out, kFixedSize, error);
    return size;
}

} // namespace vesko::markdown
