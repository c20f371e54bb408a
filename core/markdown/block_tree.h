#pragma once

#include "markdown/markdown_document.h"
#include "markdown/reserve.h"

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

// Block structure of a text as the first scanning phase leaves it. Internal to the scanner.
namespace vesko::markdown::blocks {

inline constexpr std::uint32_t kNone = 0xFFFFFFFFu;

enum class BlockKind : std::uint8_t {
    document,
    blockQuote,
    list,
    listItem,
    paragraph,
    heading,
    codeBlock,
    htmlBlock,
    rule,
    table,
    footnoteDefinition,
    metadataBlock,
};

// One line's content inside a leaf block, [start, end) in UTF-16 units, line end excluded.
struct Segment {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

struct Span {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    [[nodiscard]] bool empty() const noexcept { return start >= end; }
};

// A link reference definition taken from the start of a paragraph.
struct LinkDefinition {
    Span whole;
    Span openBracket;
    Span label;
    Span closeBracket; // "]:"
    Span destination;
    Span title;
};

enum class RowKind : std::uint8_t { header, delimiter, body };

struct TableRow {
    Span line; // from the first non-blank to the end of the line
    RowKind kind = RowKind::body;
};

struct Block {
    BlockKind kind = BlockKind::document;
    bool open = true;
    bool fenced = false;
    bool setext = false;
    bool ordered = false;
    bool task = false;        // list item with a task marker (markerB)
    bool taskChecked = false;
    std::uint8_t level = 0;    // heading level
    std::uint8_t htmlType = 0; // 1..7
    char16_t listChar = 0;     // bullet character or ordered delimiter
    char16_t fenceChar = 0;
    std::int32_t markerOffset = 0;
    std::int32_t padding = 0;
    std::int32_t fenceLength = 0;
    std::int32_t fenceOffset = 0;
    std::uint32_t parent = kNone;
    std::uint32_t lastChild = kNone;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t segBegin = 0; // lines of a leaf block in BlockTree::segments
    std::uint32_t segEnd = 0;
    std::uint32_t defBegin = 0; // reference definitions taken from a paragraph
    std::uint32_t defEnd = 0;
    std::uint32_t rowBegin = 0; // table rows
    std::uint32_t rowEnd = 0;
    // Markers by kind: block quote and list item: markerA is the first line's marker,
    // list item: B the task marker "[ ]".
    // heading: A opening "#"s, B closing "#"s or the setext underline.
    // fenced code: A opening fence, B info string (language word), C closing fence.
    // footnote definition: A the label "[^x]:". metadata: A opening, C closing line.
    Span markerA;
    Span markerB;
    Span markerC;
};

// Normalised labels of the reference definitions of a text.
using ReferenceLabels = std::unordered_set<std::u16string>;

struct BlockTree {
    std::vector<Block> blocks; // preorder; blocks[0] is the document
    std::vector<Segment> segments;
    std::vector<LinkDefinition> definitions;
    std::vector<TableRow> rows;
    std::vector<LinePrefix> prefixes; // owner is a block index here
    ReferenceLabels references;
    // Line starts (and the text end) at which every block before is closed: parsing on from
    // one of them depends on nothing before it, which lets an edit re-parse only the lines
    // between two of them.
    std::vector<std::uint32_t> cleanLines;
    // Where blocks and segments are mapped up to; kept by clear(), like the capacities.
    MapAhead blocksAhead;
    MapAhead segmentsAhead;

    void clear();
};

// Case-folded label with runs of white space collapsed to one space; empty when the label
// is blank.
[[nodiscard]] std::u16string normalizeLabel(std::u16string_view label);

} // namespace vesko::markdown::blocks
