#include "markdown/syntax_scanners.h"

#include "markdown/char_class.h"

namespace vesko::markdown::scan {

using namespace chars;

namespace {
constexpr std::uint32_t kMaxLabelLength = 999;
constexpr int kMaxParenDepth = 32;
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

int linkDestination(std::u16string_view s, std::uint32_t pos)
{
    std::uint32_t i = pos;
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
