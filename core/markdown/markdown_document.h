#pragma once

#include "markdown/md_node_type.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vesko::markdown {

inline constexpr std::uint32_t kNoNode = 0xFFFFFFFFu;

// One syntax node. Nodes are stored in preorder: a node's descendants follow it directly,
// up to subtreeEnd. Offsets are UTF-16 code units of the analysed text, [start, end).
struct MdNode {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t parent = kNoNode;
    std::uint32_t subtreeEnd = 0;
    // codeBlock and codeBlockContent: 1 + index into MarkdownDocument::languages (0 = none);
    // listItem: 1 + index of the item's taskListMarker node (0 = not a task).
    std::uint32_t meta = 0;
    MdNodeType kind = MdNodeType::text;
    std::uint8_t flags = 0;
};

inline constexpr std::uint8_t kNodeTaskChecked = 1;
inline constexpr std::uint8_t kNodeHasLanguage = 2;

// The part of a continuation line that belongs to a container (a block quote's "> ", a list
// item's indentation). Nodes of the container's descendants that span several lines do not
// style it: the stretch belongs to the owner, its marker to the owner's marker kind.
struct LinePrefix {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::uint32_t owner = kNoNode;
    std::uint32_t markerStart = 0;
    std::uint32_t markerEnd = 0;
};

// A heading; start and end cover its text only (no markers, no attribute block).
struct HeadingSpan {
    int level = 1;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// How a document changed by an edit: the nodes of [from, oldTo) of the old text became the
// roots [rootBegin, rootEnd) of the new one; everything after moved by delta units, its code
// block languages by languageDelta places. When parent is a node, the edit stayed inside that
// node (a root, or a paragraph further down): the new nodes are its children from node childBegin up to node childEnd (exclusive),
// and from and oldTo are where the first of them and the first kept one after them start.
struct DocumentEdit {
    std::uint32_t from = 0;
    std::uint32_t oldTo = 0;
    std::int64_t delta = 0;
    std::int64_t languageDelta = 0;
    std::size_t rootBegin = 0;
    std::size_t rootEnd = 0;
    std::uint32_t parent = kNoNode;
    std::uint32_t childBegin = 0;
    std::uint32_t childEnd = 0;
};

// Result of scanning one text: the syntax tree and what the highlighter needs beside it.
// Holds no reference to the text itself.
struct MarkdownDocument {
    std::uint32_t textLength = 0;
    std::vector<MdNode> nodes;          // preorder
    std::vector<std::uint32_t> roots;   // indices of nodes without parent, in order
    std::vector<LinePrefix> prefixes;   // sorted by start
    std::vector<HeadingSpan> headings;  // document order
    std::vector<std::string> languages; // UTF-8 code block languages

    void clear();
};

} // namespace vesko::markdown
