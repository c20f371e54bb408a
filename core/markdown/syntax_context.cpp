#include "markdown/syntax_context.h"

#include "markdown/char_class.h"

#include <QChar>

#include <algorithm>

namespace vesko::markdown {

namespace {

bool isWordChar(char32_t c)
{
    return c == u'_' || QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

} // namespace

const std::vector<std::uint32_t>& SyntaxContext::path(std::uint32_t start,
                                                      std::uint32_t end) const
{
    std::vector<std::uint32_t>& out = m_cache->nodes;
    if (m_cache->valid && m_cache->start == start && m_cache->end == end) {
        return out;
    }
    m_cache->valid = false;
    out.clear();
    const auto& nodes = m_document.nodes;
    const auto contains = [&](const MdNode& node) {
        if (node.start > start || end > node.end) {
            return false;
        }
        // A caret at a node's end belongs to it only when nothing starts there.
        return start < node.end || start == end;
    };

    // Top level: the last root starting at or before the selection, or the one before it
    // when the caret sits right at its end.
    const auto& roots = m_document.roots;
    auto it = std::upper_bound(roots.begin(), roots.end(), start,
                               [&](std::uint32_t pos, std::uint32_t root) {
                                   return pos < nodes[root].start;
                               });
    std::uint32_t current = kNoNode;
    while (it != roots.begin()) {
        --it;
        const MdNode& node = nodes[*it];
        if (contains(node)) {
            current = *it;
            break;
        }
        if (node.end < start) {
            break;
        }
    }
    while (current != kNoNode) {
        out.push_back(current);
        const MdNode& node = nodes[current];
        std::uint32_t strict = kNoNode;
        std::uint32_t atEnd = kNoNode;
        for (std::uint32_t child = current + 1; child < node.subtreeEnd;
             child = std::max(nodes[child].subtreeEnd, child + 1)) {
            const MdNode& candidate = nodes[child];
            if (candidate.start > start) {
                break;
            }
            if (!contains(candidate)) {
                continue;
            }
            if (start < candidate.end) {
                strict = child;
                break;
            }
            if (atEnd == kNoNode) {
                atEnd = child;
            }
        }
        current = strict != kNoNode ? strict : atEnd;
    }
    m_cache->start = start;
    m_cache->end = end;
    m_cache->valid = true;
    return out;
}

AstTag SyntaxContext::tagOf(std::uint32_t index) const
{
    const MdNode& node = m_document.nodes[index];
    AstTag tag;
    tag.tag = node.kind;
    tag.start = static_cast<std::int32_t>(node.start);
    tag.end = static_cast<std::int32_t>(node.end);
    if (node.kind == MdNodeType::codeBlock || node.kind == MdNodeType::codeBlockContent) {
        CodeBlockMeta code;
        if (node.meta != 0 && node.meta <= m_document.languages.size()) {
            code.lang = m_document.languages[node.meta - 1];
        }
        tag.meta = TagMeta{code, std::nullopt};
    } else if (node.kind == MdNodeType::taskListMarker) {
        tag.meta = TagMeta{std::nullopt, TaskMeta{(node.flags & kNodeTaskChecked) != 0}};
    }
    return tag;
}

std::vector<AstTag> SyntaxContext::ancestors(std::uint32_t start, std::uint32_t end,
                                             std::size_t limit) const
{
    start = std::min(start, m_document.textLength);
    end = std::clamp(end, start, m_document.textLength);
    const std::vector<std::uint32_t>& nodes = path(start, end);
    std::vector<AstTag> tags;
    tags.reserve(std::min(nodes.size() + 1, limit));
    for (auto it = nodes.rbegin(); it != nodes.rend() && tags.size() < limit; ++it) {
        const MdNode& node = m_document.nodes[*it];
        if (node.kind == MdNodeType::listItem && node.meta != 0) {
            const std::uint32_t marker = node.meta - 1;
            if (std::find(nodes.begin(), nodes.end(), marker) == nodes.end()) {
                tags.push_back(tagOf(marker));
            }
        }
        tags.push_back(tagOf(*it));
    }
    if (tags.size() > limit) {
        tags.resize(limit);
    }
    return tags;
}

SelectionRange SyntaxContext::parentRange(std::uint32_t start, std::uint32_t end) const
{
    const std::uint32_t length = m_document.textLength;
    start = std::min(start, length);
    end = std::clamp(end, start, length);

    // The word around the selection, when the selection lies within one word.
    std::uint32_t wordStart = start;
    std::uint32_t wordEnd = end;
    bool inside = true;
    for (std::uint32_t i = start; i < end && inside; ++i) {
        inside = isWordChar(m_text[i]) || QChar::isSurrogate(m_text[i]);
    }
    if (inside) {
        while (wordStart > 0) {
            const char32_t c = chars::codePointBefore(m_text, wordStart);
            if (!isWordChar(c)) {
                break;
            }
            wordStart -= c > 0xFFFF ? 2 : 1;
        }
        while (wordEnd < length) {
            const char32_t c = chars::codePointAt(m_text, wordEnd);
            if (!isWordChar(c)) {
                break;
            }
            wordEnd += c > 0xFFFF ? 2 : 1;
        }
        if (wordEnd > wordStart && (wordStart < start || wordEnd > end)) {
            return {static_cast<std::int32_t>(wordStart), static_cast<std::int32_t>(wordEnd)};
        }
    }

    const std::vector<std::uint32_t>& nodes = path(start, end);
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        const MdNode& node = m_document.nodes[*it];
        if (node.start < start || node.end > end) {
            return {static_cast<std::int32_t>(node.start), static_cast<std::int32_t>(node.end)};
        }
    }
    return {0, static_cast<std::int32_t>(length)};
}

} // namespace vesko::markdown
