#include "markdown/inline_parser.h"

#include "markdown/char_class.h"
#include "markdown/inline_rules.h"
#include "markdown/reserve.h"
#include "markdown/syntax_scanners.h"

#include <algorithm>
#include <array>

namespace vesko::markdown::inlines {

using namespace chars;

namespace {

constexpr std::uint32_t kMaxBacktickRun = 1000;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

constexpr std::array<bool, 128> makeSpecial()
{
    std::array<bool, 128> table{};
    for (const char c : {'\n', '\\', '`', '*', '_', '~', '[', ']', '!', '<', '$', '^', ':', 'w'}) {
        table[static_cast<unsigned char>(c)] = true;
    }
    return table;
}
constexpr std::array<bool, 128> kSpecial = makeSpecial();

bool isValidHostChar(char32_t c)
{
    return !isUnicodeWhitespace(c) && !isUnicodePunct(c);
}

// Length of a domain at s[pos..pos+size): GFM's check, where underscores may not appear in
// the last two labels and a non-short domain needs a dot. 0 when invalid.
std::uint32_t checkDomain(std::u16string_view s, std::uint32_t pos, std::uint32_t size,
                          bool allowShort)
{
    std::uint32_t i = 1;
    std::uint32_t dots = 0;
    std::uint32_t underscoresBefore = 0;
    std::uint32_t underscores = 0;
    while (size > 0 && i < size - 1) {
        const char16_t c = s[pos + i];
        if (c == u'_') {
            ++underscores;
        } else if (c == u'.') {
            underscoresBefore = underscores;
            underscores = 0;
            ++dots;
        } else if (c >= 0x80) {
            // A non-ASCII host character ends the domain right after itself.
            if (isValidHostChar(codePointAt(s, pos + i))) {
                ++i;
            }
            break;
        } else if (!isValidHostChar(c) && c != u'-') {
            break;
        }
        ++i;
    }
    if (underscoresBefore > 0 || underscores > 0) {
        return 0;
    }
    if (allowShort) {
        return i;
    }
    return dots > 0 ? i : 0;
}

// Trailing punctuation that GFM leaves out of an autolink.
std::uint32_t trimAutolinkEnd(std::u16string_view s, std::uint32_t pos, std::uint32_t end)
{
    for (std::uint32_t i = 0; i < end; ++i) {
        if (s[pos + i] == u'<') {
            end = i;
            break;
        }
    }
    std::uint32_t opening = 0;
    std::uint32_t closing = 0;
    bool counted = false;
    while (end > 0) {
        const char16_t c = s[pos + end - 1];
        if (c == u'?' || c == u'!' || c == u'.' || c == u',' || c == u':' || c == u'*' ||
            c == u'_' || c == u'~' || c == u'\'' || c == u'"') {
            --end;
        } else if (c == u';') {
            if (end >= 2) {
                std::uint32_t newEnd = end - 2;
                while (newEnd > 0 && isAsciiAlpha(s[pos + newEnd])) {
                    --newEnd;
                }
                if (newEnd < end - 2 && s[pos + newEnd] == u'&') {
                    end = newEnd;
                    continue;
                }
            }
            --end;
        } else if (c == u')') {
            // Parentheses are counted once: trimming a run of ")" must not recount the link.
            if (!counted) {
                for (std::uint32_t i = 0; i < end; ++i) {
                    if (s[pos + i] == u'(') {
                        ++opening;
                    } else if (s[pos + i] == u')') {
                        ++closing;
                    }
                }
                counted = true;
            }
            if (closing <= opening) {
                break;
            }
            --end;
            --closing;
        } else {
            break;
        }
    }
    return end;
}

bool startsWithLower(std::u16string_view s, std::uint32_t pos, std::u16string_view lower)
{
    if (pos + lower.size() > s.size()) {
        return false;
    }
    for (std::size_t i = 0; i < lower.size(); ++i) {
        if (asciiLower(s[pos + i]) != lower[i]) {
            return false;
        }
    }
    return true;
}

// Raw HTML at pos ('<'): open or closing tag, comment, processing instruction, declaration
// or CDATA section. Its length, or 0.
std::uint32_t scanHtmlTag(std::u16string_view s, std::uint32_t pos)
{
    const auto n = static_cast<std::uint32_t>(s.size());
    std::uint32_t i = pos + 1;
    if (i >= n) {
        return 0;
    }
    auto spaces = [&](std::uint32_t j) {
        while (j < n && isAsciiSpace(s[j])) {
            ++j;
        }
        return j;
    };
    const char16_t c = s[i];
    if (isAsciiAlpha(c)) {
        ++i;
        while (i < n && (isAsciiAlnum(s[i]) || s[i] == u'-')) {
            ++i;
        }
        while (true) {
            const std::uint32_t afterSpace = spaces(i);
            if (afterSpace < n && s[afterSpace] == u'>') {
                return afterSpace + 1 - pos;
            }
            if (afterSpace + 1 < n && s[afterSpace] == u'/' && s[afterSpace + 1] == u'>') {
                return afterSpace + 2 - pos;
            }
            if (afterSpace == i || afterSpace >= n) {
                return 0;
            }
            i = afterSpace;
            const char16_t a = s[i];
            if (!(isAsciiAlpha(a) || a == u'_' || a == u':')) {
                return 0;
            }
            ++i;
            while (i < n && (isAsciiAlnum(s[i]) || s[i] == u'_' || s[i] == u'.' ||
                             s[i] == u':' || s[i] == u'-')) {
                ++i;
            }
            std::uint32_t j = spaces(i);
            if (j < n && s[j] == u'=') {
                j = spaces(j + 1);
                if (j >= n) {
                    return 0;
                }
                const char16_t q = s[j];
                if (q == u'"' || q == u'\'') {
                    ++j;
                    while (j < n && s[j] != q) {
                        ++j;
                    }
                    if (j >= n) {
                        return 0;
                    }
                    ++j;
                } else {
                    const std::uint32_t start = j;
                    while (j < n && !isAsciiSpace(s[j]) && s[j] != u'"' && s[j] != u'\'' &&
                           s[j] != u'=' && s[j] != u'<' && s[j] != u'>' && s[j] != u'`') {
                        ++j;
                    }
                    if (j == start) {
                        return 0;
                    }
                }
                i = j;
            }
        }
    }
    if (c == u'/') {
        ++i;
        if (i >= n || !isAsciiAlpha(s[i])) {
            return 0;
        }
        while (i < n && (isAsciiAlnum(s[i]) || s[i] == u'-')) {
            ++i;
        }
        i = spaces(i);
        return (i < n && s[i] == u'>') ? i + 1 - pos : 0;
    }
    if (c == u'?') {
        for (std::uint32_t j = i + 1; j + 1 < n; ++j) {
            if (s[j] == u'?' && s[j + 1] == u'>') {
                return j + 2 - pos;
            }
        }
        return 0;
    }
    if (c != u'!') {
        return 0;
    }
    if (s.substr(i).starts_with(u"!--")) {
        std::uint32_t j = i + 3;
        if (s.substr(j).starts_with(u">") || s.substr(j).starts_with(u"->")) {
            return 0;
        }
        for (; j + 2 < n; ++j) {
            if (s[j] == u'-' && s[j + 1] == u'-') {
                if (s[j + 2] == u'>' && j > i + 3 && s[j - 1] != u'-') {
                    return j + 3 - pos;
                }
                if (s[j + 2] == u'>' && j == i + 3) {
                    return j + 3 - pos; // "<!---->"
                }
                return 0;
            }
        }
        return 0;
    }
    if (s.substr(i).starts_with(u"![CDATA[")) {
        for (std::uint32_t j = i + 8; j + 2 < n; ++j) {
            if (s[j] == u']' && s[j + 1] == u']' && s[j + 2] == u'>') {
                return j + 3 - pos;
            }
        }
        return 0;
    }
    ++i;
    if (i >= n || !(s[i] >= u'A' && s[i] <= u'Z')) {
        return 0;
    }
    while (i < n && s[i] >= u'A' && s[i] <= u'Z') {
        ++i;
    }
    if (i >= n || !isAsciiSpace(s[i])) {
        return 0;
    }
    while (i < n && s[i] != u'>') {
        ++i;
    }
    return i < n ? i + 1 - pos : 0;
}

} // namespace

InlineParser::InlineParser()
    : m_backtickSeen(kMaxBacktickRun + 1, 0), m_backtickGeneration(kMaxBacktickRun + 1, 0)
{
}

void InlineParser::setSource(std::u16string_view text, const blocks::ReferenceLabels* references)
{
    m_text = text;
    m_references = references;
}

void InlineParser::parse(const blocks::Segment* lines, std::size_t count,
                         std::vector<InlineNode>& out)
{
    find(lines, count);
    emitInTreeOrder([&out](const InlineNode& node) { out.push_back(node); });
}

void InlineParser::find(const blocks::Segment* lines, std::size_t count)
{
    m_pieces.clear();
    m_found.clear();
    m_n = 0;
    if (count == 0) {
        return;
    }
    // Lines joined by their own line end are one stretch of the text; otherwise (container
    // prefixes between them) the content is copied together.
    bool contiguous = true;
    for (std::size_t k = 0; k + 1 < count && contiguous; ++k) {
        contiguous = lines[k + 1].start == lines[k].end + 1 && m_text[lines[k].end] == u'\n';
    }
    if (contiguous) {
        const std::uint32_t start = lines[0].start;
        const std::uint32_t end = lines[count - 1].end;
        m_s = m_text.substr(start, end - start);
        m_pieces.push_back({0, start, end - start});
    } else {
        m_buffer.clear();
        for (std::size_t k = 0; k < count; ++k) {
            const blocks::Segment line = lines[k];
            m_pieces.push_back({static_cast<std::uint32_t>(m_buffer.size()), line.start,
                                line.end - line.start + 1});
            m_buffer.append(m_text.substr(line.start, line.end - line.start));
            if (k + 1 < count) {
                m_buffer.push_back(u'\n');
            }
        }
        m_s = m_buffer;
    }
    m_n = static_cast<std::uint32_t>(m_s.size());
    // Trailing white space of the content is neither text nor markup.
    std::uint32_t contentEnd = m_n;
    while (contentEnd > 0 && isAsciiSpace(m_s[contentEnd - 1])) {
        --contentEnd;
    }

    // About one node per code unit at most (half of that delimiters) in the worst paragraphs.
    reserveAtLeast(m_found, m_n + 4);
    reserveAtLeast(m_delimiters, m_n + 4);
    m_cover.assign(m_n, 0);
    std::fill(m_cover.begin() + contentEnd, m_cover.end(), 2);
    m_found.clear();
    m_delimiters.clear();
    m_lastDelimiter = -1;
    m_brackets.clear();
    m_linksInactiveBelow = 0;
    m_links.clear();
    ++m_generation;
    m_scannedAllBackticks = false;
    m_inlineMathValid = false;
    m_displayMathValid = false;

    const std::uint32_t fullLength = m_n;
    m_n = contentEnd;
    m_s = m_s.substr(0, contentEnd);
    m_destinations.reset(m_s);
    run();
    processEmphasis(-1);
    // Most content has no "@" at all: one plain search spares the walk over its text runs.
    if (std::find(m_s.begin(), m_s.end(), u'@') != m_s.end()) {
        findEmailAutolinks();
    }
    // Nodes are found out of order (markup as the scan meets it, emphasis once its closer is
    // known, text last); bucketing them by start here hands the tree builder its order without
    // a sort of about one node per code unit.
    m_n = fullLength;
    linkByStart();
}

std::uint32_t InlineParser::toSource(std::uint32_t joined) const
{
    auto it = std::upper_bound(m_pieces.begin(), m_pieces.end(), joined,
                               [](std::uint32_t v, const Piece& p) { return v < p.joined; });
    const Piece& piece = *(it - 1);
    return piece.source + std::min(joined - piece.joined, piece.length);
}

std::uint32_t InlineParser::toSourceEnd(std::uint32_t joined) const
{
    return joined == 0 ? toSource(0) : toSource(joined - 1) + 1;
}

void InlineParser::add(std::uint32_t start, std::uint32_t end, MdNodeType kind,
                       std::uint8_t rank)
{
    if (end > start) {
        // Filled in place: a record put together beside the vector and copied in whole is
        // read back right after its narrow fields were stored, a stall on every node.
        Found& found = m_found.emplace_back();
        found.start = start;
        found.end = end;
        found.next = kNone;
        found.kind = kind;
        found.rank = rank;
    }
}

void InlineParser::cover(std::uint32_t start, std::uint32_t end, std::uint8_t value)
{
    end = std::min(end, m_n);
    for (std::uint32_t i = start; i < end; ++i) {
        m_cover[i] = value;
    }
}

void InlineParser::run()
{
    std::uint32_t i = 0;
    const std::u16string_view s = m_s;
    while (i < m_n) {
        const char16_t c = s[i];
        if (c >= 128 || !kSpecial[c]) {
            ++i;
            continue;
        }
        switch (c) {
        case u'\n':
            i = handleNewline(i);
            break;
        case u'\\':
            i = handleBackslash(i);
            break;
        case u'`':
            i = handleBackticks(i);
            break;
        case u'*':
        case u'_':
            i = handleDelimiterRun(i);
            break;
        case u'~':
            i = handleTilde(i);
            break;
        case u'[':
            i = handleOpenBracket(i);
            break;
        case u'!':
            if (i + 1 < m_n && s[i + 1] == u'[') {
                pushBracket(i, true);
                i += 2;
            } else {
                ++i;
            }
            break;
        case u']':
            i = handleCloseBracket(i);
            break;
        case u'<':
            i = handlePointyBrace(i);
            break;
        case u'$':
            i = handleDollar(i);
            break;
        case u'^':
            i = handleScript(i, u'^', MdNodeType::superscript, MdNodeType::superscriptMarker);
            break;
        case u':':
            i = handleUrlAutolink(i);
            break;
        case u'w':
            i = handleWwwAutolink(i);
            break;
        default:
            ++i;
            break;
        }
    }
}

std::uint32_t InlineParser::handleNewline(std::uint32_t i)
{
    std::uint32_t spaces = 0;
    while (spaces < i && m_s[i - spaces - 1] == u' ' && m_cover[i - spaces - 1] == 0) {
        ++spaces;
    }
    if (spaces >= 2) {
        add(i - spaces, i + 1, MdNodeType::hardBreak);
        cover(i - spaces, i + 1);
    } else {
        cover(i - spaces, i, 2);
        add(i, i + 1, MdNodeType::softBreak);
        cover(i, i + 1);
    }
    ++i;
    const std::uint32_t lineStart = i;
    while (i < m_n && isSpaceOrTab(m_s[i])) {
        ++i;
    }
    cover(lineStart, i, 2);
    return i;
}

std::uint32_t InlineParser::handleBackslash(std::uint32_t i)
{
    if (i + 1 < m_n && m_s[i + 1] == u'\n') {
        add(i, i + 2, MdNodeType::hardBreak);
        cover(i, i + 2);
        i += 2;
        const std::uint32_t lineStart = i;
        while (i < m_n && isSpaceOrTab(m_s[i])) {
            ++i;
        }
        cover(lineStart, i, 2);
        return i;
    }
    if (i + 1 < m_n && isAsciiPunct(m_s[i + 1])) {
        return i + 2;
    }
    return i + 1;
}

std::uint32_t InlineParser::scanClosingBackticks(std::uint32_t from, std::uint32_t length)
{
    auto seen = [this](std::uint32_t len) -> std::uint32_t {
        return m_backtickGeneration[len] == m_generation ? m_backtickSeen[len] : 0;
    };
    if (m_scannedAllBackticks && seen(length) <= from) {
        return kNone;
    }
    std::uint32_t p = from;
    while (true) {
        while (p < m_n && m_s[p] != u'`') {
            ++p;
        }
        if (p >= m_n) {
            m_scannedAllBackticks = true;
            return kNone;
        }
        const std::uint32_t runStart = p;
        while (p < m_n && m_s[p] == u'`') {
            ++p;
        }
        const std::uint32_t run = p - runStart;
        if (run <= kMaxBacktickRun) {
            m_backtickSeen[run] = runStart;
            m_backtickGeneration[run] = m_generation;
        }
        if (run == length) {
            return runStart;
        }
    }
}

std::uint32_t InlineParser::handleBackticks(std::uint32_t i)
{
    std::uint32_t end = i;
    while (end < m_n && m_s[end] == u'`') {
        ++end;
    }
    const std::uint32_t length = end - i;
    if (length > kMaxBacktickRun) {
        return end;
    }
    const std::uint32_t closer = scanClosingBackticks(end, length);
    if (closer == kNone) {
        return end;
    }
    add(i, closer + length, MdNodeType::code, 0);
    add(i, end, MdNodeType::inlineCodeMarker);
    add(closer, closer + length, MdNodeType::inlineCodeMarker);
    cover(i, closer + length);
    return closer + length;
}

std::uint32_t InlineParser::handleDelimiterRun(std::uint32_t i)
{
    const char16_t c = m_s[i];
    std::uint32_t end = i;
    while (end < m_n && m_s[end] == c) {
        ++end;
    }
    // GFM's strikethrough consumes a run of "~" before the emphasis scanner looks at it: a
    // run right after tildes is judged by the character before those tildes.
    std::uint32_t beforePos = i;
    if (beforePos > 0 && m_s[beforePos - 1] == u'~') {
        while (beforePos > 0 && m_s[beforePos - 1] == u'~') {
            --beforePos;
        }
        if (beforePos > 0 && m_s[beforePos - 1] == u'\\') {
            beforePos = i;
        }
    }
    const char32_t before = codePointBefore(m_s, beforePos);
    const char32_t after = codePointAt(m_s, end);
    const bool beforeSpace = isUnicodeWhitespace(before);
    const bool afterSpace = isUnicodeWhitespace(after);
    const bool beforePunct = isUnicodePunct(before);
    const bool afterPunct = isUnicodePunct(after);
    const bool leftFlanking = !afterSpace && (!afterPunct || beforeSpace || beforePunct);
    const bool rightFlanking = !beforeSpace && (!beforePunct || afterSpace || afterPunct);
    Delimiter delimiter;
    delimiter.pos = i;
    delimiter.length = delimiter.originalLength = end - i;
    delimiter.ch = c;
    if (c == u'*') {
        delimiter.canOpen = leftFlanking;
        delimiter.canClose = rightFlanking;
    } else {
        delimiter.canOpen = leftFlanking && (!rightFlanking || beforePunct);
        delimiter.canClose = rightFlanking && (!leftFlanking || afterPunct);
    }
    if (delimiter.canOpen || delimiter.canClose) {
        pushDelimiter(delimiter);
    }
    return end;
}

std::uint32_t InlineParser::handleTilde(std::uint32_t i)
{
    std::uint32_t end = i;
    while (end < m_n && m_s[end] == u'~') {
        ++end;
    }
    const std::uint32_t length = end - i;
    if (length == 1) {
        return handleScript(i, u'~', MdNodeType::subscript, MdNodeType::subscriptMarker);
    }
    if (length == 2) {
        const char32_t before = codePointBefore(m_s, i);
        const char32_t after = codePointAt(m_s, end);
        const bool beforeSpace = isUnicodeWhitespace(before);
        const bool afterSpace = isUnicodeWhitespace(after);
        const bool leftFlanking =
            !afterSpace && (!isUnicodePunct(after) || beforeSpace || isUnicodePunct(before));
        const bool rightFlanking =
            !beforeSpace && (!isUnicodePunct(before) || afterSpace || isUnicodePunct(after));
        if (leftFlanking || rightFlanking) {
            Delimiter delimiter;
            delimiter.pos = i;
            delimiter.length = delimiter.originalLength = 2;
            delimiter.ch = u'~';
            delimiter.canOpen = leftFlanking;
            delimiter.canClose = rightFlanking;
            pushDelimiter(delimiter);
        }
    }
    return end;
}

std::uint32_t InlineParser::handleScript(std::uint32_t i, char16_t ch, MdNodeType kind,
                                         MdNodeType marker)
{
    const std::uint32_t closer = rules::findScriptCloser(m_s.data(), m_n, i, ch);
    if (closer == rules::kNotFound) {
        return i + 1;
    }
    add(i, closer + 1, kind, 0);
    add(i, i + 1, marker);
    add(closer, closer + 1, marker);
    cover(i, i + 1);
    cover(closer, closer + 1);
    return closer + 1;
}

std::uint32_t InlineParser::handleDollar(std::uint32_t i)
{
    const char16_t* s = m_s.data();
    if (rules::opensInlineMath(s, m_n, i)) {
        const std::uint32_t from = i + 2;
        std::uint32_t closer = rules::kNotFound;
        if (m_inlineMathValid && m_inlineMathFrom <= from &&
            (m_inlineMathCloser == rules::kNotFound || from <= m_inlineMathCloser)) {
            closer = m_inlineMathCloser;
        } else {
            closer = rules::findInlineMathCloser(s, m_n, from);
            m_inlineMathValid = true;
            m_inlineMathFrom = from;
            m_inlineMathCloser = closer;
        }
        if (closer != rules::kNotFound) {
            add(i, closer + 1, MdNodeType::inlineMath, 0);
            add(i, i + 1, MdNodeType::inlineMathMarker);
            add(closer, closer + 1, MdNodeType::inlineMathMarker);
            cover(i, closer + 1);
            return closer + 1;
        }
        return i + 1;
    }
    if (rules::opensDisplayMath(s, m_n, i)) {
        const std::uint32_t from = i + 2;
        std::uint32_t closer = rules::kNotFound;
        if (m_displayMathValid && m_displayMathFrom <= from &&
            (m_displayMathCloser == rules::kNotFound || from <= m_displayMathCloser)) {
            closer = m_displayMathCloser;
        } else {
            closer = rules::findDisplayMathCloser(s, m_n, from);
            m_displayMathValid = true;
            m_displayMathFrom = from;
            m_displayMathCloser = closer;
        }
        if (closer != rules::kNotFound && rules::hasVisibleContent(s, from, closer)) {
            add(i, closer + 2, MdNodeType::displayMath, 0);
            add(i, i + 2, MdNodeType::displayMathMarker);
            add(closer, closer + 2, MdNodeType::displayMathMarker);
            cover(i, closer + 2);
            return closer + 2;
        }
        return i + 2;
    }
    std::uint32_t end = i;
    while (end < m_n && m_s[end] == u'$') {
        ++end;
    }
    return end;
}

std::uint32_t InlineParser::handleOpenBracket(std::uint32_t i)
{
    if (i + 1 < m_n && m_s[i + 1] == u'^') {
        std::uint32_t j = i + 2;
        while (j < m_n && m_s[j] != u']' && m_s[j] != u'[' && !isAsciiSpace(m_s[j])) {
            ++j;
        }
        if (j > i + 2 && j < m_n && m_s[j] == u']') {
            add(i, j + 1, MdNodeType::footnoteReference);
            cover(i, j + 1);
            return j + 1;
        }
    }
    pushBracket(i, false);
    return i + 1;
}

void InlineParser::pushBracket(std::uint32_t pos, bool image)
{
    if (!m_brackets.empty()) {
        m_brackets.back().bracketAfter = true;
    }
    m_linksInactiveBelow = std::min(m_linksInactiveBelow, m_brackets.size());
    Bracket bracket;
    bracket.pos = pos;
    bracket.image = image;
    bracket.delimiterBottom = m_lastDelimiter;
    m_brackets.push_back(bracket);
}

bool InlineParser::isReference(std::uint32_t start, std::uint32_t end) const
{
    if (m_references == nullptr || m_references->empty() || end <= start) {
        return false;
    }
    const std::u16string label = blocks::normalizeLabel(m_s.substr(start, end - start));
    return !label.empty() && m_references->contains(label);
}

std::uint32_t InlineParser::addAttributes(std::uint32_t pos)
{
    const scan::AttributeBlock block = scan::attributeBlock(m_s, pos);
    if (block.end == 0) {
        return 0;
    }
    add(pos, pos + 1, MdNodeType::extAttrDelim);
    for (const scan::AttributePart& part : block.parts) {
        MdNodeType kind = MdNodeType::extAttrKey;
        switch (part.kind) {
        case scan::AttributePart::Kind::id:
            kind = MdNodeType::extAttrTag;
            break;
        case scan::AttributePart::Kind::className:
            kind = MdNodeType::extAttrClass;
            break;
        case scan::AttributePart::Kind::key:
            kind = MdNodeType::extAttrKey;
            break;
        case scan::AttributePart::Kind::equals:
            kind = MdNodeType::extAttrEq;
            break;
        case scan::AttributePart::Kind::value:
            kind = MdNodeType::extAttrValue;
            break;
        }
        add(part.start, part.end, kind);
    }
    add(block.end - 1, block.end, MdNodeType::extAttrDelim);
    cover(pos, block.end);
    return block.end;
}

std::uint32_t InlineParser::handleCloseBracket(std::uint32_t i)
{
    if (m_brackets.empty()) {
        return i + 1;
    }
    const Bracket opener = m_brackets.back();
    if (!opener.active) {
        m_brackets.pop_back();
        return i + 1;
    }
    const bool image = opener.image;
    const std::uint32_t contentStart = opener.pos + (image ? 2 : 1);
    const MdNodeType kind = image ? MdNodeType::image : MdNodeType::link;
    const MdNodeType marker = image ? MdNodeType::imageMarker : MdNodeType::linkMarker;
    const std::uint32_t after = i + 1;

    auto finishLink = [&](std::uint32_t end) {
        add(opener.pos, end, kind, 0);
        if (image) {
            add(opener.pos, opener.pos + 1, marker);
        }
        add(contentStart - 1, contentStart, marker);
        add(i, i + 1, marker);
        cover(opener.pos, contentStart);
        cover(i, end);
        if (!image) {
            m_links.emplace_back(opener.pos, end);
        }
        processEmphasis(opener.delimiterBottom);
        m_brackets.pop_back();
        if (!image) {
            // Only those above the last link's reach can still be active: walking them all
            // again made many links after many open "![" quadratic.
            for (std::size_t k = m_brackets.size(); k-- > m_linksInactiveBelow;) {
                if (!m_brackets[k].image) {
                    m_brackets[k].active = false;
                }
            }
            m_linksInactiveBelow = m_brackets.size();
        }
        const std::uint32_t attributesEnd = end < m_n && m_s[end] == u'{' ? addAttributes(end) : 0;
        return attributesEnd != 0 ? attributesEnd : end;
    };
    auto spaceChars = [this](std::uint32_t p) {
        while (p < m_n && isAsciiSpace(m_s[p])) {
            ++p;
        }
        return p;
    };

    // Inline link: ](destination "title")
    if (after < m_n && m_s[after] == u'(') {
        const std::uint32_t destStart = spaceChars(after + 1);
        const int destLength = m_destinations.at(destStart);
        if (destLength >= 0) {
            const std::uint32_t destEnd = destStart + static_cast<std::uint32_t>(destLength);
            const std::uint32_t titleStart = spaceChars(destEnd);
            const std::uint32_t titleEnd =
                titleStart == destEnd ? titleStart : titleStart + scan::linkTitle(m_s, titleStart);
            const std::uint32_t close = spaceChars(titleEnd);
            if (close < m_n && m_s[close] == u')') {
                add(after, after + 1, marker);
                add(destStart, destEnd, MdNodeType::linkDestination);
                add(close, close + 1, marker);
                return finishLink(close + 1);
            }
        }
    }

    // Reference link: ][label], ][] or ]
    std::uint32_t end = after;
    bool foundLabel = false;
    std::uint32_t labelStart = 0;
    std::uint32_t labelEnd = 0;
    if (after < m_n && m_s[after] == u'[') {
        const std::uint32_t close = scan::linkLabelEnd(m_s, after);
        if (close != 0) {
            foundLabel = true;
            labelStart = after + 1;
            labelEnd = close;
            end = close + 1;
        }
    }
    bool matched = false;
    const bool emptyLabel = foundLabel && !blocks::normalizeLabel(
                                              m_s.substr(labelStart, labelEnd - labelStart))
                                              .size();
    if (foundLabel && !emptyLabel) {
        matched = isReference(labelStart, labelEnd);
    } else if (!opener.bracketAfter) {
        if (!foundLabel) {
            end = after;
        }
        matched = isReference(contentStart, i);
    }
    if (matched) {
        if (foundLabel) {
            add(after, after + 1, marker);
            add(labelStart, labelEnd, MdNodeType::linkDestination);
            add(labelEnd, labelEnd + 1, marker);
        }
        return finishLink(end);
    }

    // Bracketed span with attributes: [text]{.class}
    if (!image && after < m_n && m_s[after] == u'{') {
        const scan::AttributeBlock attributes = scan::attributeBlock(m_s, after);
        if (attributes.end != 0) {
            add(opener.pos, attributes.end, MdNodeType::extSpan, 0);
            add(opener.pos, opener.pos + 1, MdNodeType::extSpanDelim);
            add(i, i + 1, MdNodeType::extSpanDelim);
            cover(opener.pos, opener.pos + 1);
            cover(i, i + 1);
            processEmphasis(opener.delimiterBottom);
            m_brackets.pop_back();
            return addAttributes(after);
        }
    }
    m_brackets.pop_back();
    return i + 1;
}

std::uint32_t InlineParser::handlePointyBrace(std::uint32_t i)
{
    const std::u16string_view s = m_s;
    // URI autolink <scheme:...>
    std::uint32_t j = i + 1;
    if (j < m_n && isAsciiAlpha(s[j])) {
        std::uint32_t k = j + 1;
        while (k < m_n && k - j < 32 &&
               (isAsciiAlnum(s[k]) || s[k] == u'+' || s[k] == u'.' || s[k] == u'-')) {
            ++k;
        }
        if (k - j >= 2 && k < m_n && s[k] == u':') {
            ++k;
            while (k < m_n && s[k] > 0x20 && s[k] != u'<' && s[k] != u'>') {
                ++k;
            }
            if (k < m_n && s[k] == u'>') {
                add(i, k + 1, MdNodeType::link, 0);
                add(i, i + 1, MdNodeType::linkMarker);
                add(i + 1, k, MdNodeType::linkDestination);
                add(k, k + 1, MdNodeType::linkMarker);
                cover(i, k + 1);
                m_links.emplace_back(i, k + 1);
                return k + 1;
            }
        }
    }
    // Email autolink <user@host>
    {
        auto isLocal = [](char16_t c) {
            return isAsciiAlnum(c) || (c < 128 && std::u16string_view(u".!#$%&'*+/=?^_`{|}~-")
                                                          .find(c) != std::u16string_view::npos);
        };
        std::uint32_t k = i + 1;
        while (k < m_n && isLocal(s[k])) {
            ++k;
        }
        if (k > i + 1 && k < m_n && s[k] == u'@') {
            ++k;
            bool ok = true;
            while (ok) {
                const std::uint32_t labelStart = k;
                while (k < m_n && (isAsciiAlnum(s[k]) || s[k] == u'-') && k - labelStart < 63) {
                    ++k;
                }
                if (k == labelStart || s[labelStart] == u'-' || s[k - 1] == u'-') {
                    ok = false;
                    break;
                }
                if (k < m_n && s[k] == u'.') {
                    ++k;
                    continue;
                }
                break;
            }
            if (ok && k < m_n && s[k] == u'>') {
                add(i, k + 1, MdNodeType::link, 0);
                add(i, i + 1, MdNodeType::linkMarker);
                add(i + 1, k, MdNodeType::linkDestination);
                add(k, k + 1, MdNodeType::linkMarker);
                cover(i, k + 1);
                m_links.emplace_back(i, k + 1);
                return k + 1;
            }
        }
    }
    const std::uint32_t length = scanHtmlTag(s, i);
    if (length > 0) {
        add(i, i + length, MdNodeType::inlineHtml);
        cover(i, i + length);
        return i + length;
    }
    return i + 1;
}

std::uint32_t InlineParser::handleUrlAutolink(std::uint32_t i)
{
    if (!m_brackets.empty()) {
        return i + 1;
    }
    const std::uint32_t size = m_n - i;
    if (size < 4 || m_s[i + 1] != u'/' || m_s[i + 2] != u'/') {
        return i + 1;
    }
    std::uint32_t rewind = 0;
    while (rewind < i && isAsciiAlpha(m_s[i - rewind - 1]) && m_cover[i - rewind - 1] == 0) {
        ++rewind;
    }
    const std::uint32_t start = i - rewind;
    const bool safeScheme = (rewind == 4 && startsWithLower(m_s, start, u"http")) ||
                            (rewind == 5 && startsWithLower(m_s, start, u"https")) ||
                            (rewind == 3 && startsWithLower(m_s, start, u"ftp"));
    if (!safeScheme || size <= 3 || !isValidHostChar(codePointAt(m_s, i + 3))) {
        return i + 1;
    }
    const std::uint32_t domain = checkDomain(m_s, i + 3, size - 3, true);
    if (domain == 0) {
        return i + 1;
    }
    std::uint32_t linkEnd = 3 + domain;
    while (linkEnd < size && !isAsciiSpace(m_s[i + linkEnd])) {
        ++linkEnd;
    }
    linkEnd = trimAutolinkEnd(m_s, i, linkEnd);
    if (linkEnd == 0) {
        return i + 1;
    }
    add(start, i + linkEnd, MdNodeType::link, 0);
    add(start, i + linkEnd, MdNodeType::linkDestination);
    cover(start, i + linkEnd);
    m_links.emplace_back(start, i + linkEnd);
    return i + linkEnd;
}

std::uint32_t InlineParser::handleWwwAutolink(std::uint32_t i)
{
    if (!m_brackets.empty()) {
        return i + 1;
    }
    if (i > 0) {
        const char16_t before = m_s[i - 1];
        if (before != u'*' && before != u'_' && before != u'~' && before != u'(' &&
            !isAsciiSpace(before)) {
            return i + 1;
        }
    }
    const std::uint32_t size = m_n - i;
    if (size < 4 || m_s.substr(i, 4) != u"www.") {
        return i + 1;
    }
    std::uint32_t linkEnd = checkDomain(m_s, i, size, false);
    if (linkEnd == 0) {
        return i + 1;
    }
    while (linkEnd < size && !isAsciiSpace(m_s[i + linkEnd])) {
        ++linkEnd;
    }
    linkEnd = trimAutolinkEnd(m_s, i, linkEnd);
    if (linkEnd == 0) {
        return i + 1;
    }
    add(i, i + linkEnd, MdNodeType::link, 0);
    add(i, i + linkEnd, MdNodeType::linkDestination);
    cover(i, i + linkEnd);
    m_links.emplace_back(i, i + linkEnd);
    return i + linkEnd;
}

void InlineParser::findEmailAutolinks()
{
    // Bare e-mail addresses in plain text outside links, as GFM's autolink extension finds
    // them after the inline pass.
    const std::u16string_view s = m_s;
    // Positions are asked in increasing order: one walk over the links sorted by start.
    std::sort(m_links.begin(), m_links.end());
    std::size_t nextLink = 0;
    std::uint32_t linkedTo = 0;
    auto insideLink = [&](std::uint32_t pos) {
        while (nextLink < m_links.size() && m_links[nextLink].first <= pos) {
            linkedTo = std::max(linkedTo, m_links[nextLink].second);
            ++nextLink;
        }
        return pos < linkedTo;
    };
    std::uint32_t runStart = 0;
    while (runStart < m_n) {
        while (runStart < m_n && m_cover[runStart] != 0) {
            ++runStart;
        }
        std::uint32_t runEnd = runStart;
        while (runEnd < m_n && m_cover[runEnd] == 0) {
            ++runEnd;
        }
        if (runEnd == runStart) {
            break;
        }
        std::uint32_t offset = runStart;
        while (offset < runEnd) {
            std::uint32_t at = offset;
            while (at < runEnd && s[at] != u'@') {
                ++at;
            }
            if (at >= runEnd) {
                break;
            }
            const std::uint32_t maxRewind = at - offset;
            std::uint32_t rewind = 0;
            bool xmpp = false;
            for (; rewind < maxRewind; ++rewind) {
                const char16_t c = s[at - rewind - 1];
                if (isAsciiAlnum(c) || c == u'.' || c == u'+' || c == u'-' || c == u'_') {
                    continue;
                }
                if (c == u':') {
                    const std::uint32_t colon = at - rewind - 1;
                    auto protocol = [&](std::u16string_view name) {
                        if (colon + 1 < name.size()) {
                            return false;
                        }
                        const std::uint32_t begin = colon + 1 - static_cast<std::uint32_t>(name.size());
                        if (begin < offset || s.substr(begin, name.size()) != name) {
                            return false;
                        }
                        return begin == 0 || !isAsciiAlnum(s[begin - 1]);
                    };
                    if (protocol(u"mailto:")) {
                        continue;
                    }
                    if (protocol(u"xmpp:")) {
                        xmpp = true;
                        continue;
                    }
                }
                break;
            }
            if (rewind == 0) {
                offset = at + 1;
                continue;
            }
            std::uint32_t linkEnd = 0;
            std::uint32_t ats = 0;
            std::uint32_t dots = 0;
            const std::uint32_t size = runEnd - at;
            for (; linkEnd < size; ++linkEnd) {
                const char16_t c = s[at + linkEnd];
                if (isAsciiAlnum(c)) {
                    continue;
                }
                if (c == u'@') {
                    if (++ats > 1) {
                        break; // never an address; scanning on would make a chain quadratic
                    }
                } else if (c == u'.' && linkEnd + 1 < size && isAsciiAlnum(s[at + linkEnd + 1])) {
                    ++dots;
                } else if (c == u'/' && xmpp) {
                    continue;
                } else if (c != u'-' && c != u'_') {
                    break;
                }
            }
            if (linkEnd < 2 || ats != 1 || dots == 0 ||
                (!isAsciiAlpha(s[at + linkEnd - 1]) && s[at + linkEnd - 1] != u'.')) {
                offset = at + 1;
                continue;
            }
            linkEnd = trimAutolinkEnd(s, at, linkEnd);
            if (linkEnd == 0 || insideLink(at)) {
                offset = at + 1;
                continue;
            }
            const std::uint32_t start = at - rewind;
            add(start, at + linkEnd, MdNodeType::link, 0);
            add(start, at + linkEnd, MdNodeType::linkDestination);
            cover(start, at + linkEnd);
            offset = at + linkEnd;
        }
        runStart = runEnd;
    }
}

// --- delimiters and emphasis -----------------------------------------------------------------

void InlineParser::pushDelimiter(const Delimiter& delimiter)
{
    const auto index = static_cast<int>(m_delimiters.size());
    Delimiter& added = m_delimiters.emplace_back();
    added.pos = delimiter.pos;
    added.length = delimiter.length;
    added.originalLength = delimiter.originalLength;
    added.ch = delimiter.ch;
    added.canOpen = delimiter.canOpen;
    added.canClose = delimiter.canClose;
    added.previous = m_lastDelimiter;
    added.next = -1;
    if (m_lastDelimiter >= 0) {
        m_delimiters[static_cast<std::size_t>(m_lastDelimiter)].next = index;
    }
    m_lastDelimiter = index;
}

void InlineParser::removeDelimiter(int index)
{
    Delimiter& d = m_delimiters[static_cast<std::size_t>(index)];
    if (d.next >= 0) {
        m_delimiters[static_cast<std::size_t>(d.next)].previous = d.previous;
    } else {
        m_lastDelimiter = d.previous;
    }
    if (d.previous >= 0) {
        m_delimiters[static_cast<std::size_t>(d.previous)].next = d.next;
    }
    d.previous = d.next = -1;
}

void InlineParser::processEmphasis(int stackBottom)
{
    auto kindIndex = [](char16_t c) { return c == u'*' ? 0 : (c == u'_' ? 1 : 2); };
    int openersBottom[3][3];
    for (auto& row : openersBottom) {
        for (int& bottom : row) {
            bottom = stackBottom;
        }
    }
    // First delimiter above the bottom. With none above it (a link without emphasis inside)
    // there is nothing to walk: walking on would cross every delimiter below, once per link.
    int closer = m_lastDelimiter == stackBottom ? -1 : m_lastDelimiter;
    while (closer >= 0 && m_delimiters[static_cast<std::size_t>(closer)].previous != stackBottom) {
        closer = m_delimiters[static_cast<std::size_t>(closer)].previous;
    }
    while (closer >= 0) {
        const Delimiter& d = m_delimiters[static_cast<std::size_t>(closer)];
        if (!d.canClose) {
            closer = d.next;
            continue;
        }
        const int bottom = openersBottom[d.originalLength % 3][kindIndex(d.ch)];
        int opener = d.previous;
        bool found = false;
        while (opener >= 0 && opener != stackBottom && opener != bottom) {
            const Delimiter& o = m_delimiters[static_cast<std::size_t>(opener)];
            if (o.canOpen && o.ch == d.ch) {
                if (!(d.canOpen || o.canClose) || d.originalLength % 3 == 0 ||
                    (o.originalLength + d.originalLength) % 3 != 0) {
                    found = true;
                    break;
                }
            }
            opener = o.previous;
        }
        const int oldCloser = closer;
        if (found) {
            closer = d.ch == u'~' ? insertStrikethrough(opener, closer)
                                  : insertEmphasis(opener, closer);
        } else {
            closer = d.next;
            const Delimiter& old = m_delimiters[static_cast<std::size_t>(oldCloser)];
            openersBottom[old.originalLength % 3][kindIndex(old.ch)] = old.previous;
            if (!old.canOpen) {
                removeDelimiter(oldCloser);
            }
        }
    }
    while (m_lastDelimiter >= 0 && m_lastDelimiter != stackBottom) {
        removeDelimiter(m_lastDelimiter);
    }
}

int InlineParser::insertEmphasis(int openerIndex, int closerIndex)
{
    Delimiter& opener = m_delimiters[static_cast<std::size_t>(openerIndex)];
    Delimiter& closer = m_delimiters[static_cast<std::size_t>(closerIndex)];
    const std::uint32_t use = (closer.length >= 2 && opener.length >= 2) ? 2 : 1;
    opener.length -= use;
    const std::uint32_t openStart = opener.pos + opener.length;
    const std::uint32_t closeStart = closer.pos;
    closer.pos += use;
    closer.length -= use;

    // Delimiters between the two can no longer match anything.
    int between = closer.previous;
    while (between >= 0 && between != openerIndex) {
        const int previous = m_delimiters[static_cast<std::size_t>(between)].previous;
        removeDelimiter(between);
        between = previous;
    }

    const bool strong = use == 2;
    const MdNodeType kind = strong ? MdNodeType::strong : MdNodeType::italic;
    const MdNodeType marker = strong ? MdNodeType::strongMarker : MdNodeType::italicMarker;
    add(openStart, closeStart + use, kind, 0);
    add(openStart, openStart + use, marker);
    add(closeStart, closeStart + use, marker);
    cover(openStart, openStart + use);
    cover(closeStart, closeStart + use);

    if (m_delimiters[static_cast<std::size_t>(openerIndex)].length == 0) {
        removeDelimiter(openerIndex);
    }
    Delimiter& updated = m_delimiters[static_cast<std::size_t>(closerIndex)];
    if (updated.length == 0) {
        const int next = updated.next;
        removeDelimiter(closerIndex);
        return next;
    }
    return closerIndex;
}

int InlineParser::insertStrikethrough(int openerIndex, int closerIndex)
{
    const Delimiter opener = m_delimiters[static_cast<std::size_t>(openerIndex)];
    const Delimiter closer = m_delimiters[static_cast<std::size_t>(closerIndex)];
    const int next = closer.next;
    if (opener.length != closer.length) {
        return next;
    }
    add(opener.pos, closer.pos + closer.length, MdNodeType::strikethrough, 0);
    add(opener.pos, opener.pos + opener.length, MdNodeType::strikethroughMarker);
    add(closer.pos, closer.pos + closer.length, MdNodeType::strikethroughMarker);
    cover(opener.pos, opener.pos + opener.length);
    cover(closer.pos, closer.pos + closer.length);
    int index = closerIndex;
    while (index >= 0 && index != openerIndex) {
        const int previous = m_delimiters[static_cast<std::size_t>(index)].previous;
        removeDelimiter(index);
        index = previous;
    }
    removeDelimiter(openerIndex);
    return next;
}

void InlineParser::linkByStart()
{
    if (m_firstAt.size() < m_n) {
        m_firstAt.resize(m_n);
    }
    for (std::uint32_t k = 0; k < m_found.size(); ++k) {
        Found& node = m_found[k];
        std::uint8_t& flags = m_cover[node.start];
        if ((flags & kStartsHere) == 0) {
            flags |= kStartsHere;
            m_firstAt[node.start] = k;
            node.next = kNone;
            continue;
        }
        // After every node of that start it does not precede: stable, and the lists are short
        // (the nodes starting at one offset are a container and its first marker at most).
        std::uint32_t* link = &m_firstAt[node.start];
        while (*link != kNone) {
            const Found& other = m_found[*link];
            if (node.end > other.end || (node.end == other.end && node.rank < other.rank)) {
                break;
            }
            link = &m_found[*link].next;
        }
        node.next = *link;
        *link = k;
    }
}

} // namespace vesko::markdown::inlines
