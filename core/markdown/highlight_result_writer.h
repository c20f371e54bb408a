#pragma once

#include "markdown/markdown_document.h"
#include "markdown/markdown_records.h"
#include "markdown/reserve.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace vesko::markdown {

// Writes the highlight result of an analysis as a FlatBuffers buffer of the schema's
// FbsMdHighlightResult: the styled ranges (sorted, non-overlapping, node kinds outermost
// first), the headings, the nodes around the selection and the contents hash.
//
// The bytes are laid out directly into the destination after their size is known, so a
// result is written only when it fits; nothing is ever written past the capacity. When the
// full result is too large, plain paragraph text (whose ranges carry no style of their own)
// is left out, and then the ranges past what fits (the end of the text is painted plain).
// Nodes around the selection are kept innermost first within a quarter of the capacity, the
// headings from the first within half of it (a caret deep in a hostile nesting, or a note of
// nothing but headings, would otherwise leave no room for anything). Every step is linear in the number of nodes and ranges, whatever the nesting depth.
//
// The node kind stacks and the ranges stay between writes, so that after an edit only the
// edited nodes are walked; the bytes do not depend on that (tag vectors are laid out by
// first use and compared by content).
class HighlightResultWriter final {
public:
    // Answers the size written, 0 when even the reduced result does not fit. With the edit
    // that made document from the one written last, the ranges outside it are kept (shifted)
    // and only the edited roots are walked again, when the last write collected every range.
    [[nodiscard]] std::size_t write(const MarkdownDocument& document,
                                    const std::vector<AstTag>& ancestors,
                                    std::uint64_t contentsHash, std::uint8_t* out,
                                    std::size_t capacity, const DocumentEdit* edit = nullptr);

    // Forgets the ranges of the last write: the next write walks the whole document.
    void invalidate() noexcept { m_rangesValid = false; }

    // The most nodes around the selection a result of that capacity carries (each takes at
    // least 20 bytes of the quarter of it they may fill).
    [[nodiscard]] static constexpr std::size_t maxAncestors(std::size_t capacity) noexcept
    {
        return capacity / 4 / 20 + 1;
    }

    // A result with success false and the given error; 0 when it does not fit.
    [[nodiscard]] static std::size_t writeFailure(std::string_view error, std::uint8_t* out,
                                                  std::size_t capacity);

    // Number of ranges of the last write, for tests and benchmarks.
    [[nodiscard]] std::size_t rangeCount() const noexcept { return m_written; }

private:
    struct Range {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
        std::uint32_t stack = 0;
        std::uint32_t meta = 0; // 0 none, 1 unchecked task, 2 checked task, 3 + k language k
    };
    struct StackEntry {
        std::uint32_t parent = 0;
        MdNodeType kind = MdNodeType::text;
        bool plain = true;
        std::uint32_t depth = 0; // nesting has no limit of its own
        std::uint32_t quoteMarker = 0; // its child stack for a block quote marker, once known
        // Children are found through a list (at most one per node kind) and the two last
        // asked for: neighbouring ranges nearly always share a stack or take turns between
        // two (text and line breaks), and a list walked in creation order stays in cache
        // where a hash table of a deep nesting would not.
        std::uint32_t firstChild = 0; // 0: none (stack 0 is never a child)
        std::uint32_t nextSibling = 0;
        std::uint32_t lastFound = 0;
        std::uint32_t otherFound = 0;
    };
    struct Frame {
        std::uint32_t node = 0;
        std::uint32_t stack = 0;
        std::uint32_t meta = 0;
        std::uint32_t cursor = 0;
        std::uint32_t nextChild = 0;
    };

    // Stops once more styled ranges were found than any result of that capacity could hold.
    void collectRanges(const MarkdownDocument& document, std::size_t capacity);
    // The ranges of one root's subtree; false when the limit stopped it.
    [[nodiscard]] bool collectRoot(const MarkdownDocument& document, std::uint32_t root,
                                   bool owners, std::size_t limit);
    // The same for the root's children [firstChild, childEnd) only, from the text offset from
    // to the offset to.
    [[nodiscard]] bool collectChildren(const MarkdownDocument& document, std::uint32_t root,
                                       std::uint32_t firstChild, std::uint32_t childEnd,
                                       std::uint32_t from, std::uint32_t to, bool owners,
                                       std::size_t limit);
    // Ends the walk of a root cut short: no node is left open.
    void closeFrames(bool owners);
    // collectRanges for an edited document from the ranges of the last write; false when
    // they cannot be reused (then nothing is decided and collectRanges must run).
    [[nodiscard]] bool collectEdit(const MarkdownDocument& document, const DocumentEdit& edit,
                                   std::size_t capacity);
    void emitRange(std::uint32_t start, std::uint32_t end, std::uint32_t stack, std::uint32_t meta,
              const MarkdownDocument& document);
    void push(std::uint32_t start, std::uint32_t end, std::uint32_t stack, std::uint32_t meta);
    [[nodiscard]] std::uint32_t childStack(std::uint32_t parent, MdNodeType kind)
    {
        StackEntry& up = m_stacks[parent];
        if (up.lastFound != 0 && m_stacks[up.lastFound].kind == kind) {
            return up.lastFound;
        }
        if (up.otherFound != 0 && m_stacks[up.otherFound].kind == kind) {
            std::swap(up.lastFound, up.otherFound);
            return up.lastFound;
        }
        return findChildStack(parent, kind);
    }
    [[nodiscard]] std::uint32_t findChildStack(std::uint32_t parent, MdNodeType kind);
    // The stack of a node: the kinds of its ancestors and its own.
    [[nodiscard]] std::uint32_t nodeStack(const MarkdownDocument& document, std::uint32_t node);
    void resetStacks();

    // Measures the result with the ranges in order while the total stays within budget;
    // m_complete tells whether every range was taken.
    [[nodiscard]] std::size_t layout(const MarkdownDocument& document,
                                     const std::vector<AstTag>& ancestors, bool plainRanges,
                                     std::uint64_t budget);
    void writeBytes(const MarkdownDocument& document, const std::vector<AstTag>& ancestors,
                    std::uint64_t contentsHash, bool plainRanges, std::uint8_t* out);

    std::vector<Range> m_ranges;
    MapAhead m_rangesAhead;
    std::vector<Range> m_tail; // while an edit is collected: the ranges after it
    // m_ranges are the ranges of the document written last: all of them, or, when the walk
    // was cut short, an exact start of them (all but the last) holding more than a result.
    bool m_rangesValid = false;
    std::vector<StackEntry> m_stacks;
    std::vector<Frame> m_frames;
    std::vector<std::uint32_t> m_openStack; // node -> its stack while its frame is open, else 0
    std::size_t m_prefix = 0;

    // Layout of the last measured result.
    std::vector<std::uint32_t> m_stackPool;  // stack id -> offset of its tags vector, 0 unused
    std::vector<std::uint32_t> m_metaPool;   // meta id -> offset of its TagMeta table, 0 unused
    std::vector<std::uint32_t> m_usedStacks; // in pool order
    std::vector<std::uint32_t> m_usedMetas;
    std::vector<std::uint8_t> m_kinds;
    std::vector<AstTag> m_context; // the nodes around the selection when they had to be cut
    std::size_t m_written = 0;
    bool m_complete = false;
    std::size_t m_styledRanges = 0; // ranges collected that are not plain text
    bool m_truncated = false;       // collection stopped before the end of the text
    std::size_t m_headingCount = 0; // headings the result carries
};

} // namespace vesko::markdown
