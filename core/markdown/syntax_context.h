#pragma once

#include "markdown/markdown_document.h"
#include "markdown/markdown_records.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vesko::markdown {

// Questions about the syntax around a selection of an analysed text: which nodes enclose it
// (for the toolbars, the footnote and task commands) and which range the select-parent
// command grows it to.
class SyntaxContext final {
public:
    SyntaxContext(const MarkdownDocument& document, std::u16string_view text)
        : m_document(document), m_text(text)
    {
    }

    // Nodes enclosing [start, end], innermost first, at most limit of them. A task item on the
    // way contributes its "[ ]" marker right before the item, wherever the selection lies in
    // the item.
    [[nodiscard]] std::vector<AstTag> ancestors(std::uint32_t start, std::uint32_t end,
                                                std::size_t limit = SIZE_MAX) const;

    // The smallest range that strictly contains [start, end]: the word around it, then each
    // enclosing node outward, then the whole text. The whole text stays the whole text.
    [[nodiscard]] SelectionRange parentRange(std::uint32_t start, std::uint32_t end) const;

private:
    void path(std::uint32_t start, std::uint32_t end, std::vector<std::uint32_t>& out) const;
    [[nodiscard]] AstTag tagOf(std::uint32_t node) const;

    const MarkdownDocument& m_document;
    std::u16string_view m_text;
};

} // namespace vesko::markdown
