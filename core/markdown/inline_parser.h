#pragma once

#include "markdown/block_tree.h"
#include "markdown/md_node_type.h"

#include <cstdint>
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
    // Appends the found nodes and the text between them to out in tree order (by start, the
    // longer first, then by rank, else in the order found), in source offsets.
    void emitInTreeOrder(std::vector<InlineNode>& out);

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
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_links; // link extents for emails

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

} // namespace vesko::markdown::inlines
