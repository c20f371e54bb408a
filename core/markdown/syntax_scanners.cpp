#include "markdown/syntax_scanners.h"

#include "markdown/char_class.h"

#include <algorithm>
#include <climits>

namespace vesko::markdown::scan {

using namespace chars;

namespace {
constexpr std::uint32_t kMaxLabelLength = 999;
constexpr int kMaxParenDepth = 32;
constexpr std::int32_t kNotUnit = INT32_MIN;
} // namespace

std::uint32_t linkLabelEnd(std::u16string_view s, std::uint32_t pos)
{
    std::uint32_t i = pos + 1;
    std::uint32_t length = 0;
    while (i < s.size()) {
        const char16_t c = s[i];
        if (c == u'[') {
            return 0;
        }
        if (c == u']') {
            return i;
        }
        if (c == u'\\' && i + 1 < s.size() && isAsciiPunct(s[i + 1])) {
            ++i;
            ++length;
        }
        ++i;
        if (++length > kMaxLabelLength) {
            return 0;
        }
    }
    return 0;
}

namespace {

// The scan of linkDestination, leaving i where it stopped.
int scanDestination(std::u16string_view s, std::uint32_t pos, std::uint32_t& i)
{
    i = pos;
    if (i < s.size() && s[i] == u'<') {
        ++i;
        while (i < s.size()) {
            const char16_t c = s[i];
            if (c == u'>') {
                return static_cast<int>(i + 1 - pos);
            }
            if (c == u'\\') {
                i += 2;
            } else if (c == u'\n' || c == u'<') {
                return -1;
            } else {
                ++i;
            }
        }
        return -1;
    }
    int depth = 0;
    while (i < s.size()) {
        const char16_t c = s[i];
        if (c == u'\\' && i + 1 < s.size() && isAsciiPunct(s[i + 1])) {
            i += 2;
        } else if (c == u'(') {
            if (++depth > kMaxParenDepth) {
                return -1;
            }
            ++i;
        } else if (c == u')') {
            if (depth == 0) {
                break;
            }
            --depth;
            ++i;
        } else if (isAsciiSpace(c) || c < 0x20) {
            if (i == pos) {
                return -1;
            }
            break;
        } else {
            ++i;
        }
    }
    if (i >= s.size() || depth != 0) {
        return -1;
    }
    return static_cast<int>(i - pos);
}

} // namespace

int linkDestination(std::u16string_view s, std::uint32_t pos, std::uint32_t* reached)
{
    std::uint32_t i = pos;
    const int length = scanDestination(s, pos, i);
    if (reached != nullptr) {
        *reached = i;
    }
    return length;
}

void LinkDestinations::reset(std::u16string_view s)
{
    m_s = s;
    m_scanned = 0;
    m_indexed = false;
}

int LinkDestinations::at(std::uint32_t pos)
{
    if (m_indexed && pos < m_s.size() && m_s[pos] != u'<' && m_lengths[pos] != kNotUnit) {
        return m_lengths[pos];
    }
    std::uint32_t reached = pos;
    const int length = linkDestination(m_s, pos, &reached);
    m_scanned += reached - pos + 1;
    if (!m_indexed && m_scanned > m_s.size() + 256) {
        index();
    }
    return length;
}

void LinkDestinations::index()
{
    // Left to right: where the escapes are, and the parenthesis level before each code unit.
    // A scan starts after "(" or white space, never inside an escape, so it meets the same
    // escapes as this walk from the start.
    const auto n = static_cast<std::uint32_t>(m_s.size());
    m_lengths.assign(n, 0);
    std::int32_t level = 0;
    std::int32_t lowest = 0;
    std::int32_t highest = 0;
    for (std::uint32_t i = 0; i < n;) {
        const char16_t c = m_s[i];
        m_lengths[i] = level;
        if (c == u'\\' && i + 1 < n && isAsciiPunct(m_s[i + 1])) {
            m_lengths[i + 1] = kNotUnit;
            i += 2;
            continue;
        }
        if (c == u'(') {
            highest = std::max(highest, ++level);
        } else if (c == u')') {
            lowest = std::min(lowest, --level);
        }
        ++i;
    }
    // Right to left: from a unit at level L the scan ends at the first ")" at level L (the
    // destination's end), the first "(" at level L + depth limit (too deep), or the first
    // white space (the end when the level there is L again), whichever comes first.
    const auto levels = static_cast<std::size_t>(highest - lowest) + kMaxParenDepth + 2;
    m_nextClose.assign(levels, n);
    m_nextOpen.assign(levels, n);
    std::uint32_t nextStop = n;
    std::int32_t stopLevel = 0;
    for (std::uint32_t k = n; k-- > 0;) {
        if (m_lengths[k] == kNotUnit) {
            continue;
        }
        const std::int32_t at = m_lengths[k];
        const auto slot = static_cast<std::size_t>(at - lowest);
        const char16_t c = m_s[k];
        if (c == u'(') {
            m_nextOpen[slot] = k;
        } else if (c == u')') {
            m_nextClose[slot] = k;
        } else if (isAsciiSpace(c) || c < 0x20) {
            nextStop = k;
            stopLevel = at;
        }
        const std::uint32_t close = m_nextClose[slot];
        const std::uint32_t tooDeep = m_nextOpen[slot + kMaxParenDepth];
        const std::uint32_t first = std::min({close, tooDeep, nextStop});
        std::int32_t length = -1;
        if (first == n || first == tooDeep) {
            length = -1;
        } else if (first == close) {
            length = static_cast<std::int32_t>(close - k);
        } else if (nextStop != k && stopLevel == at) {
            length = static_cast<std::int32_t>(nextStop - k);
        }
        m_lengths[k] = length;
    }
    m_indexed = true;
}

std::uint32_t linkTitle(std::u16string_view s, std::uint32_t pos)
{
    if (pos >= s.size()) {
        return 0;
    }
    const char16_t open = s[pos];
    char16_t close = 0;
    if (open == u'"' || open == u'\'') {
        close = open;
    } else if (open == u'(') {
        close = u')';
    } else {
        return 0;
    }
    std::uint32_t i = pos + 1;
    while (i < s.size()) {
        const char16_t c = s[i];
        if (c == u'\\' && i + 1 < s.size() && isAsciiPunct(s[i + 1])) {
            i += 2;
            continue;
        }
        if (c == close) {
            return i + 1 - pos;
        }
        if (open == u'(' && c == u'(') {
            return 0;
        }
        ++i;
    }
    return 0;
}

void splitRowCells(std::u16string_view s, std::uint32_t pos, std::uint32_t end,
                   std::vector<CellSpan>& cells)
{
    cells.clear();
    while (pos < end && isSpaceOrTab(s[pos])) {
        ++pos;
    }
    while (end > pos && isSpaceOrTab(s[end - 1])) {
        --end;
    }
    if (pos < end && s[pos] == u'|') {
        ++pos;
    }
    if (pos >= end) {
        return;
    }
    auto push = [&](std::uint32_t a, std::uint32_t b) {
        while (a < b && isAsciiSpace(s[a])) {
            ++a;
        }
        while (b > a && isAsciiSpace(s[b - 1])) {
            --b;
        }
        cells.push_back({a, b});
    };
    std::uint32_t cellStart = pos;
    for (std::uint32_t i = pos; i < end; ++i) {
        if (s[i] == u'\\' && i + 1 < end) {
            ++i;
        } else if (s[i] == u'|') {
            push(cellStart, i);
            cellStart = i + 1;
            if (cellStart == end) {
                return; // trailing pipe
            }
        }
    }
    push(cellStart, end);
}

std::uint32_t countRowCells(std::u16string_view s, std::uint32_t pos, std::uint32_t end)
{
    while (pos < end && isSpaceOrTab(s[pos])) {
        ++pos;
    }
    while (end > pos && isSpaceOrTab(s[end - 1])) {
        --end;
    }
    if (pos < end && s[pos] == u'|') {
        ++pos;
    }
    if (pos >= end) {
        return 0;
    }
    std::uint32_t cells = 1;
    for (std::uint32_t i = pos; i < end; ++i) {
        if (s[i] == u'\\' && i + 1 < end) {
            ++i;
        } else if (s[i] == u'|') {
            if (i + 1 == end) {
                break;
            }
            ++cells;
        }
    }
    return cells;
}

AttributeBlock attributeBlock(std::u16string_view s, std::uint32_t pos)
{
    AttributeBlock block;
    if (pos >= s.size() || s[pos] != u'{') {
        return block;
    }
    auto isValueChar = [](char16_t c) {
        return !isAsciiSpace(c) && c != u'}' && c != u'{' && c != u'"' && c != u'\'' &&
               c != u'=';
    };
    std::uint32_t i = pos + 1;
    const auto n = static_cast<std::uint32_t>(s.size());
    while (i < n && isSpaceOrTab(s[i])) {
        ++i;
    }
    while (i < n) {
        const char16_t c = s[i];
        if (c == u'}') {
            if (block.parts.empty()) {
                return {};
            }
            block.end = i + 1;
            return block;
        }
        if (c == u'#' || c == u'.') {
            std::uint32_t j = i + 1;
            while (j < n && isValueChar(s[j]) && s[j] != u'#' && s[j] != u'.') {
                ++j;
            }
            if (j == i + 1) {
                return {};
            }
            block.parts.push_back({c == u'#' ? AttributePart::Kind::id
                                             : AttributePart::Kind::className,
                                   i, j});
            i = j;
        } else if (isAsciiAlpha(c) || c == u'_') {
            std::uint32_t j = i + 1;
            while (j < n && (isAsciiAlnum(s[j]) || s[j] == u'_' || s[j] == u'-' ||
                             s[j] == u':' || s[j] == u'.')) {
                ++j;
            }
            block.parts.push_back({AttributePart::Kind::key, i, j});
            i = j;
            if (i < n && s[i] == u'=') {
                block.parts.push_back({AttributePart::Kind::equals, i, i + 1});
                ++i;
                if (i < n && (s[i] == u'"' || s[i] == u'\'')) {
                    const char16_t quote = s[i];
                    std::uint32_t j2 = i + 1;
                    while (j2 < n && s[j2] != quote && s[j2] != u'\n') {
                        ++j2;
                    }
                    if (j2 >= n || s[j2] != quote) {
                        return {};
                    }
                    block.parts.push_back({AttributePart::Kind::value, i, j2 + 1});
                    i = j2 + 1;
                } else {
                    std::uint32_t j2 = i;
                    while (j2 < n && isValueChar(s[j2])) {
                        ++j2;
                    }
                    if (j2 == i) {
                        return {};
                    }
                    block.parts.push_back({AttributePart::Kind::value, i, j2});
                    i = j2;
                }
            }
        } else {
            return {};
        }
        if (i < n && isSpaceOrTab(s[i])) {
            while (i < n && isSpaceOrTab(s[i])) {
                ++i;
            }
        } else if (i < n && s[i] != u'}') {
            return {};
        }
    }
    return {};
}

} // namespace vesko::markdown::scan
