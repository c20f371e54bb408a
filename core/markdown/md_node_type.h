#pragma once

#include "vesko/wire/md_node_kinds.h"

#include <cstdint>
#include <string_view>

namespace vesko::markdown {

// Markdown node kinds of the highlight analysis. The numbers are wire values shared with the
// editor and the FlatBuffers schema: append only, never reorder.
enum class MdNodeType : std::uint8_t {
#define VESKO_MD_NODE_KIND_ENUMERATOR(name) name,
    VESKO_MD_NODE_KINDS(VESKO_MD_NODE_KIND_ENUMERATOR)
#undef VESKO_MD_NODE_KIND_ENUMERATOR
};

inline constexpr int kMdNodeTypeCount = vesko::wire::kMdNodeKindCount;

// The kind's name as declared above ("codeBlockContent"); "?" for a value outside the enum.
[[nodiscard]] std::string_view mdNodeTypeName(MdNodeType type) noexcept;

[[nodiscard]] constexpr bool isHeadingKind(MdNodeType type) noexcept
{
    return type >= MdNodeType::h1 && type <= MdNodeType::h6;
}

[[nodiscard]] constexpr MdNodeType headingKind(int level) noexcept
{
    return static_cast<MdNodeType>(static_cast<int>(MdNodeType::h1) + level - 1);
}

} // namespace vesko::markdown
