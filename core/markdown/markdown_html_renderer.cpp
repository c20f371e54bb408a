#include "markdown/markdown_html_renderer.h"

#include "markdown/html_comment.h"
#include "markdown/markdown_scanner.h"
#include "markdown/text_encoding.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

namespace vesko::markdown {

namespace {

// Placeholders that stand for our own inline syntax while cmark parses the text: U+FDD0, a
// kind letter, the span's index, filler (U+FDD2, line ends and container prefixes of the lines
// the span crosses) and U+FDD1. Noncharacters, so a note never means them; any in the note are
// turned into U+FFFD first. A guard (U+FDD0, "g", U+FDD1) has no index and stands for
// nothing: it is taken out of the HTML wherever it lands, so that two link labels that held
// the same guard still match.
constexpr char32_t kOpen = 0xFDD0;
constexpr char32_t kClose = 0xFDD1;
constexpr char32_t kFiller = 0xFDD2;

enum class Protected : char {
    inlineMath = 'i',
    displayMath = 'd',
    sup = 'p',
    sub = 'b',
    guard = 'g',
    literal = 't'
};

// A guard as cmark writes it into an address.
constexpr std::string_view kEncodedGuard = "%EF%B7%90g%EF%B7%91";

// Work cmark-gfm does in more than linear time or memory is capped before it sees the text; what
// is past a cap is shown as text. A table row's cells take time quadratic in their number
// (40,000 columns took 20 s), so pipes past kMaxPipesPerLine on a line reach cmark as a literal
// (U+FDD0, "t", index, U+FDD1) that splits no cell. Block quotes opened on one line cost a node
// and a tag each (5 MB of ">" took 13 s and 3.7 GB), so as the editor's analysis does, a line
// opens at most kMaxQuotesOpenedPerLine of them and a guard goes before the next marker.
constexpr std::uint32_t kMaxTableColumns = 256;
constexpr std::uint32_t kMaxPipesPerLine = kMaxTableColumns + 1; // with a leading and a trailing one
constexpr std::uint32_t kMaxQuotesOpenedPerLine = 99;

struct ProtectedSpan {
    Protected kind = Protected::inlineMath;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::string content; // UTF-8, markers and container prefixes left out (a literal's text)
};

// A stretch of the text handed to cmark: copied from the note from u16 on, or a placeholder
// that stands for the note text at u16.
struct Piece {
    std::uint32_t byte = 0;
    std::uint32_t u16 = 0;
    bool copied = true;
};

// Code point at i and its length in code units; unpaired surrogates, NUL and our placeholder
// characters read as U+FFFD.
char32_t readCodePoint(std::u16string_view text, std::size_t i, std::uint32_t& units)
{
    const char16_t c = text[i];
    units = 1;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
        units = 2;
        return 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
    }
    if ((c >= 0xD800 && c <= 0xDFFF) || c == 0 || (c >= kOpen && c <= kFiller)) {
        return 0xFFFD;
    }
    return c;
}

// Position of the first unit at or after `from` that `match` accepts, or the text's size. Blocks
// of 32 units are tested whole, with no branch per unit, so that the compiler compares them as
// vectors: these searches run over the whole note on every render.
template <class Match>
std::size_t findUnit(std::u16string_view text, std::size_t from, Match match)
{
    constexpr std::size_t kBlock = 32;
    std::size_t i = from;
    for (; i + kBlock <= text.size(); i += kBlock) {
        bool any = false;
        for (std::size_t k = 0; k < kBlock; ++k) {
            any |= match(text[i + k]);
        }
        if (any) {
            break;
        }
    }
    while (i < text.size() && !match(text[i])) {
        ++i;
    }
    return i;
}

void appendEscaped(std::string& out, std::string_view text)
{
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out.push_back(c);
        }
    }
}

// The working memory of CmarkSource, kept for the thread's next render: buffers as large as the
// note, taken fresh every time, cost more in page faults than filling them does.
struct SourceBuffers {
    std::string out;
    std::vector<std::uint32_t> lines;
    std::vector<std::uint32_t> linePieces;
    std::vector<Piece> pieces;
    std::vector<std::uint32_t> strideOffsets;
};

SourceBuffers& threadSourceBuffers()
{
    thread_local SourceBuffers buffers;
    return buffers;
}

// The UTF-8 text cmark parses, with the way back from its positions to the note's. One at a
// time per thread: it works in the thread's SourceBuffers.
class CmarkSource final {
public:
    CmarkSource(std::u16string_view text, const MarkdownDocument& document)
        : m_text(text), m_document(document), m_buffers(threadSourceBuffers()),
          m_out(m_buffers.out), m_lines(m_buffers.lines), m_linePieces(m_buffers.linePieces),
          m_pieces(m_buffers.pieces), m_strideOffsets(m_buffers.strideOffsets)
    {
        m_out.clear();
        m_lines.clear();
        m_linePieces.clear();
        m_pieces.clear();
        m_strideOffsets.clear();
        m_out.reserve(text.size() + text.size() / 2 + 16);
        m_lines.push_back(0);
        m_pieces.push_back({0, 0, true});
        m_linePieces.push_back(0);
    }

    // Copies the text from `from` on, protected spans replaced by their placeholders.
    void build(std::uint32_t from, std::vector<ProtectedSpan>& spans)
    {
        std::uint32_t at = from;
        for (std::size_t k = 0; k < spans.size(); ++k) {
            ProtectedSpan& span = spans[k];
            copy(at, span.start);
            placeholder(k, span);
            at = span.end;
        }
        copy(at, static_cast<std::uint32_t>(m_text.size()));
    }

    // Blanks [start, end) except its line ends (a metadata block that cmark must not see).
    void blank(std::uint32_t start, std::uint32_t end)
    {
        for (std::uint32_t i = start; i < end; ++i) {
            const char16_t c = m_text[i];
            if (c == u'\n' || c == u'\r') {
                m_out.push_back(static_cast<char>(c));
                lineBreakAfter(i);
            }
        }
        startPiece(end, true);
    }

    void copy(std::uint32_t from, std::uint32_t to)
    {
        if (from >= to) {
            return;
        }
        // Written in place into room for the most it can take (three bytes per code unit),
        // the rest cut off at the end.
        std::size_t at = m_out.size();
        m_out.resize(at + 3 * static_cast<std::size_t>(to - from));
        char* const out = m_out.data();
        for (std::uint32_t i = from; i < to;) {
            const char16_t unit = m_text[i];
            if (unit < 0x80 && unit != u'\n' && unit != u'\r' && unit != 0) {
                out[at++] = static_cast<char>(unit);
                ++i;
                continue;
            }
            std::uint32_t units = 1;
            const char32_t c = readCodePoint(m_text, i, units);
            at = writeUtf8(out, at, c);
            if (c == u'\n' || c == u'\r') {
                lineBreakAfter(i, at);
            }
            i += units;
        }
        m_out.resize(at);
    }

    [[nodiscard]] const std::string& text() const noexcept { return m_out; }

    // Indexes the finished text so that every position maps back in constant time: the note
    // offset at every kStride-th byte. Deeply nested blocks put thousands of positions on one
    // line, so counting from the line's start each time would be quadratic.
    void index()
    {
        m_strideOffsets.assign(m_out.size() / kStride + 1, 0);
        const auto* bytes = reinterpret_cast<const unsigned char*>(m_out.data());
        for (std::size_t k = 0; k < m_pieces.size(); ++k) {
            const Piece& piece = m_pieces[k];
            const bool last = k + 1 == m_pieces.size();
            const std::size_t end = last ? m_out.size() : m_pieces[k + 1].byte;
            std::size_t byte = piece.byte;
            std::uint32_t u16 = piece.u16;
            // The stride points in the piece; the end of the text belongs to the last one.
            for (std::size_t point = (byte + kStride - 1) / kStride * kStride;
                 point < end || (last && point == end); point += kStride) {
                for (; byte < point; ++byte) {
                    // A lead byte starts a code unit, a four-byte lead a pair of them.
                    u16 += static_cast<std::uint32_t>((bytes[byte] & 0xC0) != 0x80) +
                           static_cast<std::uint32_t>(bytes[byte] >= 0xF0);
                }
                m_strideOffsets[point / kStride] = u16;
            }
        }
    }

    // Note offset of cmark's 1-based line and byte column; exclusive columns for ends.
    [[nodiscard]] std::uint32_t offsetAt(int line, int column) const
    {
        if (line < 1 || column < 0) {
            return 0;
        }
        const auto lineIndex = std::min<std::size_t>(static_cast<std::size_t>(line - 1),
                                                     m_lines.size() - 1);
        const std::size_t nextLine =
            lineIndex + 1 < m_lines.size() ? m_lines[lineIndex + 1] : m_out.size();
        const std::size_t byte = std::min<std::size_t>(m_lines[lineIndex] + column, nextLine);
        return offsetOfByte(byte, lineIndex);
    }

    // As offsetAt, but never after the line end of the position's line.
    [[nodiscard]] std::uint32_t endOffsetAt(int line, int column) const
    {
        std::uint32_t end = offsetAt(line, column);
        while (end > 0 && (m_text[end - 1] == u'\n' || m_text[end - 1] == u'\r')) {
            --end;
        }
        return end;
    }

private:
    // The line end at i has been written up to byte `written`.
    void lineBreakAfter(std::uint32_t i, std::size_t written)
    {
        // "\r\n" is one line end for cmark.
        if (m_text[i] == u'\r' && i + 1 < m_text.size() && m_text[i + 1] == u'\n') {
            return;
        }
        m_lines.push_back(static_cast<std::uint32_t>(written));
        startPiece(i + 1, true, written);
        m_linePieces.push_back(static_cast<std::uint32_t>(m_pieces.size() - 1));
    }
    void lineBreakAfter(std::uint32_t i) { lineBreakAfter(i, m_out.size()); }

    void startPiece(std::uint32_t u16, bool copied) { startPiece(u16, copied, m_out.size()); }
    void startPiece(std::uint32_t u16, bool copied, std::size_t written)
    {
        const auto byte = static_cast<std::uint32_t>(written);
        if (m_pieces.back().byte == byte) {
            m_pieces.back() = {byte, u16, copied};
        } else {
            m_pieces.push_back({byte, u16, copied});
        }
    }

    void placeholder(std::size_t index, ProtectedSpan& span)
    {
        startPiece(span.start, false);
        appendUtf8(m_out, kOpen);
        m_out.push_back(static_cast<char>(span.kind));
        if (span.kind == Protected::guard) {
            appendUtf8(m_out, kClose);
            startPiece(span.end, true);
            return;
        }
        m_out += std::to_string(index);
        const std::uint32_t markers = span.kind == Protected::displayMath ? 2u
                                      : span.kind == Protected::literal   ? 0u
                                                                          : 1u;
        const std::uint32_t contentStart = std::min(span.start + markers, span.end);
        const std::uint32_t contentEnd = std::max(contentStart, span.end - markers);
        std::uint32_t i = span.start;
        while (i < span.end) {
            std::uint32_t units = 1;
            const char32_t c = readCodePoint(m_text, i, units);
            if (i >= contentStart && i < contentEnd) {
                appendUtf8(span.content, c);
            }
            i += units;
            if (c != u'\n' && c != u'\r') {
                continue;
            }
            if (c == u'\r' && i < span.end && m_text[i] == u'\n') {
                continue;
            }
            // The span goes on in the next line: keep the line and its container prefixes, so
            // that cmark sees the same block structure and the same line numbers.
            appendUtf8(m_out, u'\n');
            m_lines.push_back(static_cast<std::uint32_t>(m_out.size()));
            startPiece(i, true);
            m_linePieces.push_back(static_cast<std::uint32_t>(m_pieces.size() - 1));
            const std::uint32_t prefixEnd = containerPrefixEnd(i, span.end);
            copy(i, prefixEnd);
            i = std::max(i, prefixEnd);
            startPiece(span.start, false);
            appendUtf8(m_out, kFiller);
        }
        appendUtf8(m_out, kClose);
        startPiece(span.end, true);
    }

    // End of the container prefixes that start at a line start (block quote markers, list
    // indentation), not beyond limit.
    [[nodiscard]] std::uint32_t containerPrefixEnd(std::uint32_t lineStart,
                                                   std::uint32_t limit) const
    {
        const auto& prefixes = m_document.prefixes;
        auto it = std::lower_bound(prefixes.begin(), prefixes.end(), lineStart,
                                   [](const LinePrefix& p, std::uint32_t pos) { return p.start < pos; });
        std::uint32_t end = lineStart;
        while (it != prefixes.end() && it->start == end && it->end > end) {
            end = it->end;
            ++it;
        }
        return std::min(end, limit);
    }

    // Note offset of a byte in the given line or at the start of the next one.
    [[nodiscard]] std::uint32_t offsetOfByte(std::size_t byte, std::size_t line) const
    {
        // Only the line's own pieces (and the next line's first) can hold the byte.
        const auto first = m_pieces.begin() + m_linePieces[line];
        const auto last = line + 1 < m_linePieces.size()
                              ? m_pieces.begin() + m_linePieces[line + 1] + 1
                              : m_pieces.end();
        auto it = std::upper_bound(first, last, byte,
                                   [](std::size_t b, const Piece& p) { return b < p.byte; });
        const Piece& piece = *(it - 1);
        if (!piece.copied) {
            return piece.u16;
        }
        byte = std::min(byte, m_out.size());
        std::size_t from = piece.byte;
        std::uint32_t u16 = piece.u16;
        const std::size_t stride = byte / kStride * kStride;
        if (stride > from) {
            from = stride;
            u16 = m_strideOffsets[byte / kStride];
        }
        for (std::size_t b = from; b < byte; ++b) {
            const auto lead = static_cast<unsigned char>(m_out[b]);
            if ((lead & 0xC0) == 0x80) {
                continue;
            }
            u16 += lead >= 0xF0 ? 2 : 1;
        }
        return std::min<std::uint32_t>(u16, static_cast<std::uint32_t>(m_text.size()));
    }

    static constexpr std::size_t kStride = 16;
    std::u16string_view m_text;
    const MarkdownDocument& m_document;
    SourceBuffers& m_buffers;
    std::string& m_out;
    std::vector<std::uint32_t>& m_lines;      // byte offset of each line start
    std::vector<std::uint32_t>& m_linePieces; // index of the piece at each line start
    std::vector<Piece>& m_pieces;             // sorted by byte
    std::vector<std::uint32_t>& m_strideOffsets; // note offset at byte k * kStride
};

std::vector<ProtectedSpan> protectedSpans(const MarkdownDocument& document)
{
    std::vector<ProtectedSpan> spans;
    std::uint32_t coveredTo = 0;
    for (const MdNode& node : document.nodes) {
        Protected kind{};
        switch (node.kind) {
        case MdNodeType::inlineMath:
            kind = Protected::inlineMath;
            break;
        case MdNodeType::displayMath:
            kind = Protected::displayMath;
            break;
        case MdNodeType::superscript:
            kind = Protected::sup;
            break;
        case MdNodeType::subscript:
            kind = Protected::sub;
            break;
        default:
            continue;
        }
        if (node.start < coveredTo || node.end <= node.start) {
            continue;
        }
        spans.push_back({kind, node.start, node.end, {}});
        coveredTo = node.end;
    }
    return spans;
}

// Length of the entity at i if it stands for "^" (&Hat;, or &#94; and &#x5E; with one to eight
// digits, as cmark reads them), else 0.
std::uint32_t caretEntityLength(std::u16string_view text, std::uint32_t i)
{
    const std::u16string_view rest = text.substr(i);
    if (rest.starts_with(u"&Hat;")) {
        return 5;
    }
    if (!rest.starts_with(u"&#")) {
        return 0;
    }
    std::size_t at = 2;
    const bool hex = at < rest.size() && (rest[at] == u'x' || rest[at] == u'X');
    at += hex ? 1 : 0;
    const std::size_t digitsStart = at;
    std::uint32_t value = 0;
    while (at < rest.size() && at - digitsStart < 9) {
        const char16_t c = rest[at];
        std::uint32_t digit = 0;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (hex && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'))) {
            digit = (c | 0x20) - u'a' + 10;
        } else {
            break;
        }
        value = std::min<std::uint32_t>(value * (hex ? 16 : 10) + digit, 0x110000);
        ++at;
    }
    const std::size_t digits = at - digitsStart;
    if (digits < 1 || digits > 8 || at >= rest.size() || rest[at] != u';' || value != u'^') {
        return 0;
    }
    return static_cast<std::uint32_t>(at + 1);
}

// cmark-gfm takes any bracket whose first text starts with "^" for a footnote reference when
// no link matches, and cuts its label from the source by column arithmetic that only holds
// when "[^" and "]" share a line and the "^" is the literal byte after "[": a label across a
// line break loses the user's text and can end inside a multi-byte character, and an escaped
// or entity caret makes it read past its own text. So cmark sees "[" right before a caret
// ("^", "\^" or an entity for "^") only in a reference our scanner found (one line, no spaces
// or brackets) whose label holds nothing that could carry cmark's closing bracket to another
// line (code spans, raw HTML, escapes), and in footnote definition labels. Everywhere else a
// guard goes between the two: cmark's text after the bracket then starts with the guard, not
// "^", and the bracket is text (or a link) like any other. The guard needs no knowledge of
// the context (text, code, address), since it is taken out of the HTML wherever it lands.
std::vector<ProtectedSpan> bracketGuards(std::u16string_view text,
                                         const MarkdownDocument& document, std::uint32_t from)
{
    struct Range {
        std::uint32_t start;
        std::uint32_t end;
    };
    std::vector<Range> keep; // brackets cmark may see before a caret, sorted by start
    for (const MdNode& node : document.nodes) {
        if (node.kind == MdNodeType::footnoteReference) {
            const std::u16string_view label =
                node.end > node.start + 3 ? text.substr(node.start + 2, node.end - node.start - 3)
                                          : std::u16string_view();
            if (!label.empty() && text.substr(node.start, 2) == u"[^" &&
                label.find_first_of(u"`<\\") == std::u16string_view::npos) {
                keep.push_back({node.start, node.end});
            }
        } else if (node.kind == MdNodeType::footnoteDefinition) {
            const std::size_t colon = text.find(u"]:", node.start);
            if (colon != std::u16string_view::npos && colon < node.end) {
                keep.push_back({node.start, static_cast<std::uint32_t>(colon)});
            }
        }
    }

    std::vector<ProtectedSpan> guards;
    std::size_t nextKeep = 0;
    std::uint32_t keepEnd = 0;
    const auto size = static_cast<std::uint32_t>(text.size());
    const auto isBracket = [](char16_t c) { return c == u'['; };
    for (auto i = static_cast<std::uint32_t>(findUnit(text, from, isBracket)); i + 1 < size;
         i = static_cast<std::uint32_t>(findUnit(text, i + 1, isBracket))) {
        // Nodes come in preorder, so the list is sorted by start.
        while (nextKeep < keep.size() && keep[nextKeep].start <= i) {
            keepEnd = std::max(keepEnd, keep[nextKeep++].end);
        }
        const std::uint32_t at = i + 1;
        const bool caret = text[at] == u'^' ||
                           (text[at] == u'\\' && at + 1 < size && text[at + 1] == u'^') ||
                           (text[at] == u'&' && caretEntityLength(text, at) > 0);
        if (caret && i >= keepEnd) {
            guards.push_back({Protected::guard, at, at, {}});
        }
    }
    return guards;
}

// Guards and literals for the caps of kMaxQuotesOpenedPerLine and kMaxPipesPerLine, by start.
// Markers are counted wherever they stand (in code, after four spaces): a guard vanishes and a
// literal prints its character wherever they land, so a line under the caps renders as it
// always did. The quotes a line continues are taken to be the markers of the line before (a
// lazy line counts as none), which errs towards guarding early, never late.
std::vector<ProtectedSpan> workCaps(std::u16string_view text, std::uint32_t from)
{
    std::vector<ProtectedSpan> caps;
    const auto size = static_cast<std::uint32_t>(text.size());
    const auto isPipeOrLineEnd = [](char16_t c) { return c == u'|' || c == u'\n' || c == u'\r'; };
    std::uint32_t i = from;
    std::uint32_t continued = 0;
    while (i < size) {
        std::uint32_t quotes = 0;
        for (; i < size && (text[i] == u'>' || text[i] == u' ' || text[i] == u'\t'); ++i) {
            if (text[i] == u'>' && ++quotes > continued + kMaxQuotesOpenedPerLine) {
                caps.push_back({Protected::guard, i, i, {}});
                --quotes;
                break;
            }
        }
        continued = quotes;
        std::uint32_t pipes = 0;
        for (i = static_cast<std::uint32_t>(findUnit(text, i, isPipeOrLineEnd));
             i < size && text[i] == u'|';
             i = static_cast<std::uint32_t>(findUnit(text, i + 1, isPipeOrLineEnd))) {
            if (++pipes > kMaxPipesPerLine) {
                caps.push_back({Protected::literal, i, i + 1, {}});
            }
        }
        ++i; // past the line end
    }
    return caps;
}

// Two lists of guards and literals in one, by start.
std::vector<ProtectedSpan> mergeByStart(std::vector<ProtectedSpan> a, std::vector<ProtectedSpan> b)
{
    if (b.empty()) {
        return a;
    }
    if (a.empty()) {
        return b;
    }
    std::vector<ProtectedSpan> merged;
    merged.reserve(a.size() + b.size());
    std::merge(std::make_move_iterator(a.begin()), std::make_move_iterator(a.end()),
               std::make_move_iterator(b.begin()), std::make_move_iterator(b.end()),
               std::back_inserter(merged),
               [](const ProtectedSpan& x, const ProtectedSpan& y) { return x.start < y.start; });
    return merged;
}

// The protected spans and the guards in one list by start; a guard inside a protected span is
// not needed, cmark never sees that text.
std::vector<ProtectedSpan> mergeSpans(std::vector<ProtectedSpan> spans,
                                      const std::vector<ProtectedSpan>& guards)
{
    if (guards.empty()) {
        return spans;
    }
    std::vector<ProtectedSpan> merged;
    merged.reserve(spans.size() + guards.size());
    std::size_t k = 0;
    for (const ProtectedSpan& guard : guards) {
        while (k < spans.size() && spans[k].end <= guard.start) {
            merged.push_back(std::move(spans[k++]));
        }
        if (k < spans.size() && spans[k].start < guard.start) {
            continue;
        }
        merged.push_back(guard);
    }
    while (k < spans.size()) {
        merged.push_back(std::move(spans[k++]));
    }
    return merged;
}

struct Extensions {
    std::vector<cmark_syntax_extension*> list;
};

const Extensions& gfmExtensions()
{
    static const Extensions extensions = [] {
        cmark_gfm_core_extensions_ensure_registered();
        Extensions found;
        for (const char* name : {"table", "strikethrough", "autolink", "tasklist"}) {
            if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
                found.list.push_back(extension);
            }
        }
        return found;
    }();
    return extensions;
}

// Memory for cmark's HTML output. cmark grows its buffer by half at a time, and every step can
// copy all of it and take fresh pages; here the first buffer it asks for (its output) is sized
// from the input at once, and the largest one up to kKeptBytes is kept for the thread's next
// render, since fresh pages for it on every render cost more than writing it. The functions
// take no context, so the size expected is set for the thread before rendering.
class OutputMemory final {
public:
    explicit OutputMemory(std::size_t expected) : m_previous(t_expected) { t_expected = expected; }
    ~OutputMemory() { t_expected = m_previous; }
    OutputMemory(const OutputMemory&) = delete;
    OutputMemory& operator=(const OutputMemory&) = delete;

    static cmark_mem* allocator()
    {
        static cmark_mem mem{&OutputMemory::callocate, &OutputMemory::reallocate,
                             &OutputMemory::release};
        return &mem;
    }

private:
    // Each allocation starts with its capacity.
    static constexpr std::size_t kHeader = alignof(std::max_align_t);
    // A huge note's HTML is not held for the rest of the session.
    static constexpr std::size_t kKeptBytes = std::size_t{32} << 20;

    struct Kept {
        char* base = nullptr;
        Kept() = default;
        Kept(const Kept&) = delete;
        Kept& operator=(const Kept&) = delete;
        ~Kept() { std::free(base); }
    };

    [[noreturn]] static void outOfMemory()
    {
        // What cmark's own allocator does: its callers cannot handle a failure.
        std::fputs("[cmark] out of memory, aborting\n", stderr);
        std::abort();
    }

    static std::size_t& capacityOf(char* base) { return *reinterpret_cast<std::size_t*>(base); }

    static void* resize(char* base, std::size_t capacity)
    {
        if (capacity > std::numeric_limits<std::size_t>::max() - kHeader) {
            outOfMemory();
        }
        base = static_cast<char*>(std::realloc(base, kHeader + capacity));
        if (base == nullptr) {
            outOfMemory();
        }
        capacityOf(base) = capacity;
        return base + kHeader;
    }

    static void* reallocate(void* p, std::size_t bytes)
    {
        if (p == nullptr) {
            const std::size_t wanted = std::max(bytes, std::exchange(t_expected, 0));
            if (t_kept.base != nullptr && capacityOf(t_kept.base) >= wanted) {
                return std::exchange(t_kept.base, nullptr) + kHeader;
            }
            return resize(nullptr, wanted);
        }
        char* base = static_cast<char*>(p) - kHeader;
        if (bytes <= capacityOf(base)) {
            return p;
        }
        return resize(base, std::max(bytes, capacityOf(base) * 2));
    }

    static void* callocate(std::size_t count, std::size_t size)
    {
        if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) {
            outOfMemory();
        }
        void* p = resize(nullptr, count * size);
        std::memset(p, 0, count * size);
        return p;
    }

    static void release(void* p)
    {
        if (p == nullptr) {
            return;
        }
        char* base = static_cast<char*>(p) - kHeader;
        if (capacityOf(base) <= kKeptBytes &&
            (t_kept.base == nullptr || capacityOf(base) > capacityOf(t_kept.base))) {
            std::swap(base, t_kept.base);
        }
        std::free(base);
    }

    static thread_local std::size_t t_expected;
    static thread_local Kept t_kept;
    std::size_t m_previous;
};

thread_local std::size_t OutputMemory::t_expected = 0;
thread_local OutputMemory::Kept OutputMemory::t_kept;

// Memory for cmark's parse. cmark takes every node, text and buffer from the allocator one at a
// time and frees them one at a time, and the general allocator's bookkeeping for that was a
// sixth of a render. Small blocks (nodes, short texts) all live at most as long as one render,
// so they are carved from the thread's chunks by moving a pointer and, when freed, kept on a
// list per size for the next of that size (reusing them keeps the parse in the cache). Larger
// blocks (the growing texts of blocks) go to the general allocator, linked in a list. When the
// render ends the chunks are taken back whole (kept for the thread's next render up to
// kKeptBytes) and the large blocks still held are freed, so the tree needs no walk to free it
// node by node. The functions take no context, so one ParseMemory is in use per thread at a
// time.
class ParseMemory final {
public:
    ParseMemory() { t_state.reset(); }
    ~ParseMemory() { t_state.end(); }
    ParseMemory(const ParseMemory&) = delete;
    ParseMemory& operator=(const ParseMemory&) = delete;

    static cmark_mem* allocator()
    {
        static cmark_mem mem{&ParseMemory::callocate, &ParseMemory::reallocate,
                             &ParseMemory::release};
        return &mem;
    }

private:
    // Each block starts with its capacity; the header keeps what follows aligned.
    static constexpr std::size_t kHeader = alignof(std::max_align_t);
    static constexpr std::size_t kSmallMax = 512;
    static constexpr std::size_t kClasses = kSmallMax / kHeader + 1;
    static constexpr std::size_t kChunk = std::size_t{1} << 20;
    static constexpr std::size_t kKeptBytes = std::size_t{16} << 20;

    // Before the header of a large block: its place in the list of large blocks held.
    struct Link {
        Link* previous;
        Link* next;
    };
    static constexpr std::size_t kLink = (sizeof(Link) + kHeader - 1) / kHeader * kHeader;

    struct State {
        Link large{&large, &large}; // the list's sentinel
        std::vector<char*> chunks;
        std::size_t current = 0; // index of the chunk being carved
        std::size_t used = kChunk; // bytes carved from it
        std::array<char*, kClasses> freed{}; // per capacity / kHeader, linked through the blocks

        State() = default;
        State(const State&) = delete;
        State& operator=(const State&) = delete;
        ~State()
        {
            freeLarge();
            for (char* chunk : chunks) {
                std::free(chunk);
            }
        }

        void reset()
        {
            current = 0;
            used = chunks.empty() ? kChunk : 0;
            freed.fill(nullptr);
        }

        void freeLarge()
        {
            for (Link* link = large.next; link != &large;) {
                Link* next = link->next;
                std::free(link);
                link = next;
            }
            large = {&large, &large};
        }

        // Frees the large blocks and the chunks past kKeptBytes; the rest stays for the next
        // render.
        void end()
        {
            freeLarge();
            const std::size_t kept = kKeptBytes / kChunk;
            for (std::size_t k = kept; k < chunks.size(); ++k) {
                std::free(chunks[k]);
            }
            chunks.resize(std::min(chunks.size(), kept));
            reset();
        }

        // A block of at least `bytes`, its header before it.
        void* take(std::size_t bytes)
        {
            if (bytes > kSmallMax) {
                return placeLarge(std::malloc(largeSize(bytes)), bytes);
            }
            const std::size_t size = (bytes + kHeader - 1) / kHeader;
            if (char* block = freed[size]) {
                freed[size] = *reinterpret_cast<char**>(block);
                return block;
            }
            const std::size_t total = kHeader + size * kHeader;
            if (kChunk - used < total) {
                if (!chunks.empty() && current + 1 < chunks.size()) {
                    ++current;
                } else {
                    char* chunk = static_cast<char*>(std::malloc(kChunk));
                    if (chunk == nullptr) {
                        outOfMemory();
                    }
                    chunks.push_back(chunk);
                    current = chunks.size() - 1;
                }
                used = 0;
            }
            char* header = chunks[current] + used;
            used += total;
            capacityOf(header) = size * kHeader;
            return header + kHeader;
        }

        static std::size_t largeSize(std::size_t bytes)
        {
            if (bytes > std::numeric_limits<std::size_t>::max() - kLink - kHeader) {
                outOfMemory();
            }
            return kLink + kHeader + bytes;
        }

        static Link* linkOf(void* p) { return reinterpret_cast<Link*>(static_cast<char*>(p) - kHeader - kLink); }

        // Links a large block just taken (or moved) at the front of the list.
        void* placeLarge(void* block, std::size_t capacity)
        {
            if (block == nullptr) {
                outOfMemory();
            }
            auto* link = static_cast<Link*>(block);
            *link = {&large, large.next};
            large.next->previous = link;
            large.next = link;
            char* header = static_cast<char*>(block) + kLink;
            capacityOf(header) = capacity;
            return header + kHeader;
        }

        static void unlink(Link* link)
        {
            link->previous->next = link->next;
            link->next->previous = link->previous;
        }

        void* growLarge(void* p, std::size_t bytes)
        {
            Link* link = linkOf(p);
            unlink(link);
            return placeLarge(std::realloc(link, largeSize(bytes)), bytes);
        }

        void give(void* p)
        {
            char* header = static_cast<char*>(p) - kHeader;
            const std::size_t capacity = capacityOf(header);
            if (capacity > kSmallMax) {
                Link* link = linkOf(p);
                unlink(link);
                std::free(link);
                return;
            }
            char*& list = freed[capacity / kHeader];
            *static_cast<char**>(p) = list;
            list = static_cast<char*>(p);
        }
    };

    [[noreturn]] static void outOfMemory()
    {
        // What cmark's own allocator does: its callers cannot handle a failure.
        std::fputs("[cmark] out of memory, aborting\n", stderr);
        std::abort();
    }

    static std::size_t& capacityOf(char* header) { return *reinterpret_cast<std::size_t*>(header); }

    static void* reallocate(void* p, std::size_t bytes)
    {
        if (p == nullptr) {
            return t_state.take(bytes);
        }
        char* header = static_cast<char*>(p) - kHeader;
        const std::size_t capacity = capacityOf(header);
        if (bytes <= capacity) {
            return p;
        }
        if (capacity > kSmallMax) {
            return t_state.growLarge(p, bytes);
        }
        void* moved = t_state.take(bytes);
        std::memcpy(moved, p, capacity);
        t_state.give(p);
        return moved;
    }

    static void* callocate(std::size_t count, std::size_t size)
    {
        if (size != 0 && count > std::numeric_limits<std::size_t>::max() / size) {
            outOfMemory();
        }
        void* p = t_state.take(count * size);
        std::memset(p, 0, count * size);
        return p;
    }

    static void release(void* p)
    {
        if (p != nullptr) {
            t_state.give(p);
        }
    }

    static thread_local State t_state;
};

thread_local ParseMemory::State ParseMemory::t_state;

struct ParserDeleter {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};

// Raw HTML is shown as source: blocks as code blocks of language "html", inline as text.
// Comments are left out (html_comment.h). cmark links only nodes that share an allocator, so
// the replacements take the tree's.
void neutraliseRawHtml(cmark_node* root, cmark_mem* memory)
{
    std::vector<cmark_node*> raw;
    cmark_iter* iter = cmark_iter_new(root);
    for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE;
         event = cmark_iter_next(iter)) {
        cmark_node* node = cmark_iter_get_node(iter);
        const cmark_node_type type = cmark_node_get_type(node);
        if (event == CMARK_EVENT_ENTER &&
            (type == CMARK_NODE_HTML_BLOCK || type == CMARK_NODE_HTML_INLINE)) {
            raw.push_back(node);
        }
    }
    cmark_iter_free(iter);
    for (cmark_node* node : raw) {
        const bool block = cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK;
        const char* literal = cmark_node_get_literal(node);
        const std::string_view source = literal != nullptr ? literal : "";
        const std::string_view shown = block ? htmlBlockShown(source)
                                             : isHtmlComment(source) ? std::string_view()
                                                                     : source;
        if (shown.empty()) {
            cmark_node_free(node); // unlinks it
            continue;
        }
        cmark_node* replacement =
            cmark_node_new_with_mem(block ? CMARK_NODE_CODE_BLOCK : CMARK_NODE_TEXT, memory);
        // What is left of a block after a comment is the rest of its last line.
        const std::string rest = shown.size() == source.size() ? std::string()
                                                                : std::string(shown) + "\n";
        cmark_node_set_literal(replacement, rest.empty() ? source.data() : rest.c_str());
        if (block) {
            cmark_node_set_fenced(replacement, 1, 3, 0, '`');
            cmark_node_set_fence_info(replacement, "html");
        }
        cmark_node_replace(node, replacement);
        cmark_node_free(node);
    }
}

bool startsWith(std::string_view s, std::size_t at, std::string_view prefix)
{
    return s.size() - at >= prefix.size() && s.compare(at, prefix.size(), prefix) == 0;
}

int readNumber(std::string_view s, std::size_t& at)
{
    int value = 0;
    bool any = false;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9' && value < 100'000'000) {
        value = value * 10 + (s[at] - '0');
        ++at;
        any = true;
    }
    return any ? value : -1;
}

void appendNumber(std::string& out, std::uint32_t value)
{
    std::array<char, 16> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    out.append(digits.data(), result.ptr);
}

// A literal as cmark writes it into an address: "%EF%B7%90t", its index, "%EF%B7%91".
constexpr std::string_view kEncodedLiteralOpen = "%EF%B7%90t";
constexpr std::string_view kEncodedClose = "%EF%B7%91";

std::size_t encodedLiteralIndex(std::string_view html, std::size_t at)
{
    std::size_t digits = at + kEncodedLiteralOpen.size();
    return static_cast<std::size_t>(readNumber(html, digits));
}

// End of the encoded literal at `at`, or 0 if none stands there.
std::size_t encodedLiteralEnd(std::string_view html, std::size_t at,
                              const std::vector<ProtectedSpan>& spans)
{
    if (!startsWith(html, at, kEncodedLiteralOpen)) {
        return 0;
    }
    std::size_t digits = at + kEncodedLiteralOpen.size();
    const int index = readNumber(html, digits);
    if (index < 0 || static_cast<std::size_t>(index) >= spans.size() ||
        spans[static_cast<std::size_t>(index)].kind != Protected::literal ||
        !startsWith(html, digits, kEncodedClose)) {
        return 0;
    }
    return digits + kEncodedClose.size();
}

// As cmark writes a character it does not keep in an address.
void appendPercentEncoded(std::string& out, std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        out += '%';
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    }
}

// Bytes of cmark's output that a rule of `finish` looks at; anything else is copied in runs.
struct StopBytes {
    std::array<bool, 256> text{};
    std::array<bool, 256> tag{};
    constexpr StopBytes()
    {
        for (const char c : {'<', '>', '%'}) {
            text[static_cast<unsigned char>(c)] = true;
        }
        text[0xEF] = true; // the lead byte of kOpen in UTF-8
        tag = text;
        tag['d'] = true;
    }
};
constexpr StopBytes kStopBytes;

// Rewrites cmark's output: source positions become note offsets, placeholders our markup.
// A task item gets its class here too: cmark writes it as a plain "<li" tag right before its
// check box, and the class lets the page's style sheet drop the bullet the box stands in for.
std::string finish(std::string_view html, const CmarkSource& source,
                   const std::vector<ProtectedSpan>& spans)
{
    static constexpr std::string_view kSourcePos = "data-sourcepos=\"";
    static constexpr std::string_view kBox = "<input type=\"checkbox\"";
    static constexpr std::string_view kTaskClass = " class=\"task-list-item\"";
    std::string out;
    // Offsets in UTF-16 units take a few more characters than cmark's line:column pairs.
    out.reserve(html.size() + html.size() / 4);
    std::string open;
    appendUtf8(open, kOpen);
    std::string close;
    appendUtf8(close, kClose);

    // Bytes no rule touches are copied in one piece up to the next rewrite, from `copied` on.
    std::size_t copied = 0;
    const auto copyUpTo = [&](std::size_t to) {
        out.append(html.data() + copied, to - copied);
        copied = to;
    };
    bool inTag = false;
    std::size_t i = 0;
    while (i < html.size()) {
        const std::array<bool, 256>& stops = inTag ? kStopBytes.tag : kStopBytes.text;
        while (i < html.size() && !stops[static_cast<unsigned char>(html[i])]) {
            ++i;
        }
        if (i == html.size()) {
            break;
        }
        const char c = html[i];
        if (c == '<') {
            inTag = true;
            if (startsWith(html, i, kBox)) {
                copyUpTo(i);
                if (!out.empty() && out.back() == '>') {
                    const std::size_t tagStart = out.rfind('<', out.size() - 1);
                    if (tagStart != std::string::npos && startsWith(out, tagStart, "<li") &&
                        (out[tagStart + 3] == ' ' || out[tagStart + 3] == '>')) {
                        out.insert(out.size() - 1, kTaskClass);
                    }
                }
            }
            ++i;
            continue;
        }
        if (c == '>') {
            inTag = false;
            ++i;
            continue;
        }
        if (c == 'd') {
            if (!startsWith(html, i, kSourcePos)) {
                ++i;
                continue;
            }
            std::size_t at = i + kSourcePos.size();
            const int l1 = readNumber(html, at);
            const int c1 = at < html.size() && html[at] == ':' ? readNumber(html, ++at) : -1;
            const int l2 = at < html.size() && html[at] == '-' ? readNumber(html, ++at) : -1;
            const int c2 = at < html.size() && html[at] == ':' ? readNumber(html, ++at) : -1;
            const std::size_t quote = html.find('"', at);
            copyUpTo(i);
            if (quote == std::string_view::npos) {
                return out;
            }
            if (at == quote && l1 > 0 && c1 > 0 && l2 > 0 && c2 >= 0) {
                const std::uint32_t start = source.offsetAt(l1, c1 - 1);
                const std::uint32_t end = std::max(start, source.endOffsetAt(l2, c2));
                out += "data-u16-start=\"";
                appendNumber(out, start);
                out += "\" data-u16-end=\"";
                appendNumber(out, end);
                out += '"';
            } else if (!out.empty() && out.back() == ' ') {
                out.pop_back(); // a node cmark has no position for (made here, or empty)
            }
            i = quote + 1;
            copied = i;
            continue;
        }
        if (c == '%') {
            if (startsWith(html, i, kEncodedGuard)) {
                copyUpTo(i);
                i += kEncodedGuard.size();
                copied = i;
            } else if (const std::size_t end = encodedLiteralEnd(html, i, spans); end != 0) {
                copyUpTo(i);
                appendPercentEncoded(out, spans[encodedLiteralIndex(html, i)].content);
                i = end;
                copied = i;
            } else {
                ++i;
            }
            continue;
        }
        // The lead byte of a placeholder's first character, or of some other character.
        if (!startsWith(html, i, open)) {
            ++i;
            continue;
        }
        std::size_t at = i + open.size();
        const char kind = at < html.size() ? html[at++] : '\0';
        if (kind == static_cast<char>(Protected::guard) && startsWith(html, at, close)) {
            copyUpTo(i);
            i = at + close.size();
            copied = i;
            continue;
        }
        const int index = readNumber(html, at);
        const std::size_t closeAt = html.find(close, at);
        if (index < 0 || static_cast<std::size_t>(index) >= spans.size() ||
            closeAt == std::string_view::npos ||
            static_cast<char>(spans[static_cast<std::size_t>(index)].kind) != kind) {
            ++i;
            continue;
        }
        const ProtectedSpan& span = spans[static_cast<std::size_t>(index)];
        if (span.kind == Protected::literal) {
            copyUpTo(i);
            appendEscaped(out, span.content);
            i = closeAt + close.size();
            copied = i;
            continue;
        }
        std::string_view marker = "$";
        std::string_view tagOpen = "<span class=\"math math-inline\">";
        std::string_view tagClose = "</span>";
        switch (span.kind) {
        case Protected::inlineMath:
            break;
        case Protected::displayMath:
            marker = "$$";
            tagOpen = "<span class=\"math math-display\">";
            break;
        case Protected::sup:
            marker = "^";
            tagOpen = "<sup>";
            tagClose = "</sup>";
            break;
        case Protected::sub:
            marker = "~";
            tagOpen = "<sub>";
            tagClose = "</sub>";
            break;
        case Protected::guard: // taken out above
        case Protected::literal:
            break;
        }
        copyUpTo(i);
        if (inTag) { // an image's alt text: the source as it stands
            appendEscaped(out, marker);
            appendEscaped(out, span.content);
            appendEscaped(out, marker);
        } else {
            out += tagOpen;
            appendEscaped(out, span.content);
            out += tagClose;
        }
        i = closeAt + close.size();
        copied = i;
    }
    copyUpTo(html.size());
    return out;
}

// Whether the text may hold anything the renderer takes from our own scan: math ("$"),
// superscript ("^"), subscript ("~"), footnote labels (which start with "[^") and a metadata
// block (which opens the text with "---"). Without any of them the scan finds nothing it uses,
// and on deeply nested text it costs more than all of cmark's work.
bool needsScan(std::u16string_view text)
{
    return text.starts_with(u"---") || findUnit(text, 0, [](char16_t c) {
                                           return c == u'$' || c == u'^' || c == u'~';
                                       }) < text.size();
}

} // namespace

std::string MarkdownHtmlRenderer::render(std::u16string_view text, MarkdownHtmlOptions options)
{
    if (!needsScan(text)) {
        return render(text, MarkdownDocument(), options);
    }
    // The scanner and its document keep their memory for the thread's next render: the same
    // note is rendered again after each edit, and growing cold buffers costs more than the scan.
    thread_local MarkdownScanner scanner;
    thread_local MarkdownDocument document;
    scanner.scan(text, document);
    return render(text, document, options);
}

std::string MarkdownHtmlRenderer::render(std::u16string_view text,
                                         const MarkdownDocument& document,
                                         MarkdownHtmlOptions options)
{
    std::vector<ProtectedSpan> spans = protectedSpans(document);
    CmarkSource source(text, document);
    std::uint32_t bodyStart = 0;
    if (!document.roots.empty() &&
        document.nodes[document.roots.front()].kind == MdNodeType::metadataBlock) {
        bodyStart = document.nodes[document.roots.front()].end;
        source.blank(0, bodyStart);
    }
    std::erase_if(spans, [bodyStart](const ProtectedSpan& span) { return span.start < bodyStart; });
    spans = mergeSpans(std::move(spans), mergeByStart(bracketGuards(text, document, bodyStart),
                                                      workCaps(text, bodyStart)));
    source.build(bodyStart, spans);
    source.index();

    const int cmarkOptions =
        (options.sourceOffsets ? CMARK_OPT_SOURCEPOS : 0) | CMARK_OPT_FOOTNOTES;
    const Extensions& extensions = gfmExtensions();
    const std::string& input = source.text();
    // The output is mostly the input with tags and source positions around it.
    const OutputMemory outputMemory(input.size() * 2 + 4096);
    std::unique_ptr<char, void (*)(char*)> rendered(
        nullptr, [](char* p) { OutputMemory::allocator()->free(p); });
    {
        // Outlives the parser and the tree below, which are freed into it. Its scope ends
        // before the rewrite: a tree of millions of nodes need not be held beside two copies
        // of the HTML.
        const ParseMemory parseMemory;
        std::unique_ptr<cmark_parser, ParserDeleter> parser(
            cmark_parser_new_with_mem(cmarkOptions, ParseMemory::allocator()));
        if (!parser) {
            throw std::runtime_error("out of memory while rendering Markdown");
        }
        for (cmark_syntax_extension* extension : extensions.list) {
            cmark_parser_attach_syntax_extension(parser.get(), extension);
        }
        cmark_parser_feed(parser.get(), input.data(), input.size());
        // Not freed node by node: its memory goes back with parseMemory's.
        cmark_node* const root = cmark_parser_finish(parser.get());
        if (root == nullptr) {
            throw std::runtime_error("the Markdown text could not be parsed");
        }
        // Raw HTML starts with "<": a text without one has none to neutralise.
        if (input.find('<') != std::string::npos) {
            neutraliseRawHtml(root, ParseMemory::allocator());
        }
        rendered.reset(cmark_render_html_with_mem(root, cmarkOptions,
                                                  cmark_parser_get_syntax_extensions(parser.get()),
                                                  OutputMemory::allocator()));
    }
    if (!rendered) {
        throw std::runtime_error("the Markdown text could not be rendered");
    }
    return finish(rendered.get(), source, spans);
}

} // namespace vesko::markdown
