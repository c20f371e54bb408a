#include "markdown/incremental_scanner.h"

#include "markdown/char_class.h"

#include <algorithm>
#include <cstring>

namespace vesko::markdown {

namespace {

// Length of the common start of a and b; compares in blocks first, which is what a long
// unchanged note costs on every keystroke.
std::size_t commonPrefix(std::u16string_view a, std::u16string_view b)
{
    constexpr std::size_t kBlock = 256;
    const std::size_t limit = std::min(a.size(), b.size());
    std::size_t i = 0;
    while (i + kBlock <= limit &&
           std::memcmp(a.data() + i, b.data() + i, kBlock * sizeof(char16_t)) == 0) {
        i += kBlock;
    }
    while (i < limit && a[i] == b[i]) {
        ++i;
    }
    return i;
}

// Length of the common end of a and b, at most limit.
std::size_t commonSuffix(std::u16string_view a, std::u16string_view b, std::size_t limit)
{
    constexpr std::size_t kBlock = 256;
    std::size_t n = 0;
    while (n + kBlock <= limit &&
           std::memcmp(a.data() + a.size() - n - kBlock, b.data() + b.size() - n - kBlock,
                       kBlock * sizeof(char16_t)) == 0) {
        n += kBlock;
    }
    while (n < limit && a[a.size() - n - 1] == b[b.size() - n - 1]) {
        ++n;
    }
    return n;
}

bool carriesLanguage(const MdNode& node)
{
    return node.meta != 0 &&
           (node.kind == MdNodeType::codeBlock || node.kind == MdNodeType::codeBlockContent);
}

std::uint32_t shifted(std::uint32_t offset, std::int64_t delta)
{
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(offset) + delta);
}

// A node after an edit: its offsets move by delta units, and the indices it holds (parent,
// subtree end, a list item's marker) by nodeDelta places where they are at or past edge.
void shiftNode(MdNode& node, std::int64_t delta, std::int64_t nodeDelta, std::uint32_t edge)
{
    node.start = shifted(node.start, delta);
    node.end = shifted(node.end, delta);
    if (node.parent != kNoNode && node.parent >= edge) {
        node.parent = shifted(node.parent, nodeDelta);
    }
    node.subtreeEnd = shifted(node.subtreeEnd, nodeDelta);
    if (node.kind == MdNodeType::listItem && node.meta != 0) {
        node.meta = shifted(node.meta, nodeDelta);
    }
}

// Index of the first root node starting at or after offset, and that node's index.
struct RootCut {
    std::size_t root = 0;
    std::uint32_t node = 0;
};

RootCut rootCut(const MarkdownDocument& document, std::uint32_t offset)
{
    const auto it = std::partition_point(document.roots.begin(), document.roots.end(),
                                         [&](std::uint32_t root) {
                                             return document.nodes[root].start < offset;
                                         });
    RootCut cut;
    cut.root = static_cast<std::size_t>(it - document.roots.begin());
    cut.node = it == document.roots.end() ? static_cast<std::uint32_t>(document.nodes.size()) : *it;
    return cut;
}

// Replaces items [from, to) of items by those of with, each passed through adjust.
template <typename T, typename Adjust>
void replaceRun(std::vector<T>& items, std::size_t from, std::size_t to, const std::vector<T>& with,
                Adjust adjust)
{
    const std::size_t removed = to - from;
    if (with.size() > removed) {
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(to), with.size() - removed, T{});
    } else if (with.size() < removed) {
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(from + with.size()),
                    items.begin() + static_cast<std::ptrdiff_t>(to));
    }
    for (std::size_t i = 0; i < with.size(); ++i) {
        items[from + i] = adjust(with[i]);
    }
}

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

// Whether the line [start, end) could be a closing code fence: any line whose first
// character after white space is a fence character is taken as one.
bool mayCloseFence(std::u16string_view text, std::size_t start, std::size_t end)
{
    while (start < end && (text[start] == u' ' || text[start] == u'\t')) {
        ++start;
    }
    return start < end && (text[start] == u'`' || text[start] == u'~');
}

// Characters through which a line of a paragraph can take part in inline syntax beyond its
// own plain words, or become something else than a continuation line: markup, escapes,
// entities, autolinks (the scheme colon, the mail at sign), link titles and destinations,
// attribute blocks, table cells, and line breaks.
bool interactsAcrossLines(char16_t c)
{
    switch (c) {
    case u'\\':
    case u'`':
    case u'*':
    case u'_':
    case u'~':
    case u'[':
    case u']':
    case u'!':
    case u'<':
    case u'>':
    case u'$':
    case u'^':
    case u'|':
    case u'(':
    case u')':
    case u'&':
    case u':':
    case u'@':
    case u'"':
    case u'\'':
    case u'{':
    case u'}':
    case u'\n':
    case u'\r':
    case u'\0':
        return true;
    default:
        return false;
    }
}

// Characters that open constructs whose extent can depend on the plain words of a later line
// of the paragraph: raw HTML (attribute syntax), brackets (reference labels, destinations),
// attribute blocks.
bool opensWordDependentSpan(char16_t c)
{
    return c == u'<' || c == u'[' || c == u']' || c == u'{';
}

} // namespace

void IncrementalScanner::scan(std::u16string_view previous, std::u16string_view text,
                              MarkdownDocument& document)
{
    if (m_valid && scanEdit(previous, text, document)) {
        return;
    }
    scanAll(text, document);
}

void IncrementalScanner::scanAll(std::u16string_view text, MarkdownDocument& document)
{
    m_valid = false;
    m_scanner.scan(text, document);
    const blocks::BlockTree& tree = m_scanner.tree();
    m_cleanLines = tree.cleanLines;
    m_definitionStarts.clear();
    for (const blocks::LinkDefinition& definition : tree.definitions) {
        m_definitionStarts.push_back(definition.whole.start);
    }
    std::sort(m_definitionStarts.begin(), m_definitionStarts.end());
    m_references = tree.references;
    m_openerFreeStart = m_openerFreeEnd = 0;
    m_valid = true;
    m_lastIncremental = false;
    m_lastScanned = text.size();
}

bool IncrementalScanner::scanEdit(std::u16string_view previous, std::u16string_view text,
                                  MarkdownDocument& document)
{
    if (document.textLength != previous.size() || m_cleanLines.empty()) {
        return false;
    }
    const std::size_t prefix = commonPrefix(previous, text);
    if (prefix == previous.size() && prefix == text.size()) {
        const auto end = static_cast<std::uint32_t>(text.size());
        m_lastEdit = {end, end, 0, 0, document.roots.size(), document.roots.size()};
        m_lastIncremental = true;
        m_lastScanned = 0;
        return true;
    }
    const std::size_t suffix =
        commonSuffix(previous, text, std::min(previous.size(), text.size()) - prefix);
    const std::size_t oldEditEnd = previous.size() - suffix;
    const std::int64_t delta =
        static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(previous.size());

    // A leading metadata block is recognised by reading on from the first line until its
    // closing line: one the old text had ends before any clean line, but otherwise an edit
    // anywhere below could make one.
    const bool oldMetadata =
        !document.nodes.empty() && document.nodes.front().kind == MdNodeType::metadataBlock;
    const bool mayOpenMetadata = text.substr(0, 3) == u"---";
    if (!(mayOpenMetadata && !oldMetadata) &&
        editParagraphLine(previous, text, prefix, oldEditEnd, document)) {
        return true;
    }
    m_openerFreeStart = m_openerFreeEnd = 0;
    if (!(mayOpenMetadata && !oldMetadata) &&
        (editFenceContent(previous, text, prefix, oldEditEnd, document) ||
         editListItems(previous, text, prefix, oldEditEnd, document))) {
        return true;
    }

    // From the last clean line before the first changed unit: lines from there on may start
    // differently, those before may not.
    const auto afterFrom =
        std::lower_bound(m_cleanLines.begin(), m_cleanLines.end(), static_cast<std::uint32_t>(prefix));
    const std::uint32_t from = afterFrom == m_cleanLines.begin() ? 0 : *(afterFrom - 1);
    if (mayOpenMetadata && (from == 0 || !oldMetadata)) {
        return false;
    }

    // To the first old clean line whose preceding line end is unchanged, when one is left
    // before the end; the new text must be clean there too.
    const auto afterTo = std::upper_bound(m_cleanLines.begin(), m_cleanLines.end(),
                                          static_cast<std::uint32_t>(oldEditEnd));
    std::uint32_t oldTo = static_cast<std::uint32_t>(previous.size());
    if (afterTo != m_cleanLines.end() && *afterTo < previous.size()) {
        oldTo = *afterTo;
    }

    const auto touchesDefinition = [this](std::uint32_t start, std::uint32_t end) {
        const auto it =
            std::lower_bound(m_definitionStarts.begin(), m_definitionStarts.end(), start);
        return it != m_definitionStarts.end() && *it < end;
    };
    const auto scanSlice = [&](std::uint32_t to) {
        const std::uint32_t newTo = shifted(to, delta);
        m_scanner.scan(text.substr(from, newTo - from), m_slice, from == 0, &m_references);
        return newTo - from;
    };

    if (touchesDefinition(from, oldTo)) {
        return false;
    }
    std::uint32_t scanned = scanSlice(oldTo);
    if (oldTo < previous.size()) {
        const std::vector<std::uint32_t>& clean = m_scanner.tree().cleanLines;
        if (clean.empty() || clean.back() != scanned) {
            // The edit reaches further (an opened fence, a joined paragraph): to the end.
            oldTo = static_cast<std::uint32_t>(previous.size());
            if (touchesDefinition(from, oldTo)) {
                return false;
            }
            scanned = scanSlice(oldTo);
        }
    }
    if (!m_scanner.tree().definitions.empty()) {
        return false; // the reference labels may have changed: every paragraph may resolve anew
    }

    splice(document, from, oldTo, delta, static_cast<std::uint32_t>(text.size()));

    // The clean lines and definition starts follow the same splice.
    m_sliceClean.clear();
    for (const std::uint32_t line : m_cleanLines) {
        if (line >= from) {
            break;
        }
        m_sliceClean.push_back(line);
    }
    for (const std::uint32_t line : m_scanner.tree().cleanLines) {
        m_sliceClean.push_back(from + line);
    }
    if (oldTo < previous.size()) {
        for (auto it = std::upper_bound(m_cleanLines.begin(), m_cleanLines.end(), oldTo);
             it != m_cleanLines.end(); ++it) {
            m_sliceClean.push_back(shifted(*it, delta));
        }
    }
    m_cleanLines.swap(m_sliceClean);
    for (std::uint32_t& start : m_definitionStarts) {
        if (start >= oldTo) {
            start = shifted(start, delta);
        }
    }
    m_lastIncremental = true;
    m_lastScanned = scanned;
    return true;
}

bool IncrementalScanner::editFenceContent(std::u16string_view previous, std::u16string_view text,
                                          std::size_t prefix, std::size_t oldEditEnd,
                                          MarkdownDocument& document)
{
    // The root holding the edit, a fenced code block (its first child is the opening fence).
    const RootCut cut = rootCut(document, static_cast<std::uint32_t>(prefix));
    if (cut.root == 0) {
        return false;
    }
    const std::uint32_t root = document.roots[cut.root - 1];
    const MdNode block = document.nodes[root];
    const std::uint32_t blockStart = block.start;
    const std::uint32_t blockEnd = block.end;
    if (block.kind != MdNodeType::codeBlock || block.subtreeEnd <= root + 1 ||
        document.nodes[root + 1].kind != MdNodeType::codeFence) {
        return false;
    }
    std::uint32_t content = kNoNode;
    for (std::uint32_t i = root + 1; i < block.subtreeEnd; ++i) {
        if (document.nodes[i].kind == MdNodeType::codeBlockContent) {
            content = i;
        }
    }
    if (content == kNoNode) {
        return false;
    }
    // The content runs from its first line's start (past the indentation the fence strips) to
    // its last line's end. Strictly after that start the first line's stripping cannot change;
    // up to that end, when a line break follows it, the last line ends delta later; when the
    // text ends there, at the new text's last line end. A carriage return beside the edit
    // could join or split a line break: not handled here.
    const std::uint32_t contentStart = document.nodes[content].start;
    const std::uint32_t contentEnd = document.nodes[content].end;
    if (prefix <= contentStart || oldEditEnd > contentEnd) {
        return false;
    }
    const std::int64_t delta =
        static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(previous.size());
    const auto newEditEnd = static_cast<std::size_t>(static_cast<std::int64_t>(oldEditEnd) + delta);
    const bool atTextEnd = contentEnd == previous.size();
    std::size_t newContentEnd = newEditEnd;
    if (atTextEnd) {
        newContentEnd = text.size();
        if (newContentEnd > 0 && isLineBreak(text[newContentEnd - 1])) {
            --newContentEnd;
            if (text[newContentEnd] == u'\n' && newContentEnd > 0 && text[newContentEnd - 1] == u'\r') {
                --newContentEnd;
            }
        }
        if (newContentEnd <= contentStart) {
            return false;
        }
    }
    if (previous[prefix - 1] == u'\r' ||
        (oldEditEnd > prefix && previous[oldEditEnd - 1] == u'\r') ||
        (atTextEnd && newContentEnd < prefix) ||
        (newEditEnd > prefix && text[newEditEnd - 1] == u'\r')) {
        return false;
    }
    // Every new line the edit touched stays content unless it could close the fence; the
    // lines it did not touch are what they were.
    std::size_t lineStart = prefix;
    while (lineStart > 0 && !isLineBreak(text[lineStart - 1])) {
        --lineStart;
    }
    const std::size_t firstLine = lineStart;
    std::size_t lineEnd = lineStart;
    while (true) {
        while (lineEnd < text.size() && !isLineBreak(text[lineEnd])) {
            ++lineEnd;
        }
        if (mayCloseFence(text, lineStart, lineEnd)) {
            return false;
        }
        if (lineEnd >= newEditEnd) {
            break;
        }
        lineEnd += text[lineEnd] == u'\r' && lineEnd + 1 < text.size() && text[lineEnd + 1] == u'\n'
                       ? 2
                       : 1;
        lineStart = lineEnd;
    }

    const auto editEnd = static_cast<std::uint32_t>(oldEditEnd);
    for (std::size_t i = root; i < document.nodes.size(); ++i) {
        MdNode& node = document.nodes[i];
        if (atTextEnd && node.end == contentEnd) {
            // The block is the last thing in the text and ends with its content.
            node.end = static_cast<std::uint32_t>(newContentEnd);
            continue;
        }
        if (node.start >= editEnd) {
            node.start = shifted(node.start, delta);
        }
        if (node.end >= editEnd) {
            node.end = shifted(node.end, delta);
        }
    }
    const auto prefixCut = std::partition_point(
        document.prefixes.begin(), document.prefixes.end(),
        [&](const LinePrefix& linePrefix) { return linePrefix.start < editEnd; });
    for (auto it = prefixCut; it != document.prefixes.end(); ++it) {
        it->start = shifted(it->start, delta);
        it->end = shifted(it->end, delta);
        if (it->markerStart < it->markerEnd) {
            it->markerStart = shifted(it->markerStart, delta);
            it->markerEnd = shifted(it->markerEnd, delta);
        }
    }
    shiftTail(document, editEnd, delta, text.size());
    // The writer walks the block again: a handful of nodes.
    m_lastEdit = {blockStart, blockEnd, delta, 0, cut.root - 1, cut.root};
    m_lastIncremental = true;
    m_lastScanned = lineEnd - firstLine;
    return true;
}

bool IncrementalScanner::editParagraphLine(std::u16string_view previous,
                                           std::u16string_view text, std::size_t prefix,
                                           std::size_t oldEditEnd, MarkdownDocument& document)
{
    // Why this is exact. The edited line L is a continuation line of a paragraph P, neither
    // its first nor its last (a line break of P on each side), starting with a character
    // that is no ASCII punctuation and no digit and stays: whatever follows it, no block
    // starts on L and P's lines keep their places. The inline parser's decisions depend on
    // the words of L only through the characters interactsAcrossLines lists, which L held
    // none of and holds none of, and through constructs whose extent words decide (raw HTML
    // attributes, reference labels, destinations, attribute blocks), which need an opener
    // from opensWordDependentSpan in P, which holds none. So what L held and holds is what
    // it parses to alone, under P, and the rest of P is what it was, shifted.
    const auto& nodes = document.nodes;
    if (prefix == 0 || nodes.empty()) {
        return false;
    }
    std::size_t lineStart = prefix;
    while (lineStart > 0 && !isLineBreak(previous[lineStart - 1])) {
        --lineStart;
    }
    std::size_t oldLineEnd = oldEditEnd;
    while (oldLineEnd < previous.size() && !isLineBreak(previous[oldLineEnd])) {
        ++oldLineEnd;
    }
    if (lineStart == 0 || oldLineEnd >= previous.size() || previous[oldLineEnd] != u'\n') {
        return false;
    }
    const auto firstStartingAt = [&](std::size_t offset) {
        return static_cast<std::uint32_t>(
            std::partition_point(nodes.begin(), nodes.end(),
                                 [&](const MdNode& node) { return node.start < offset; }) -
            nodes.begin());
    };
    // The line break before L, L's nodes [first, last) and the line break after it, all
    // children of P.
    const std::uint32_t first = firstStartingAt(lineStart);
    const std::uint32_t last = firstStartingAt(oldLineEnd);
    if (first == 0 || first >= last || last >= nodes.size()) {
        return false;
    }
    const MdNode& before = nodes[first - 1];
    const std::uint32_t paragraph = before.parent;
    const bool breakBefore =
        before.kind == MdNodeType::softBreak || before.kind == MdNodeType::hardBreak;
    if (!breakBefore || before.end != lineStart || paragraph == kNoNode ||
        nodes[paragraph].kind != MdNodeType::paragraph || nodes[first].parent != paragraph ||
        nodes[last].parent != paragraph || nodes[last].kind != MdNodeType::softBreak ||
        nodes[last].start != oldLineEnd) {
        return false;
    }
    const std::uint32_t contentStart = nodes[first].start;
    if (contentStart >= prefix || chars::isAsciiPunct(previous[contentStart]) ||
        chars::isAsciiDigit(previous[contentStart]) ||
        chars::isAsciiSpace(previous[oldLineEnd - 1])) {
        return false;
    }
    const std::int64_t delta =
        static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(previous.size());
    const auto newLineEnd =
        static_cast<std::uint32_t>(static_cast<std::int64_t>(oldLineEnd) + delta);
    if (newLineEnd <= prefix || chars::isAsciiSpace(text[newLineEnd - 1])) {
        return false;
    }
    const auto interacts = [](std::u16string_view stretch) {
        return std::any_of(stretch.begin(), stretch.end(), interactsAcrossLines);
    };
    if (interacts(previous.substr(contentStart, oldLineEnd - contentStart)) ||
        interacts(text.substr(contentStart, newLineEnd - contentStart))) {
        return false;
    }
    // The paragraph's openers are looked for once; an edit taken here adds none.
    const MdNode& block = nodes[paragraph];
    if (m_openerFreeStart != block.start || m_openerFreeEnd != block.end) {
        const std::u16string_view whole = previous.substr(block.start, block.end - block.start);
        if (std::any_of(whole.begin(), whole.end(), opensWordDependentSpan)) {
            return false;
        }
    }

    // An extended autolink's domain check stops one short of the content's end, where in
    // place the line break would have been read: a "www." in L's last word may read otherwise
    // alone.
    std::size_t lastWord = newLineEnd;
    while (lastWord > contentStart && !chars::isAsciiSpace(text[lastWord - 1])) {
        --lastWord;
    }
    if (text.substr(lastWord, newLineEnd - lastWord).find(u"www.") != std::u16string_view::npos) {
        return false;
    }

    // L's content alone, nested under P as the scanner nests a leaf's inline nodes.
    const blocks::Segment segment{contentStart, newLineEnd};
    m_lineInlines.setSource(text, &m_references);
    m_lineNodes.clear();
    m_lineInlines.parse(&segment, 1, m_lineNodes);
    m_lineTree.clear();
    m_lineStack.clear();
    for (const inlines::InlineNode& local : m_lineNodes) {
        while (!m_lineStack.empty() && !(m_lineTree[m_lineStack.back()].start <= local.start &&
                                         local.start < m_lineTree[m_lineStack.back()].end)) {
            m_lineTree[m_lineStack.back()].subtreeEnd =
                first + static_cast<std::uint32_t>(m_lineTree.size());
            m_lineStack.pop_back();
        }
        MdNode node;
        node.start = std::max(local.start, contentStart);
        node.end = std::min(local.end, newLineEnd);
        if (!m_lineStack.empty()) {
            node.end = std::min(node.end, m_lineTree[m_lineStack.back()].end);
        }
        if (node.end <= node.start) {
            continue;
        }
        node.parent = m_lineStack.empty() ? paragraph : first + m_lineStack.back();
        node.kind = local.kind;
        m_lineStack.push_back(static_cast<std::uint32_t>(m_lineTree.size()));
        m_lineTree.push_back(node);
    }
    const auto newCount = static_cast<std::uint32_t>(m_lineTree.size());
    for (const std::uint32_t open : m_lineStack) {
        m_lineTree[open].subtreeEnd = first + newCount;
    }
    if (m_lineTree.empty() || m_lineTree.front().start != contentStart) {
        return false;
    }

    // Everything after L moves by delta units and newCount - (last - first) places; P and
    // its ancestors end later.
    const std::int64_t nodeDelta =
        static_cast<std::int64_t>(newCount) - static_cast<std::int64_t>(last - first);
    const auto moveIndex = [&](std::uint32_t index) {
        return index >= last ? shifted(index, nodeDelta) : index;
    };
    for (std::size_t i = last; i < document.nodes.size(); ++i) {
        shiftNode(document.nodes[i], delta, nodeDelta, last);
    }
    for (std::uint32_t up = paragraph; up != kNoNode; up = document.nodes[up].parent) {
        document.nodes[up].end = shifted(document.nodes[up].end, delta);
        document.nodes[up].subtreeEnd = shifted(document.nodes[up].subtreeEnd, nodeDelta);
    }
    replaceRun(document.nodes, first, last, m_lineTree, [](const MdNode& node) { return node; });
    for (std::uint32_t& root : document.roots) {
        root = moveIndex(root);
    }
    const auto edge = static_cast<std::uint32_t>(oldLineEnd);
    const auto prefixCut = std::partition_point(
        document.prefixes.begin(), document.prefixes.end(),
        [&](const LinePrefix& linePrefix) { return linePrefix.start < edge; });
    for (auto it = prefixCut; it != document.prefixes.end(); ++it) {
        it->start = shifted(it->start, delta);
        it->end = shifted(it->end, delta);
        if (it->markerStart < it->markerEnd) {
            it->markerStart = shifted(it->markerStart, delta);
            it->markerEnd = shifted(it->markerEnd, delta);
        }
    }
    for (LinePrefix& linePrefix : document.prefixes) {
        linePrefix.owner = moveIndex(linePrefix.owner);
    }
    shiftTail(document, edge, delta, text.size());
    m_openerFreeStart = document.nodes[paragraph].start;
    m_openerFreeEnd = document.nodes[paragraph].end;

    // The writer walks L's nodes again, up to the line break after it.
    m_lastEdit = {};
    m_lastEdit.from = contentStart;
    m_lastEdit.oldTo = edge;
    m_lastEdit.delta = delta;
    m_lastEdit.parent = paragraph;
    m_lastEdit.childBegin = first;
    m_lastEdit.childEnd = first + newCount;
    m_lastIncremental = true;
    m_lastScanned = newLineEnd - lineStart;
    return true;
}

bool IncrementalScanner::editListItems(std::u16string_view previous, std::u16string_view text,
                                       std::size_t prefix, std::size_t oldEditEnd,
                                       MarkdownDocument& document)
{
    // Why this is exact. The text before the edit is unchanged, so a full scan of the new
    // text reaches item A's line in the state it had; A's line is unchanged too, and it opened
    // an item of the list at the margin, so after it the state is the list, item A and what
    // A's line opened. A scan of the text from A on, started empty, opens a list and the same
    // item (at the margin no item continues, and the open blocks could only take the line as
    // a lazy continuation or a setext underline, which the old analysis did not and an empty
    // state cannot) and goes on in step with the full scan. Item B's line is unchanged and at the
    // margin, so it continues no item (an item's content is indented), and if that scan still
    // finds it an item of its one list, the full scan does as well and is in the old state
    // after it: the list (same marker, as B continues it) and item B with what its line
    // opened. From there on the old analysis holds.
    const RootCut cut = rootCut(document, static_cast<std::uint32_t>(prefix));
    if (cut.root == 0) {
        return false;
    }
    const std::uint32_t list = document.roots[cut.root - 1];
    const MdNode listNode = document.nodes[list];
    if (listNode.kind != MdNodeType::list) {
        return false;
    }
    const auto& nodes = document.nodes;
    const auto firstAfter = [&](std::size_t offset) {
        return static_cast<std::uint32_t>(
            std::partition_point(nodes.begin() + list + 1, nodes.begin() + listNode.subtreeEnd,
                                 [&](const MdNode& node) { return node.start <= offset; }) -
            nodes.begin());
    };
    const auto itemOf = [&](std::uint32_t node) {
        while (nodes[node].parent != list) {
            node = nodes[node].parent;
        }
        return node;
    };
    const auto atMargin = [&](std::uint32_t item) {
        const std::uint32_t start = nodes[item].start;
        return start == 0 || isLineBreak(previous[start - 1]);
    };
    // A: the last item starting at or before the edit whose line ends (with its line break)
    // before it.
    std::uint32_t itemA = firstAfter(prefix);
    if (itemA == list + 1) {
        return false;
    }
    itemA = itemOf(itemA - 1);
    for (int tries = 0; tries < 2; ++tries) {
        std::size_t lineEnd = nodes[itemA].start;
        while (lineEnd < prefix && !isLineBreak(previous[lineEnd])) {
            ++lineEnd;
        }
        if (lineEnd < prefix && previous[prefix - 1] != u'\r') {
            break;
        }
        // The edit is on A's line: take the item before it.
        if (itemA == list + 1 || tries == 1) {
            return false;
        }
        itemA = itemOf(itemA - 1);
    }
    // B: the first item starting after the edit. A list that ends the text needs none: the
    // scan from A then runs in step with the full one to the end.
    const bool endsText = cut.root == document.roots.size() && listNode.subtreeEnd == nodes.size();
    std::uint32_t itemB = firstAfter(oldEditEnd);
    if (itemB < listNode.subtreeEnd) {
        itemB = itemOf(itemB);
        if (nodes[itemB].start <= oldEditEnd) {
            itemB = nodes[itemB].subtreeEnd;
        }
    }
    const bool toEnd = itemB >= listNode.subtreeEnd;
    if ((toEnd && !endsText) || (!toEnd && nodes[itemB].start <= oldEditEnd)) {
        return false;
    }
    if (!atMargin(itemA) || (!toEnd && !atMargin(itemB))) {
        return false;
    }
    const std::uint32_t from = nodes[itemA].start;
    const auto oldTo = toEnd ? static_cast<std::uint32_t>(previous.size()) : nodes[itemB].start;
    for (const std::uint32_t start : m_definitionStarts) {
        if (start >= from && start < oldTo) {
            return false;
        }
    }
    const std::int64_t delta =
        static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(previous.size());
    const std::uint32_t newTo = shifted(oldTo, delta);
    std::size_t sliceEnd = newTo;
    while (sliceEnd < text.size() && !isLineBreak(text[sliceEnd])) {
        ++sliceEnd;
    }
    m_scanner.scan(text.substr(from, sliceEnd - from), m_slice, false, &m_references);
    if (!m_scanner.tree().definitions.empty() || m_slice.roots.size() != 1 ||
        m_slice.nodes.front().kind != MdNodeType::list) {
        return false;
    }
    // Item B must be one of the slice's list's own items.
    const std::uint32_t sliceB = newTo - from;
    auto sliceItemB = static_cast<std::uint32_t>(toEnd ? m_slice.nodes.size() : 0);
    for (std::uint32_t i = 1; !toEnd && i < m_slice.nodes.size(); i = m_slice.nodes[i].subtreeEnd) {
        if (m_slice.nodes[i].start >= sliceB) {
            sliceItemB = m_slice.nodes[i].start == sliceB ? i : 0;
            break;
        }
    }
    if (sliceItemB == 0) {
        return false;
    }
    const std::uint32_t sliceListEnd = m_slice.nodes.front().end + from;
    if (toEnd) {
        // Those of the slice (the text's end, at most) replace those after A.
        while (!m_cleanLines.empty() && m_cleanLines.back() > from) {
            m_cleanLines.pop_back();
        }
        for (const std::uint32_t line : m_scanner.tree().cleanLines) {
            if (line > 0) {
                m_cleanLines.push_back(from + line);
            }
        }
    } else {
        for (std::uint32_t& line : m_cleanLines) {
            if (line >= oldTo) {
                line = shifted(line, delta);
            }
        }
    }
    graft(document, list, itemA, itemB, sliceItemB, from, oldTo, delta,
          static_cast<std::uint32_t>(text.size()));
    if (toEnd) {
        document.nodes[list].end = sliceListEnd; // it ends with its last item
    }
    for (std::uint32_t& start : m_definitionStarts) {
        if (start >= oldTo) {
            start = shifted(start, delta);
        }
    }
    m_lastIncremental = true;
    m_lastScanned = sliceEnd - from;
    return true;
}

void IncrementalScanner::graft(MarkdownDocument& document, std::uint32_t list,
                               std::uint32_t itemA, std::uint32_t itemB, std::uint32_t sliceItemB,
                               std::uint32_t from, std::uint32_t oldTo, std::int64_t delta,
                               std::uint32_t newLength)
{
    // The slice's list node goes, its items up to B's replace A up to B of the list.
    MarkdownDocument& slice = m_slice;
    const std::uint32_t sliceTo = shifted(oldTo, delta) - from;
    std::uint32_t sliceLanguages = 0;
    for (std::uint32_t i = 1; i < sliceItemB; ++i) {
        if (slice.nodes[i].kind == MdNodeType::codeBlock && slice.nodes[i].meta != 0) {
            ++sliceLanguages;
        }
    }
    slice.languages.resize(sliceLanguages);
    slice.nodes.resize(sliceItemB);
    slice.nodes.erase(slice.nodes.begin());
    std::erase_if(slice.prefixes, [&](const LinePrefix& p) { return p.start >= sliceTo; });
    std::erase_if(slice.headings, [&](const HeadingSpan& h) { return h.start >= sliceTo; });

    document.textLength = newLength;
    const std::int64_t nodeDelta = static_cast<std::int64_t>(itemA) +
                                   static_cast<std::int64_t>(slice.nodes.size()) -
                                   static_cast<std::int64_t>(itemB);
    const auto moveIndex = [&](std::uint32_t index) {
        return index >= itemB ? shifted(index, nodeDelta) : index;
    };
    std::uint32_t replacedLanguages = 0;
    for (std::uint32_t i = itemA; i < itemB; ++i) {
        if (document.nodes[i].kind == MdNodeType::codeBlock && document.nodes[i].meta != 0) {
            ++replacedLanguages;
        }
    }
    std::size_t firstLanguage = document.nodes.size();
    for (std::size_t i = itemB; i < document.nodes.size(); ++i) {
        MdNode& node = document.nodes[i];
        shiftNode(node, delta, nodeDelta, itemB);
        if (firstLanguage == document.nodes.size() && carriesLanguage(node)) {
            firstLanguage = i;
        }
    }
    MdNode& listNode = document.nodes[list];
    listNode.end = shifted(listNode.end, delta);
    listNode.subtreeEnd = shifted(listNode.subtreeEnd, nodeDelta);

    const std::uint32_t languagesAfter =
        firstLanguage < document.nodes.size() ? document.nodes[firstLanguage].meta - 1
                                              : static_cast<std::uint32_t>(document.languages.size());
    const std::uint32_t languagesBefore = languagesAfter - replacedLanguages;
    const std::int64_t languageDelta = static_cast<std::int64_t>(sliceLanguages) -
                                       static_cast<std::int64_t>(replacedLanguages);
    if (languageDelta != 0) {
        for (std::size_t i = firstLanguage; i < document.nodes.size(); ++i) {
            if (carriesLanguage(document.nodes[i])) {
                document.nodes[i].meta = shifted(document.nodes[i].meta, languageDelta);
            }
        }
    }
    // Slice node i + 1 becomes node itemA + i; its list (slice node 0) is the list.
    const auto fromSlice = [&](std::uint32_t index) {
        return index == 0 ? list : index - 1 + itemA;
    };
    replaceRun(document.nodes, itemA, itemB, slice.nodes, [&](MdNode node) {
        node.start += from;
        node.end += from;
        node.parent = fromSlice(node.parent);
        node.subtreeEnd = fromSlice(node.subtreeEnd);
        if (node.kind == MdNodeType::listItem && node.meta != 0) {
            node.meta = fromSlice(node.meta - 1) + 1;
        } else if (carriesLanguage(node)) {
            node.meta += languagesBefore;
        }
        return node;
    });
    replaceRun(document.languages, languagesBefore, languagesAfter, slice.languages,
               [](const std::string& language) { return language; });
    for (std::size_t r = 0; r < document.roots.size(); ++r) {
        document.roots[r] = moveIndex(document.roots[r]);
    }

    const auto prefixCut = [&](std::uint32_t offset) {
        return static_cast<std::size_t>(
            std::partition_point(document.prefixes.begin(), document.prefixes.end(),
                                 [&](const LinePrefix& p) { return p.start < offset; }) -
            document.prefixes.begin());
    };
    const std::size_t prefixLow = prefixCut(from);
    const std::size_t prefixHigh = prefixCut(oldTo);
    for (std::size_t i = prefixHigh; i < document.prefixes.size(); ++i) {
        LinePrefix& p = document.prefixes[i];
        p.start = shifted(p.start, delta);
        p.end = shifted(p.end, delta);
        if (p.markerStart < p.markerEnd) {
            p.markerStart = shifted(p.markerStart, delta);
            p.markerEnd = shifted(p.markerEnd, delta);
        }
        p.owner = moveIndex(p.owner);
    }
    replaceRun(document.prefixes, prefixLow, prefixHigh, slice.prefixes, [&](LinePrefix p) {
        p.start += from;
        p.end += from;
        if (p.markerStart < p.markerEnd) {
            p.markerStart += from;
            p.markerEnd += from;
        }
        p.owner = fromSlice(p.owner);
        return p;
    });

    const auto headingCut = [&](std::uint32_t offset) {
        return static_cast<std::size_t>(
            std::partition_point(document.headings.begin(), document.headings.end(),
                                 [&](const HeadingSpan& h) { return h.start < offset; }) -
            document.headings.begin());
    };
    const std::size_t headingLow = headingCut(from);
    const std::size_t headingHigh = headingCut(oldTo);
    for (std::size_t i = headingHigh; i < document.headings.size(); ++i) {
        document.headings[i].start = shifted(document.headings[i].start, delta);
        document.headings[i].end = shifted(document.headings[i].end, delta);
    }
    replaceRun(document.headings, headingLow, headingHigh, slice.headings, [&](HeadingSpan h) {
        h.start += from;
        h.end += from;
        return h;
    });

    m_lastEdit = {};
    m_lastEdit.from = from;
    m_lastEdit.oldTo = oldTo;
    m_lastEdit.delta = delta;
    m_lastEdit.languageDelta = languageDelta;
    m_lastEdit.parent = list;
    m_lastEdit.childBegin = itemA;
    m_lastEdit.childEnd = itemA + static_cast<std::uint32_t>(slice.nodes.size());
}

void IncrementalScanner::splice(MarkdownDocument& document, std::uint32_t from,
                                std::uint32_t oldTo, std::int64_t delta,
                                std::uint32_t newLength)
{
    // In place: the suffix is shifted where it lies and moves only when the number of nodes
    // changed, so a keystroke in a long note touches its tree once.
    const MarkdownDocument& slice = m_slice;
    document.textLength = newLength;

    const RootCut low = rootCut(document, from);
    const RootCut high = rootCut(document, oldTo);
    const std::uint32_t sliceBase = low.node;
    const std::int64_t nodeDelta = static_cast<std::int64_t>(low.node) +
                                   static_cast<std::int64_t>(slice.nodes.size()) -
                                   static_cast<std::int64_t>(high.node);

    // Languages are numbered in node order: those of the replaced nodes are a run.
    std::uint32_t replacedLanguages = 0;
    for (std::uint32_t i = low.node; i < high.node; ++i) {
        if (document.nodes[i].kind == MdNodeType::codeBlock && document.nodes[i].meta != 0) {
            ++replacedLanguages;
        }
    }
    std::size_t firstLanguage = document.nodes.size();
    for (std::size_t i = high.node; i < document.nodes.size(); ++i) {
        MdNode& node = document.nodes[i];
        node.start = shifted(node.start, delta);
        node.end = shifted(node.end, delta);
        if (node.parent != kNoNode) {
            node.parent = shifted(node.parent, nodeDelta);
        }
        node.subtreeEnd = shifted(node.subtreeEnd, nodeDelta);
        if (node.kind == MdNodeType::listItem && node.meta != 0) {
            node.meta = shifted(node.meta, nodeDelta);
        } else if (firstLanguage == document.nodes.size() && carriesLanguage(node)) {
            firstLanguage = i;
        }
    }
    const std::uint32_t languagesAfter =
        firstLanguage < document.nodes.size() ? document.nodes[firstLanguage].meta - 1
                                              : static_cast<std::uint32_t>(document.languages.size());
    const std::uint32_t languagesBefore = languagesAfter - replacedLanguages;
    const std::int64_t languageDelta = static_cast<std::int64_t>(languagesBefore) +
                                       static_cast<std::int64_t>(slice.languages.size()) -
                                       static_cast<std::int64_t>(languagesAfter);
    m_lastEdit = {from, oldTo, delta, languageDelta, low.root, low.root + slice.roots.size()};
    if (languageDelta != 0) {
        for (std::size_t i = firstLanguage; i < document.nodes.size(); ++i) {
            if (carriesLanguage(document.nodes[i])) {
                document.nodes[i].meta = shifted(document.nodes[i].meta, languageDelta);
            }
        }
    }
    replaceRun(document.nodes, low.node, high.node, slice.nodes, [&](MdNode node) {
        node.start += from;
        node.end += from;
        if (node.parent != kNoNode) {
            node.parent += sliceBase;
        }
        node.subtreeEnd += sliceBase;
        if (node.kind == MdNodeType::listItem && node.meta != 0) {
            node.meta += sliceBase;
        } else if (carriesLanguage(node)) {
            node.meta += languagesBefore;
        }
        return node;
    });
    replaceRun(document.languages, languagesBefore, languagesAfter, slice.languages,
               [](const std::string& language) { return language; });

    for (std::size_t r = high.root; r < document.roots.size(); ++r) {
        document.roots[r] = shifted(document.roots[r], nodeDelta);
    }
    replaceRun(document.roots, low.root, high.root, slice.roots,
               [&](std::uint32_t root) { return root + sliceBase; });

    const auto movePrefix = [](LinePrefix prefix, std::int64_t by, std::int64_t ownerBy) {
        prefix.start = shifted(prefix.start, by);
        prefix.end = shifted(prefix.end, by);
        if (prefix.markerStart < prefix.markerEnd) {
            prefix.markerStart = shifted(prefix.markerStart, by);
            prefix.markerEnd = shifted(prefix.markerEnd, by);
        }
        prefix.owner = shifted(prefix.owner, ownerBy);
        return prefix;
    };
    const auto prefixCut = [&](std::uint32_t offset) {
        return static_cast<std::size_t>(
            std::partition_point(document.prefixes.begin(), document.prefixes.end(),
                                 [&](const LinePrefix& prefix) { return prefix.start < offset; }) -
            document.prefixes.begin());
    };
    const std::size_t prefixLow = prefixCut(from);
    const std::size_t prefixHigh = prefixCut(oldTo);
    for (std::size_t i = prefixHigh; i < document.prefixes.size(); ++i) {
        document.prefixes[i] = movePrefix(document.prefixes[i], delta, nodeDelta);
    }
    replaceRun(document.prefixes, prefixLow, prefixHigh, slice.prefixes,
               [&](const LinePrefix& prefix) { return movePrefix(prefix, from, sliceBase); });

    const auto headingCut = [&](std::uint32_t offset) {
        return static_cast<std::size_t>(
            std::partition_point(document.headings.begin(), document.headings.end(),
                                 [&](const HeadingSpan& heading) { return heading.start < offset; }) -
            document.headings.begin());
    };
    const std::size_t headingLow = headingCut(from);
    const std::size_t headingHigh = headingCut(oldTo);
    for (std::size_t i = headingHigh; i < document.headings.size(); ++i) {
        document.headings[i].start = shifted(document.headings[i].start, delta);
        document.headings[i].end = shifted(document.headings[i].end, delta);
    }
    replaceRun(document.headings, headingLow, headingHigh, slice.headings, [&](HeadingSpan heading) {
        heading.start += from;
        heading.end += from;
        return heading;
    });
}


// Headings, clean lines and definition starts from `from` on move with the text after an edit.
void IncrementalScanner::shiftTail(MarkdownDocument& document, std::uint32_t from,
                                   std::int64_t delta, std::size_t textLength)
{
    for (HeadingSpan& heading : document.headings) {
        if (heading.start >= from) {
            heading.start = shifted(heading.start, delta);
            heading.end = shifted(heading.end, delta);
        }
    }
    for (std::uint32_t& line : m_cleanLines) {
        if (line >= from) {
            line = shifted(line, delta);
        }
    }
    for (std::uint32_t& start : m_definitionStarts) {
        if (start >= from) {
            start = shifted(start, delta);
        }
    }
    document.textLength = static_cast<std::uint32_t>(textLength);
}
} // namespace vesko::markdown
