#pragma once

#include "markdown/markdown_document.h"
#include "pdf/pdf_block.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vesko::pdf {

// Turns a note's Markdown into the blocks the typesetter lays out, walking the core's own
// syntax tree. Note text only ever reaches the layout escaped; markers, link destinations
// and attribute blocks are dropped; raw HTML is shown as its source; TeX math travels in the
// markup between the markers of pdf_math_markup.h.
class PdfMarkdownConverter final {
public:
    PdfMarkdownConverter(std::filesystem::path documentsRoot, bool headingNumbering);

    [[nodiscard]] std::vector<PdfBlock> convert(std::string_view markdownUtf8);

    // The local file a picture address names: "vesko://assets/…" in the documents root's
    // assets folder, a relative path below the root, or a file: address. Empty for remote
    // pictures and for anything that leaves the root.
    [[nodiscard]] std::filesystem::path resolveImage(std::string_view address) const;

private:
    struct Context {
        int listDepth = 0;
        int quoteDepth = 0;
        bool tight = false;
    };

    void convertBlock(std::uint32_t node, const Context& context);
    void convertChildren(std::uint32_t node, const Context& context);
    void convertListItem(std::uint32_t node, const Context& context, int ordinal);
    void convertTable(std::uint32_t node, const Context& context);
    void convertHeading(std::uint32_t node, const Context& context);
    PdfBlock& push(PdfBlockKind kind, const Context& context);

    [[nodiscard]] std::string inlineMarkup(std::uint32_t node) const;
    // inlineMarkup with the links that lead somewhere marked, and those links in order.
    [[nodiscard]] std::string linkedMarkup(std::uint32_t node, std::vector<PdfLink>& links) const;
    void appendInline(std::uint32_t node, std::string& out) const;
    [[nodiscard]] std::u16string sourceText(std::uint32_t start, std::uint32_t end) const;
    [[nodiscard]] std::string headingNumber(int level);
    [[nodiscard]] std::uint32_t firstChild(std::uint32_t node, markdown::MdNodeType kind) const;

    std::filesystem::path m_root;
    bool m_numbering;
    std::u16string m_text;
    markdown::MarkdownDocument m_document;
    std::vector<PdfBlock> m_blocks;
    std::string m_pendingMarker;
    int m_topHeadingLevel = 1;
    int m_headingCounters[7] = {};
    // Links are marked and gathered only while inline content of a paragraph or heading is built.
    mutable bool m_collectLinks = false;
    mutable std::vector<PdfLink> m_links;
};

} // namespace vesko::pdf
