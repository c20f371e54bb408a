#pragma once

#include "markdown/block_tree.h"
#include "markdown/inline_parser.h"
#include "markdown/markdown_document.h"
#include "markdown/reserve.h"
#include "markdown/syntax_scanners.h"

#include <string_view>
#include <vector>

namespace vesko::markdown {

// Scans Markdown text (UTF-16) into a MarkdownDocument: the block structure of CommonMark
// and GFM, the inline syntax inside it, and the extensions of this editor (metadata block,
// math, super/subscript, footnotes, definition lists, attribute blocks). One scanner keeps
// its working memory between calls; it is not safe to share between threads.
class MarkdownScanner final {
public:
    // documentStart false scans a stretch that starts at a clean line further into a text
    // (see blocks::BlockTree::cleanLines). references, when given, are the reference labels
    // links resolve against instead of the text's own.
    void scan(std::u16string_view text, MarkdownDocument& document, bool documentStart = true,
              const blocks::ReferenceLabels* references = nullptr);

    // The block structure of the text scanned last (its prefixes excepted).
    [[nodiscard]] const blocks::BlockTree& tree() const noexcept { return m_tree; }

private:
    using Block = blocks::Block;

    std::uint32_t openNode(MarkdownDocument& document, MdNodeType kind, std::uint32_t start,
                           std::uint32_t end, std::uint32_t parent);
    void appendLocalNodes(MarkdownDocument& document, std::uint32_t leaf);
    // Orders m_local by start, then end descending, then rank (stable), in linear time.
    void sortLocal();
    void mergeRuns();
    void addLocal(std::uint32_t start, std::uint32_t end, MdNodeType kind, std::uint8_t rank = 1);
    void parseInlines(const blocks::Segment* lines, std::size_t count);

    void emitDefinitions(MarkdownDocument& document, const Block& block, std::uint32_t parent);
    void emitParagraph(MarkdownDocument& document, const Block& block, std::uint32_t parent);
    void emitHeading(MarkdownDocument& document, const Block& block, std::uint32_t parent);
    void emitCodeBlock(MarkdownDocument& document, const Block& block, std::uint32_t parent);
    void emitTable(MarkdownDocument& document, const Block& block, std::uint32_t parent);
    std::uint32_t addLanguage(MarkdownDocument& document, blocks::Span span);

    std::u16string_view m_text;
    blocks::BlockTree m_tree;
    inlines::InlineParser m_inlines;
    std::vector<inlines::InlineNode> m_local;
    std::vector<inlines::InlineNode> m_sorted;
    std::vector<std::uint32_t> m_bucketStart;
    std::vector<std::uint32_t> m_runEnds; // while sorting: where each ordered run of m_local ends
    std::vector<std::uint32_t> m_stack;
    std::vector<std::uint32_t> m_blockNode;
    MapAhead m_nodesAhead; // of the document scanned into
    std::vector<scan::CellSpan> m_cells;
    std::vector<blocks::Segment> m_lines;
};

} // namespace vesko::markdown
