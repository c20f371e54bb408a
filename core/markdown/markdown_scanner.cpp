#include "markdown/markdown_scanner.h"

#include "markdown/block_parser.h"
#include "markdown/char_class.h"
#include "markdown/reserve.h"
#include "markdown/text_encoding.h"

#include <algorithm>

namespace vesko::markdown {

using blocks::BlockKind;
using blocks::Segment;
using blocks::Span;
using namespace chars;

namespace {

// Below this many nodes an insertion sort is quickest.
constexpr std::size_t kSmallSort = 32;
// Up to this many ordered runs are merged; more are sorted by buckets.
constexpr std::size_t kMaxMergedRuns = 8;

// Inline nodes in tree order: by start, the longer (outer) one first, then containers before
// leaves before text.
bool outerFirst(const inlines::InlineNode& a, const inlines::InlineNode& b)
{
    if (a.start != b.start) {
        return a.start < b.start;
    }
    if (a.end != b.end) {
        return a.end > b.end;
    }
    return a.rank < b.rank;
}

// Stable; for the short runs only (a paragraph's few nodes, the nodes sharing one start).
void insertionSort(inlines::InlineNode* first, inlines::InlineNode* last)
{
    for (inlines::InlineNode* next = first + 1; next < last; ++next) {
        const inlines::InlineNode node = *next;
        inlines::InlineNode* hole = next;
        while (hole > first && outerFirst(node, *(hole - 1))) {
            *hole = *(hole - 1);
            --hole;
        }
        *hole = node;
    }
}

// Stable order of [first, last).
void sortStable(inlines::InlineNode* first, inlines::InlineNode* last)
{
    if (last - first < static_cast<std::ptrdiff_t>(kSmallSort)) {
        insertionSort(first, last);
    } else {
        std::stable_sort(first, last, outerFirst);
    }
}

// Nests nodes arriving in tree order under the leaf on top of the open-node stack: each goes
// into the innermost open node containing its start, cut to that node's extent.
class LeafNester {
public:
    LeafNester(std::vector<MdNode>& nodes, std::vector<std::uint32_t>& stack)
        : m_nodes(nodes), m_stack(stack), m_base(stack.size()), m_open(stack.back()),
          m_openStart(nodes[m_open].start), m_openEnd(nodes[m_open].end)
    {
    }

    void add(const inlines::InlineNode& local)
    {
        // Most nodes are leaves: the last one added stays off the stack, with its subtree end
        // already right, until a node nests in it. Siblings then cost no stack traffic at all.
        if (m_last != kNoNode && m_lastStart <= local.start && local.start < m_lastEnd) {
            m_stack.push_back(m_last);
            m_open = m_last;
            m_openStart = m_lastStart;
            m_openEnd = m_lastEnd;
        } else {
            while (m_stack.size() > m_base && !(m_openStart <= local.start && local.start < m_openEnd)) {
                m_nodes[m_open].subtreeEnd = static_cast<std::uint32_t>(m_nodes.size());
                m_stack.pop_back();
                m_open = m_stack.back();
                m_openStart = m_nodes[m_open].start;
                m_openEnd = m_nodes[m_open].end;
            }
        }
        m_last = kNoNode;
        const std::uint32_t start = std::max(local.start, m_openStart);
        const std::uint32_t end = std::min(local.end, m_openEnd);
        if (end <= start) {
            return;
        }
        // Filled in place: a node put together beside the vector and copied in is read back
        // whole right after its narrow fields were stored, which stalls on every node.
        const auto id = static_cast<std::uint32_t>(m_nodes.size());
        MdNode& node = m_nodes.emplace_back();
        node.start = start;
        node.end = end;
        node.parent = m_open;
        node.subtreeEnd = id + 1;
        node.kind = local.kind;
        m_last = id;
        m_lastStart = start;
        m_lastEnd = end;
    }

    // Closes the nodes opened here; the leaf stays open.
    void finish()
    {
        while (m_stack.size() > m_base) {
            m_nodes[m_stack.back()].subtreeEnd = static_cast<std::uint32_t>(m_nodes.size());
            m_stack.pop_back();
        }
    }

private:
    std::vector<MdNode>& m_nodes;
    std::vector<std::uint32_t>& m_stack;
    std::size_t m_base;
    // The innermost open node with children (the top of the stack) and its extent, kept at
    // hand: one node per code unit passes here.
    std::uint32_t m_open;
    std::uint32_t m_openStart;
    std::uint32_t m_openEnd;
    // The node added last, a leaf until something nests in it.
    std::uint32_t m_last = kNoNode;
    std::uint32_t m_lastStart = 0;
    std::uint32_t m_lastEnd = 0;
};

} // namespace

void MarkdownScanner::scan(std::u16string_view text, MarkdownDocument& document,
                           bool documentStart, const blocks::ReferenceLabels* references)
{
    document.clear();
    document.textLength = static_cast<std::uint32_t>(text.size());
    m_text = text;
    // The prefixes are handed over by swapping (below); taking the document's vector back first
    // keeps reusing one buffer. Without it two buffers take turns, and a deeply nested note
    // (about one prefix per code unit) grew a cold one on its second analysis too.
    m_tree.prefixes.swap(document.prefixes);
    // The worst texts hold about one node per code unit.
    reserveAtLeast(document.nodes, text.size() + 16);
    reserveAtLeast(m_local, text.size() + 16);
    reserveAtLeast(m_tree.blocks, text.size() / 2 + 16);
    reserveAtLeast(m_tree.segments, text.size() / 2 + 16);

    blocks::BlockParser parser(m_tree);
    parser.parse(text, documentStart);
    m_inlines.setSource(text, references != nullptr ? references : &m_tree.references);

    // Containers end where their last child ends.
    auto& allBlocks = m_tree.blocks;
    for (std::size_t b = allBlocks.size(); b-- > 1;) {
        const std::uint32_t parent = allBlocks[b].parent;
        if (parent != 0 && parent != blocks::kNone) {
            allBlocks[parent].end = std::max(allBlocks[parent].end, allBlocks[b].end);
        }
    }

    m_blockNode.assign(allBlocks.size(), kNoNode);
    m_stack.clear();
    for (std::uint32_t b = 1; b < allBlocks.size(); ++b) {
        m_nodesAhead.keep(document.nodes);
        const Block& block = allBlocks[b];
        const std::uint32_t parent = m_blockNode[block.parent];
        switch (block.kind) {
        case BlockKind::blockQuote: {
            const std::uint32_t node =
                openNode(document, MdNodeType::blockQuote, block.start, block.end, parent);
            m_blockNode[b] = node;
            openNode(document, MdNodeType::blockquoteMarker, block.markerA.start,
                     block.markerA.end, node);
            break;
        }
        case BlockKind::list:
            m_blockNode[b] = openNode(document, MdNodeType::list, block.start, block.end, parent);
            break;
        case BlockKind::listItem: {
            const std::uint32_t node =
                openNode(document, MdNodeType::listItem, block.start, block.end, parent);
            m_blockNode[b] = node;
            openNode(document, MdNodeType::listMarker, block.markerA.start, block.markerA.end,
                     node);
            if (block.task) {
                const std::uint32_t marker = openNode(document, MdNodeType::taskListMarker,
                                                      block.markerB.start, block.markerB.end, node);
                if (block.taskChecked) {
                    document.nodes[marker].flags |= kNodeTaskChecked;
                }
                document.nodes[node].meta = marker + 1;
            }
            break;
        }
        case BlockKind::footnoteDefinition:
            m_blockNode[b] =
                openNode(document, MdNodeType::footnoteDefinition, block.start, block.end, parent);
            break;
        case BlockKind::paragraph:
            emitDefinitions(document, block, parent);
            if (block.segBegin < block.segEnd) {
                emitParagraph(document, block, parent);
            }
            break;
        case BlockKind::heading:
            emitDefinitions(document, block, parent); // a setext heading's paragraph had them
            emitHeading(document, block, parent);
            break;
        case BlockKind::codeBlock:
            emitCodeBlock(document, block, parent);
            break;
        case BlockKind::htmlBlock: {
            const std::uint32_t node =
                openNode(document, MdNodeType::htmlBlock, block.start, block.end, parent);
            if (block.segBegin < block.segEnd) {
                m_local.clear();
                addLocal(m_tree.segments[block.segBegin].start,
                         m_tree.segments[block.segEnd - 1].end, MdNodeType::html);
                appendLocalNodes(document, node);
            }
            break;
        }
        case BlockKind::rule:
            openNode(document, MdNodeType::rule, block.start, block.end, parent);
            break;
        case BlockKind::table:
            emitTable(document, block, parent);
            break;
        case BlockKind::metadataBlock: {
            const std::uint32_t node =
                openNode(document, MdNodeType::metadataBlock, block.start, block.end, parent);
            m_local.clear();
            addLocal(block.markerA.start, block.markerA.end, MdNodeType::metadataBlockMarker);
            if (block.segBegin < block.segEnd) {
                const Segment content = m_tree.segments[block.segBegin];
                addLocal(content.start, content.end, MdNodeType::metadataBlockContent);
            }
            addLocal(block.markerC.start, block.markerC.end, MdNodeType::metadataBlockMarker);
            appendLocalNodes(document, node);
            break;
        }
        case BlockKind::document:
            break;
        }
    }
    while (!m_stack.empty()) {
        document.nodes[m_stack.back()].subtreeEnd =
            static_cast<std::uint32_t>(document.nodes.size());
        m_stack.pop_back();
    }

    // Owners become node indices in place and the vectors trade places: a deeply nested text
    // has about one prefix per code unit, not worth copying.
    std::size_t kept = 0;
    for (LinePrefix prefix : m_tree.prefixes) {
        prefix.owner = m_blockNode[prefix.owner];
        if (prefix.owner != kNoNode) {
            m_tree.prefixes[kept++] = prefix;
        }
    }
    m_tree.prefixes.resize(kept);
    document.prefixes.swap(m_tree.prefixes);
}

std::uint32_t MarkdownScanner::openNode(MarkdownDocument& document, MdNodeType kind,
                                        std::uint32_t start, std::uint32_t end,
                                        std::uint32_t parent)
{
    while (!m_stack.empty() && m_stack.back() != parent) {
        document.nodes[m_stack.back()].subtreeEnd =
            static_cast<std::uint32_t>(document.nodes.size());
        m_stack.pop_back();
    }
    const auto index = static_cast<std::uint32_t>(document.nodes.size());
    MdNode& node = document.nodes.emplace_back();
    node.start = start;
    node.end = std::max(start, end);
    node.parent = parent;
    node.kind = kind;
    if (parent == kNoNode) {
        document.roots.push_back(index);
    }
    m_stack.push_back(index);
    return index;
}

void MarkdownScanner::addLocal(std::uint32_t start, std::uint32_t end, MdNodeType kind,
                               std::uint8_t rank)
{
    if (end > start) {
        inlines::InlineNode& node = m_local.emplace_back();
        node.start = start;
        node.end = end;
        node.kind = kind;
        node.rank = rank;
    }
}

void MarkdownScanner::parseInlines(const Segment* lines, std::size_t count)
{
    m_inlines.parse(lines, count, m_local);
}

void MarkdownScanner::sortLocal()
{
    const std::size_t count = m_local.size();
    if (count < kSmallSort) {
        sortStable(m_local.data(), m_local.data() + count);
        return;
    }
    // A long paragraph has about one node per code unit: sorting them by comparison was most
    // of its analysis. The starts lie within the leaf, so they are counted into buckets (a
    // stable linear pass) and only the few nodes sharing a start are ordered among themselves.
    // The parser finds most nodes in a few ordered runs (markup as it goes, emphasis at the
    // end, then the text between): a few runs are merged instead.
    std::uint32_t low = m_local.front().start;
    std::uint32_t high = low;
    m_runEnds.clear();
    for (std::size_t k = 1; k < count; ++k) {
        const std::uint32_t start = m_local[k].start;
        low = std::min(low, start);
        high = std::max(high, start);
        if (outerFirst(m_local[k], m_local[k - 1]) && m_runEnds.size() <= kMaxMergedRuns) {
            m_runEnds.push_back(k);
        }
    }
    if (m_runEnds.empty()) {
        return;
    }
    if (m_runEnds.size() < kMaxMergedRuns) {
        m_runEnds.push_back(count);
        mergeRuns();
        return;
    }
    m_bucketStart.assign(std::size_t{high - low} + 2, 0);
    for (const inlines::InlineNode& node : m_local) {
        ++m_bucketStart[node.start - low + 1];
    }
    for (std::size_t b = 1; b < m_bucketStart.size(); ++b) {
        m_bucketStart[b] += m_bucketStart[b - 1];
    }
    m_sorted.resize(count);
    for (const inlines::InlineNode& node : m_local) {
        m_sorted[m_bucketStart[node.start - low]++] = node;
    }
    // Each bucket now ends where the next begins; order those that hold more than one node.
    std::uint32_t begin = 0;
    for (std::size_t b = 0; b + 1 < m_bucketStart.size(); ++b) {
        const std::uint32_t end = m_bucketStart[b];
        if (end - begin > 1) {
            sortStable(m_sorted.data() + begin, m_sorted.data() + end);
        }
        begin = end;
    }
    m_local.swap(m_sorted);
}

void MarkdownScanner::mergeRuns()
{
    // Adjacent runs merged pairwise, earlier run first among equals: the same order as a
    // stable sort.
    m_sorted.resize(m_local.size());
    while (m_runEnds.size() > 1) {
        std::size_t begin = 0;
        std::size_t kept = 0;
        for (std::size_t r = 0; r < m_runEnds.size(); r += 2) {
            const std::size_t middle = m_runEnds[r];
            const std::size_t end = r + 1 < m_runEnds.size() ? m_runEnds[r + 1] : middle;
            std::merge(m_local.begin() + static_cast<std::ptrdiff_t>(begin),
                       m_local.begin() + static_cast<std::ptrdiff_t>(middle),
                       m_local.begin() + static_cast<std::ptrdiff_t>(middle),
                       m_local.begin() + static_cast<std::ptrdiff_t>(end),
                       m_sorted.begin() + static_cast<std::ptrdiff_t>(begin), outerFirst);
            m_runEnds[kept++] = static_cast<std::uint32_t>(end);
            begin = end;
        }
        m_runEnds.resize(kept);
        m_local.swap(m_sorted);
    }
}

void MarkdownScanner::appendLocalNodes(MarkdownDocument& document, std::uint32_t leaf)
{
    sortLocal();
    LeafNester nester(document.nodes, m_stack);
    for (const inlines::InlineNode& local : m_local) {
        nester.add(local);
    }
    nester.finish();
    (void)leaf;
    m_local.clear();
}

void MarkdownScanner::emitDefinitions(MarkdownDocument& document, const Block& block,
                                      std::uint32_t parent)
{
    for (std::uint32_t d = block.defBegin; d < block.defEnd; ++d) {
        const blocks::LinkDefinition& definition = m_tree.definitions[d];
        const std::uint32_t node = openNode(document, MdNodeType::link, definition.whole.start,
                                            definition.whole.end, parent);
        m_local.clear();
        addLocal(definition.openBracket.start, definition.openBracket.end, MdNodeType::linkMarker);
        addLocal(definition.label.start, definition.label.end, MdNodeType::text, 2);
        addLocal(definition.closeBracket.start, definition.closeBracket.end,
                 MdNodeType::linkMarker);
        addLocal(definition.destination.start, definition.destination.end,
                 MdNodeType::linkDestination);
        appendLocalNodes(document, node);
    }
}

void MarkdownScanner::emitParagraph(MarkdownDocument& document, const Block& block,
                                    std::uint32_t parent)
{
    const Segment* lines = m_tree.segments.data() + block.segBegin;
    const std::size_t count = block.segEnd - block.segBegin;

    // "Term" followed by lines starting with ": " is a definition list.
    std::size_t firstDefinition = 0;
    auto definitionColon = [this](const Segment& line) -> std::uint32_t {
        std::uint32_t p = line.start;
        while (p < line.end && isSpaceOrTab(m_text[p])) {
            ++p;
        }
        if (p < line.end && m_text[p] == u':' && (p + 1 == line.end || isSpaceOrTab(m_text[p + 1]))) {
            return p;
        }
        return kNoNode;
    };
    if (count >= 2 && m_text[lines[0].start] != u':') {
        for (std::size_t k = 1; k < count; ++k) {
            if (definitionColon(lines[k]) != kNoNode) {
                firstDefinition = k;
                break;
            }
        }
    }
    auto trimmedEnd = [this](const Segment& line) {
        std::uint32_t end = line.end;
        while (end > line.start && isAsciiSpace(m_text[end - 1])) {
            --end;
        }
        return end;
    };

    if (firstDefinition == 0) {
        openNode(document, MdNodeType::paragraph, block.start, block.end, parent);
        // The inline nodes arrive in tree order: straight into the tree, about one per code
        // unit of a dense paragraph, without a list of their own in between.
        m_inlines.find(lines, count);
        LeafNester nester(document.nodes, m_stack);
        m_inlines.emitInTreeOrder([&nester](const inlines::InlineNode& local) { nester.add(local); });
        nester.finish();
        return;
    }

    const std::uint32_t node =
        openNode(document, MdNodeType::definitionList, block.start, block.end, parent);
    m_local.clear();
    addLocal(lines[0].start, trimmedEnd(lines[firstDefinition - 1]),
             MdNodeType::definitionListTitle, 0);
    parseInlines(lines, firstDefinition);
    std::size_t k = firstDefinition;
    while (k < count) {
        std::size_t last = k + 1;
        while (last < count && definitionColon(lines[last]) == kNoNode) {
            ++last;
        }
        const std::uint32_t colon = definitionColon(lines[k]);
        addLocal(colon, trimmedEnd(lines[last - 1]), MdNodeType::definitionListDefinition, 0);
        m_lines.assign(lines + k, lines + last);
        std::uint32_t contentStart = colon + 1;
        while (contentStart < m_lines[0].end && isSpaceOrTab(m_text[contentStart])) {
            ++contentStart;
        }
        m_lines[0].start = contentStart;
        parseInlines(m_lines.data(), m_lines.size());
        k = last;
    }
    appendLocalNodes(document, node);
}

void MarkdownScanner::emitHeading(MarkdownDocument& document, const Block& block,
                                  std::uint32_t parent)
{
    const std::uint32_t node =
        openNode(document, headingKind(block.level), block.start, block.end, parent);
    m_local.clear();
    addLocal(block.markerA.start, block.markerA.end, MdNodeType::headingMarker);
    addLocal(block.markerB.start, block.markerB.end, MdNodeType::headingMarker);

    m_lines.assign(m_tree.segments.begin() + block.segBegin,
                   m_tree.segments.begin() + block.segEnd);
    if (!m_lines.empty()) {
        Segment& last = m_lines.back();
        while (last.end > last.start && isAsciiSpace(m_text[last.end - 1])) {
            --last.end;
        }
        // A trailing attribute block "{#id .class}" belongs to the heading, not its text.
        if (last.end > last.start && m_text[last.end - 1] == u'}') {
            for (std::uint32_t open = last.end - 1; open-- > last.start;) {
                if (m_text[open] != u'{') {
                    continue;
                }
                if (open > last.start && !isSpaceOrTab(m_text[open - 1])) {
                    continue;
                }
                const std::u16string_view window = m_text.substr(0, last.end);
                const scan::AttributeBlock attributes = scan::attributeBlock(window, open);
                if (attributes.end != last.end) {
                    continue;
                }
                addLocal(open, open + 1, MdNodeType::extAttrDelim);
                for (const scan::AttributePart& part : attributes.parts) {
                    static constexpr MdNodeType kKinds[] = {
                        MdNodeType::extAttrTag, MdNodeType::extAttrClass, MdNodeType::extAttrKey,
                        MdNodeType::extAttrEq, MdNodeType::extAttrValue};
                    addLocal(part.start, part.end, kKinds[static_cast<int>(part.kind)]);
                }
                addLocal(last.end - 1, last.end, MdNodeType::extAttrDelim);
                last.end = open;
                while (last.end > last.start && isSpaceOrTab(m_text[last.end - 1])) {
                    --last.end;
                }
                break;
            }
        }
        const std::uint32_t textStart = m_lines.front().start;
        const std::uint32_t textEnd = m_lines.back().end;
        if (textEnd > textStart) {
            document.headings.push_back({block.level, textStart, textEnd});
            parseInlines(m_lines.data(), m_lines.size());
        }
    }
    appendLocalNodes(document, node);
}

std::uint32_t MarkdownScanner::addLanguage(MarkdownDocument& document, Span span)
{
    if (span.empty()) {
        return 0;
    }
    document.languages.push_back(toUtf8(m_text.substr(span.start, span.end - span.start)));
    return static_cast<std::uint32_t>(document.languages.size());
}

void MarkdownScanner::emitCodeBlock(MarkdownDocument& document, const Block& block,
                                    std::uint32_t parent)
{
    const std::uint32_t node =
        openNode(document, MdNodeType::codeBlock, block.start, block.end, parent);
    const std::uint32_t language = addLanguage(document, block.markerB);
    document.nodes[node].meta = language;
    m_local.clear();
    addLocal(block.markerA.start, block.markerA.end, MdNodeType::codeFence);
    addLocal(block.markerB.start, block.markerB.end, MdNodeType::codeLang);
    addLocal(block.markerC.start, block.markerC.end, MdNodeType::codeFence);
    std::uint32_t contentIndex = kNoNode;
    if (block.segBegin < block.segEnd) {
        const std::uint32_t start = m_tree.segments[block.segBegin].start;
        const std::uint32_t end = m_tree.segments[block.segEnd - 1].end;
        if (end > start) {
            contentIndex = static_cast<std::uint32_t>(m_local.size());
            addLocal(start, end, MdNodeType::codeBlockContent);
        }
    }
    const auto first = static_cast<std::uint32_t>(document.nodes.size());
    appendLocalNodes(document, node);
    if (contentIndex != kNoNode) {
        for (std::uint32_t i = first; i < document.nodes.size(); ++i) {
            if (document.nodes[i].kind == MdNodeType::codeBlockContent) {
                document.nodes[i].meta = language;
            }
        }
    }
}

void MarkdownScanner::emitTable(MarkdownDocument& document, const Block& block,
                                std::uint32_t parent)
{
    const std::uint32_t node =
        openNode(document, MdNodeType::table, block.start, block.end, parent);
    m_local.clear();
    for (std::uint32_t r = block.rowBegin; r < block.rowEnd; ++r) {
        const blocks::TableRow& row = m_tree.rows[r];
        if (row.kind == blocks::RowKind::delimiter) {
            continue;
        }
        addLocal(row.line.start, row.line.end,
                 row.kind == blocks::RowKind::header ? MdNodeType::tableHead
                                                     : MdNodeType::tableRow,
                 0);
        scan::splitRowCells(m_text, row.line.start, row.line.end, m_cells);
        for (const scan::CellSpan& cell : m_cells) {
            if (cell.end <= cell.start) {
                continue;
            }
            addLocal(cell.start, cell.end, MdNodeType::tableCell, 0);
            const Segment line{cell.start, cell.end};
            parseInlines(&line, 1);
        }
    }
    appendLocalNodes(document, node);
}

} // namespace vesko::markdown
