#pragma once
// The records of the Markdown operations, as they cross the wire. Equality is field by field,
// but list fields compare by identity (core_shared.h).

#include "core_bridge/core_shared.h"
#include "vesko/wire/md_node_kinds.h"
#include "vesko/wire/reader.h"
#include "vesko/wire/writer.h"

#include <QDebug>
#include <QString>
#include <cstdint>
#include <optional>

namespace mirt::core_bridge {

// Markdown node kinds. The numbers are the wire values of the core and of the highlight
// result's schema: append only, never reorder.
enum class MdNodeType : int32_t {
#define VESKO_MD_NODE_KIND_ENUMERATOR(name) name,
    VESKO_MD_NODE_KINDS(VESKO_MD_NODE_KIND_ENUMERATOR)
#undef VESKO_MD_NODE_KIND_ENUMERATOR
};

inline constexpr int32_t kMdNodeTypeCount = vesko::wire::kMdNodeKindCount;

// The kind of a number read from a highlight result: numbers outside the enum stand for text.
[[nodiscard]] constexpr MdNodeType mdNodeTypeFromNumber(int number) noexcept
{
    return number >= 0 && number < kMdNodeTypeCount ? static_cast<MdNodeType>(number)
                                                     : MdNodeType::text;
}

// The kind's name as declared ("codeBlockContent").
[[nodiscard]] QString mdNodeTypeName(MdNodeType type);

// The language of a fenced code block.
struct CodeBlockMeta {
    std::optional<QString> lang;

    [[nodiscard]] static CodeBlockMeta read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const CodeBlockMeta&) const = default;
};

// A task-list item is ticked.
struct TaskMeta {
    bool checked = false;

    [[nodiscard]] static TaskMeta read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const TaskMeta&) const = default;
};

// Extra data of code blocks and task items.
struct TagMeta {
    std::optional<CodeBlockMeta> codeBlock;
    std::optional<TaskMeta> task;

    [[nodiscard]] static TagMeta read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const TagMeta&) const = default;
};

// One syntax node: its kind and its range [start, end) in UTF-16 code units.
struct AstTag {
    MdNodeType tag = MdNodeType::text;
    std::optional<TagMeta> meta;
    int32_t start = 0;
    int32_t end = 0;

    // A kind outside 0..65 is a range error.
    [[nodiscard]] static AstTag read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const AstTag&) const = default;
};

// The nodes that enclose a selection, in the core's order (innermost first).
struct CursorContext {
    CoreList<AstTag> ancestorTags;

    [[nodiscard]] static CursorContext read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const CursorContext&) const = default;
};

// The live preview's fragment of the text analysed last.
struct MarkdownPreviewFragmentResult {
    bool ok = false;
    // The core's hash of the rendered text; not read by the application.
    uint64_t extraNumber = 0;
    QString html;
    std::optional<QString> error;

    [[nodiscard]] static MarkdownPreviewFragmentResult read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const MarkdownPreviewFragmentResult&) const = default;
};

QDebug operator<<(QDebug debug, const AstTag& tag);

} // namespace mirt::core_bridge
