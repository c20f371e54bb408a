#pragma once

#include "markdown/md_node_type.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vesko::markdown {

// Language of a fenced code block, as written after the opening fence.
struct CodeBlockMeta {
    std::optional<std::string> lang;
    friend bool operator==(const CodeBlockMeta&, const CodeBlockMeta&) = default;
};

// State of a task-list item's marker.
struct TaskMeta {
    bool checked = false;
    friend bool operator==(const TaskMeta&, const TaskMeta&) = default;
};

// Extra data carried by code blocks and task markers.
struct TagMeta {
    std::optional<CodeBlockMeta> codeBlock;
    std::optional<TaskMeta> task;
    friend bool operator==(const TagMeta&, const TagMeta&) = default;
};

// One syntax node around a selection: its kind and its UTF-16 range [start, end).
struct AstTag {
    MdNodeType tag = MdNodeType::text;
    std::optional<TagMeta> meta;
    std::int32_t start = 0;
    std::int32_t end = 0;
    friend bool operator==(const AstTag&, const AstTag&) = default;
};

// Nodes enclosing a selection, innermost first.
struct CursorContext {
    std::vector<AstTag> ancestorTags;
    friend bool operator==(const CursorContext&, const CursorContext&) = default;
};

// A heading of the analysed text; the offsets cover the heading's text only.
struct MarkdownHeading {
    int level = 1;
    std::string text; // UTF-8, trimmed
    std::int32_t startOffset = 0;
    std::int32_t endOffset = 0;
    friend bool operator==(const MarkdownHeading&, const MarkdownHeading&) = default;
};

// Answer of the live preview: the fragment of the latest analysed text.
struct MarkdownPreviewFragmentResult {
    bool ok = false;
    std::uint64_t extraNumber = 0; // contents hash of the rendered text
    std::string html;
    std::optional<std::string> error;
    friend bool operator==(const MarkdownPreviewFragmentResult&,
                           const MarkdownPreviewFragmentResult&) = default;
};

// Selection range answered by the parent-node expansion: base and extent offsets.
struct SelectionRange {
    std::int32_t base = 0;
    std::int32_t extent = 0;
    friend bool operator==(const SelectionRange&, const SelectionRange&) = default;
};

std::ostream& operator<<(std::ostream& out, const AstTag& tag);
std::ostream& operator<<(std::ostream& out, const MarkdownHeading& heading);
std::ostream& operator<<(std::ostream& out, const SelectionRange& range);

} // namespace vesko::markdown
