#pragma once

#include "markdown/block_tree.h"

#include <string_view>

namespace vesko::markdown::blocks {

// First scanning phase: splits a text into lines and builds the block structure the way
// CommonMark and GitHub Flavored Markdown do (containers, leaf blocks, lazy continuation,
// reference definitions, tables, footnote definitions), plus a leading metadata block.
// Inline content is left as line segments for the second phase.
class BlockParser final {
public:
    explicit BlockParser(BlockTree& tree) : m_tree(tree) {}

    // documentStart false parses a stretch that starts at a clean line further into a text:
    // no metadata block and no byte order mark are looked for at its start.
    void parse(std::u16string_view text, bool documentStart = true);

private:
    // Line state, as offsets into the text and virtual columns (tabs stop every 4).
    [[nodiscard]] char16_t peek(std::uint32_t pos) const noexcept
    {
        return pos < m_lineEnd ? m_text[pos] : u'\n';
    }
    [[nodiscard]] bool isClean() const noexcept;
    void findFirstNonspace();
    void advanceOffset(std::uint32_t count, bool columns);
    void processLine();
    void continueParagraph();
    [[nodiscard]] std::uint32_t matchContainers(bool& allMatched, bool& lineDone);
    void openNewBlocks(std::uint32_t& container, bool allMatched);
    void addTextToContainer(std::uint32_t container, std::uint32_t lastMatched);

    [[nodiscard]] std::uint32_t addChild(std::uint32_t parent, BlockKind kind,
                                         std::uint32_t start);
    std::uint32_t finalize(std::uint32_t block); // answers the parent
    void addLine(std::uint32_t block, std::uint32_t from);
    void addPrefix(std::uint32_t owner, std::uint32_t start, std::uint32_t end,
                   std::uint32_t markerStart = 0, std::uint32_t markerEnd = 0);

    // Leaf helpers.
    [[nodiscard]] bool resolveReferenceDefinitions(std::uint32_t paragraph);
    [[nodiscard]] bool tryOpenTable(std::uint32_t paragraph, std::uint32_t& container);
    void addTableRow(std::uint32_t table);
    void finishAtxHeading(std::uint32_t heading, std::uint32_t from);
    [[nodiscard]] bool parseMetadataBlock();

    // Scanners over the current line; each returns the matched length or 0.
    [[nodiscard]] std::uint32_t scanAtxHeadingStart(std::uint32_t pos) const;
    [[nodiscard]] std::uint32_t scanOpenCodeFence(std::uint32_t pos) const;
    [[nodiscard]] std::uint32_t scanCloseCodeFence(std::uint32_t pos) const;
    [[nodiscard]] int scanHtmlBlockStart(std::uint32_t pos, bool allowType7) const;
    [[nodiscard]] bool scanHtmlBlockEnd(int type, std::uint32_t pos) const;
    [[nodiscard]] int scanSetextUnderline(std::uint32_t pos) const;
    [[nodiscard]] std::uint32_t scanThematicBreak(std::uint32_t pos) const;
    [[nodiscard]] std::uint32_t scanFootnoteDefinition(std::uint32_t pos) const;
    [[nodiscard]] bool lineIsTableRow(std::uint32_t pos) const;
    [[nodiscard]] std::uint32_t scanTableDelimiterRow(std::uint32_t pos) const;

    struct ListMarker {
        bool ordered = false;
        char16_t ch = 0;
        std::uint32_t length = 0;
    };
    [[nodiscard]] ListMarker parseListMarker(std::uint32_t pos, bool interruptsParagraph) const;

    BlockTree& m_tree;
    std::u16string_view m_text;

    std::uint32_t m_tip = 0; // deepest open block
    std::uint32_t m_lineStart = 0;
    std::uint32_t m_lineEnd = 0;  // line end characters excluded
    std::uint32_t m_nextLine = 0; // start of the following line
    std::uint32_t m_offset = 0;
    std::uint32_t m_column = 0;
    std::uint32_t m_firstNonspace = 0;
    std::uint32_t m_firstNonspaceColumn = 0;
    std::uint32_t m_indent = 0;
    bool m_blank = false;
    bool m_partiallyConsumedTab = false;
    bool m_documentStart = true;
    std::uint32_t m_openedFenceOnLine = kNone; // fenced block opened on the current line
    std::uint32_t m_emptyLineTip = kNone; // tip after an empty line that matched every block
};

} // namespace vesko::markdown::blocks
