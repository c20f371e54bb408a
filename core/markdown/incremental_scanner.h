#pragma once

#include "markdown/block_tree.h"
#include "markdown/inline_parser.h"
#include "markdown/markdown_document.h"
#include "markdown/markdown_scanner.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace vesko::markdown {

// Keeps a MarkdownDocument up to date with a text that changes by edits, re-scanning only the
// lines an edit can affect. The block phase is a line-by-line state machine, and at a clean
// line (every block before it closed) its state is the empty document's: what follows parses
// the same whatever precedes it. An edit therefore re-scans from the last clean line before
// the first changed unit to a line past the last changed one that is clean in the new text
// and was clean in the old; the nodes before are kept and those after are shifted. The inline
// phase depends on the whole text only through the reference labels, so an edit that adds,
// removes or touches a reference definition, or that could change a leading metadata block,
// re-scans everything. The result is always the document a full scan would give.
class IncrementalScanner final {
public:
    // Brings document up to date with text. previous is the text document was built from by
    // the last call; it is ignored (and everything scanned) after invalidate() or at first.
    void scan(std::u16string_view previous, std::u16string_view text, MarkdownDocument& document);

    // Forgets the document: the next scan scans the whole text.
    void invalidate() noexcept { m_valid = false; }

    // Code units the last scan parsed (benchmarks and tests).
    [[nodiscard]] std::size_t lastScannedUnits() const noexcept { return m_lastScanned; }
    // Whether the last scan reused the document.
    [[nodiscard]] bool lastScanWasIncremental() const noexcept { return m_lastIncremental; }
    // How the last scan changed the document, when it reused it.
    [[nodiscard]] const DocumentEdit* lastEdit() const noexcept
    {
        return m_lastIncremental ? &m_lastEdit : nullptr;
    }

private:
    void scanAll(std::u16string_view text, MarkdownDocument& document);
    [[nodiscard]] bool scanEdit(std::u16string_view previous, std::u16string_view text,
                                MarkdownDocument& document);
    // An edit of the content lines of a top-level fenced code block that adds no line that
    // could close it: only the edited lines are read and the nodes after it are shifted.
    [[nodiscard]] bool editFenceContent(std::u16string_view previous, std::u16string_view text,
                                        std::size_t prefix, std::size_t oldEditEnd,
                                        MarkdownDocument& document);
    // An edit between two items of a top-level list, each on a line of its own at the margin:
    // only the items from the one before the edit up to the one after it are scanned again.
    [[nodiscard]] bool editListItems(std::u16string_view previous, std::u16string_view text,
                                     std::size_t prefix, std::size_t oldEditEnd,
                                     MarkdownDocument& document);
    // An edit inside one line of a long paragraph that is plain text and stays plain: only
    // that line is parsed again and the nodes after it are shifted.
    [[nodiscard]] bool editParagraphLine(std::u16string_view previous, std::u16string_view text,
                                         std::size_t prefix, std::size_t oldEditEnd,
                                         MarkdownDocument& document);
    // Replaces the nodes of [from, oldTo) of document by those of m_slice and shifts the
    // rest by delta units.
    void shiftTail(MarkdownDocument& document, std::uint32_t from, std::int64_t delta,
                   std::size_t textLength);
    void splice(MarkdownDocument& document, std::uint32_t from, std::uint32_t oldTo,
                std::int64_t delta, std::uint32_t newLength);

    // Puts the slice's items before its item sliceItemB in place of items [itemA, itemB) of
    // the root list, whose text [from, oldTo) became delta units longer.
    void graft(MarkdownDocument& document, std::uint32_t list, std::uint32_t itemA,
               std::uint32_t itemB, std::uint32_t sliceItemB, std::uint32_t from,
               std::uint32_t oldTo, std::int64_t delta, std::uint32_t newLength);

    MarkdownScanner m_scanner;
    inlines::InlineParser m_lineInlines;
    std::vector<inlines::InlineNode> m_lineNodes;
    std::vector<MdNode> m_lineTree;
    std::vector<std::uint32_t> m_lineStack;
    // A paragraph of the current document known to hold no character that opens a construct
    // whose extent depends on the words inside it (raw HTML, brackets, attribute blocks);
    // empty when none is.
    std::uint32_t m_openerFreeStart = 0;
    std::uint32_t m_openerFreeEnd = 0;
    MarkdownDocument m_slice;
    std::vector<std::uint32_t> m_sliceClean;
    // Of the current document: its clean lines, where its reference definitions start, and
    // its reference labels.
    std::vector<std::uint32_t> m_cleanLines;
    std::vector<std::uint32_t> m_definitionStarts;
    blocks::ReferenceLabels m_references;
    bool m_valid = false;
    bool m_lastIncremental = false;
    DocumentEdit m_lastEdit;
    std::size_t m_lastScanned = 0;
};

} // namespace vesko::markdown
