#include "markdown/incremental_scanner.h"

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

} // namespace vesko::markdown
