#pragma once

#include "markdown/markdown_document.h"
#include "markdown/markdown_records.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vesko::markdown {

// The path to the latest selection asked about, kept by whoever keeps the document: the
// analysis, the cursor context and the parent range all ask about the caret of one analysis,
// and in a deep nesting the path is long to find. Whoever changes the document clears it.
struct SyntaxPathCache {
    bool valid = false;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::vector<std::uint32_t> nodes;

    void clear() { valid = false; }
};

// Questions about the syntax around a selection of an analysed text: which nodes enclose it
// (for the toolbars, the footnote and task commands) and which range the select-parent
// command grows it to.
class SyntaxContext final {
public:
    SyntaxContext(const MarkdownDocument& document, std::u16string_view text,
                  SyntaxPathCache* cache = nullptr)
        : m_document(document), m_text(text), m_cache(cache != nullptr ? cache : &m_own)
    {
    }
    SyntaxContext(const SyntaxContext&) = delete;
    SyntaxContext& operator=(const SyntaxContext&) = delete;

    // Nodes enclosing [start, end], innermost first, at most limit of them. A task item on the
    // way contributes its "[ ]" marker right before the item, wherever the selection lies in
    // the item.
    [[nodiscard]] std::vector<AstTag> ancestors(std::uint32_t start, std::uint32_t end,
                                                std::size_t limit = SIZE_MAX) const;

    // The smallest range that strictly contains [start, end]: the word around it, then each
    // enclosing node outward, then the whole text. The whole text stays the whole text.
    [[nodiscard]] SelectionRange parentRange(std::uint32_t start, std::uint32_t end) const;

private:
    // Nodes enclosing [start, end], outermost first.
    [[nodiscard]] const std::vector<std::uint32_t>& path(std::uint32_t start,
                                                         std::uint32_t end) const;
    [[nodiscard]] AstTag tagOf(std::uint32_t node) const;

    const MarkdownDocument& m_document;
    std::u16string_view m_text;
    SyntaxPathCache m_own;
    SyntaxPathCache* m_cache;
};

} // namespace vesko::markdown
