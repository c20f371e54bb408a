#include "markdown/md_node_type.h"

#include <array>

namespace vesko::markdown {

std::string_view mdNodeTypeName(MdNodeType type) noexcept
{
    static constexpr std::array<std::string_view, kMdNodeTypeCount> kNames = {
#define VESKO_MD_NODE_KIND_NAME(name) #name,
        VESKO_MD_NODE_KINDS(VESKO_MD_NODE_KIND_NAME)
#undef VESKO_MD_NODE_KIND_NAME
    };
    const auto index = static_cast<std::size_t>(type);
    return index < kNames.size() ? kNames[index] : std::string_view("?");
}

} // namespace vesko::markdown
