#pragma once

#include "markdown/block_tree.h"
#include "markdown/md_node_type.h"
#include "markdown/syntax_scanners.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace vesko::markdown::inlines {

// A node found in inline content, in source offsets; ordered into the tree by the caller.
struct InlineNode {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    MdNodeType kind = MdNodeType::text;
    std::uint8_t rank = 0; // among equal ranges: containers 0, leaves 1, text 2
};

// Second scanning phase: the inline syntax of one leaf's content (emphasis, code spans,
// links and images, autolinks, raw HTML, breaks, math, super- and subscript, footnote
// references, attribute blocks), following CommonMark's delimiter algorithm with GFM's
// strikethrough and autolinks. Plain stretches become text nodes.
class InlineParser final {
public:
    InlineParser();

    // The text the line segments point into and the reference labels defined in it.
    void setSource(std::u16string_view text, const blocks::ReferenceLabels* references);

    // Parses the content made of the given lines (joined by line ends) and appends its nodes.
    void parse(const blocks::Segment* lines, std::size_t count, std::vector<InlineNode>& out);

    // The same in two steps, for a caller that builds its tree as the nodes arrive: find the
    // nodes, then hand them to sink(const InlineNode&) in tree order (by start, the longer
    // first, then by rank, else in the order found), in source offsets.
    void find(const blocks::Segment* lines, std::size_t count);
    template <class Sink>
    void emitInTreeOrder(Sink&& sink) const;

private:
    struct Delimiter {
        std::uint32_t pos = 0;
        std::uint32_t length = 0;
        std::uint32_t originalLength = 0;
        int previous = -1;
        int next = -1;
        char16_t ch = 0;
        bool canOpen = false;
        bool canClose = false;
    };
    struct Bracket {
        std::uint32_t pos = 0;
        int delimiterBottom = -1;
        bool image = false;
        bool active = true;
        bool bracketAfter = false;
    };
    struct Piece { // a stretch of the joined content and where it lies in the text
        std::uint32_t joined = 0;
        std::uint32_t source = 0;
        std::uint32_t length = 0;
    };
    struct Found { // node in joined offsets
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::uint32_t next = 0; // the next node starting at the same offset, in tree order
        MdNodeType kind = MdNodeType::text;
        std::uint8_t rank = 0;
    };

    void run();
    void add(std::uint32_t start, std::uint32_t end, MdNodeType kind, std::uint8_t rank = 1);
    void cover(std::uint32_t start, std::uint32_t end, std::uint8_t value = 1);

    [[nodiscard]] std::uint32_t handleNewline(std::uint32_t i);
    [[nodiscard]] std::uint32_t handleBackslash(std::uint32_t i);
    [[nodiscard]] std::uint32_t handleBackticks(std::uint32_t i);
    [[nodiscard]] std::uint32_t handleDelimiterRun(std::uint32_t i);
    [[nodiscard]] std::uint32_t handleTilde(std::uint32_t i);
    [[nodiscard]] std::uint32_t handleOpenBracket(std::uint32_t i);
    [[nodiscard]] std::uint32_t handleCloseBracket(std::uint32_t i);
    [[nodiscard]] std::uint32_t handlePointyBrace(std::uint32_t i);
    [[nodiscard]] std::uint32_t handleDollar(std::uint32_t i);
    [[nodiscard]] std::uint32_t handleScript(std::uint32_t i, char16_t ch, MdNodeType kind,
                                             MdNodeType marker);
    [[nodiscard]] std::uint32_t handleUrlAutolink(std::uint32_t i);
    [[nodiscard]] std::uint32_t handleWwwAutolink(std::uint32_t i);
    [[nodiscard]] std::uint32_t addAttributes(std::uint32_t pos);
    void findEmailAutolinks();

    void pushBracket(std::uint32_t pos, bool image);
    void pushDelimiter(const Delimiter& delimiter);
    void removeDelimiter(int index);
    void processEmphasis(int stackBottom);
    [[nodiscard]] int insertEmphasis(int opener, int closer);
    [[nodiscard]] int insertStrikethrough(int opener, int closer);
    [[nodiscard]] std::uint32_t scanClosingBackticks(std::uint32_t from, std::uint32_t length);
    [[nodiscard]] bool isReference(std::uint32_t start, std::uint32_t end) const;
    // Links each found node into the list of its start offset, in tree order.
    void linkByStart();

    // Cover flag: found nodes start at this offset (m_firstAt holds the first).
    static constexpr std::uint8_t kStartsHere = 0x80;
    static constexpr std::uint8_t kCoverValue = 0x03;
    static constexpr std::uint32_t kNoFound = 0xFFFFFFFFu;

    [[nodiscard]] std::uint32_t toSource(std::uint32_t joined) const;
    [[nodiscard]] std::uint32_t toSourceEnd(std::uint32_t joined) const;

    std::u16string_view m_text;
    const blocks::ReferenceLabels* m_references = nullptr;

    // Per parse.
    std::u16string m_buffer; // joined content when the lines are not contiguous
    std::u16string_view m_s;
    std::uint32_t m_n = 0;
    std::vector<Piece> m_pieces;
    std::vector<std::uint8_t> m_cover; // 0 text, 1 node, 2 neither; kStartsHere once linked
    std::vector<std::uint32_t> m_firstAt; // first found node at an offset marked kStartsHere
    std::vector<Found> m_found;
    std::vector<Delimiter> m_delimiters;
    int m_lastDelimiter = -1;
    std::vector<Bracket> m_brackets;
    std::size_t m_linksInactiveBelow = 0; // no link bracket below this one is active
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_links; // link extents for emails
    scan::LinkDestinations m_destinations;

    // Closing backtick runs seen so far, by length (cmark's memo against quadratic scans).
    std::vector<std::uint32_t> m_backtickSeen;
    std::vector<std::uint32_t> m_backtickGeneration;
    std::uint32_t m_generation = 0;
    bool m_scannedAllBackticks = false;
    // Math closers: the answer of the last search, valid for later searches before it.
    std::uint32_t m_inlineMathFrom = 0;
    std::uint32_t m_inlineMathCloser = 0;
    bool m_inlineMathValid = false;
    std::uint32_t m_displayMathFrom = 0;
    std::uint32_t m_displayMathCloser = 0;
    bool m_displayMathValid = false;
};

template <class Sink>
void InlineParser::emitInTreeOrder(Sink&& sink) const
{
    if (m_pieces.empty()) {
        return;
    }
    const bool onePiece = m_pieces.size() == 1;
    const Piece piece = m_pieces.front();
    auto append = [&](std::uint32_t start, std::uint32_t end, MdNodeType kind,
                      std::uint8_t rank) {
        if (onePiece) {
            // One stretch of the text (the usual paragraph): offsets only shift.
            sink(InlineNode{piece.source + std::min(start, piece.length),
                            piece.source + std::min(end - 1, piece.length) + 1, kind, rank});
        } else {
            sink(InlineNode{toSource(start), toSourceEnd(end), kind, rank});
        }
    };
    const std::uint8_t* cover = m_cover.data();
    std::uint32_t textEnd = 0;
    bool startsInside = false;
    std::uint32_t i = 0;
    while (i < m_n) {
        const std::uint8_t flags = cover[i];
        // Text: a stretch neither markup nor left out, found where it begins. Nodes may start
        // inside it (they nest in it, as they would after a sort), so it is skipped only when
        // none does.
        bool text = false;
        if ((flags & kCoverValue) == 0 && i >= textEnd) {
            textEnd = i + 1;
            startsInside = false;
            // Eight flags at a time through long stretches of text.
            constexpr std::uint64_t kEachByte = 0x0101010101010101ULL;
            for (std::uint64_t flags8 = 0; textEnd + 8 <= m_n; textEnd += 8) {
                std::memcpy(&flags8, cover + textEnd, sizeof flags8);
                if ((flags8 & kEachByte * kCoverValue) != 0) {
                    break;
                }
                startsInside = startsInside || (flags8 & kEachByte * kStartsHere) != 0;
            }
            while (textEnd < m_n && (cover[textEnd] & kCoverValue) == 0) {
                startsInside = startsInside || (cover[textEnd] & kStartsHere) != 0;
                ++textEnd;
            }
            text = true;
        }
        if ((flags & kStartsHere) != 0) {
            for (std::uint32_t k = m_firstAt[i]; k != kNoFound; k = m_found[k].next) {
                const Found& node = m_found[k];
                // Text is found last: it goes before the first node it precedes.
                if (text && textEnd > node.end) {
                    append(i, textEnd, MdNodeType::text, 2);
                    text = false;
                }
                append(node.start, node.end, node.kind, node.rank);
            }
        }
        if (text) {
            append(i, textEnd, MdNodeType::text, 2);
        }
        i = (i < textEnd && !startsInside) ? textEnd : i + 1;
    }
}

} // namespace vesko::markdown::inlines
