/*
 * Makes changed copies of the tag tree's state and prints it for logs. A with-call copies the
 * whole value, replaces one field and leaves the original alone, which stays cheap because Qt
 * containers share their data until one is written.
 */
#include "spaces/tag_tree_state.h"

namespace mirt::spaces {

TagTreeState TagTreeState::withLoading(bool loading) const
{
    TagTreeState copy = *this;
    copy.isLoading = loading;
    return copy;
}

TagTreeState TagTreeState::withExpansions(QSet<QString> expanded) const
{
    TagTreeState copy = *this;
    copy.expandedNodeIds = std::move(expanded);
    return copy;
}

TagTreeState TagTreeState::withNodeMap(NodeMap map) const
{
    TagTreeState copy = *this;
    copy.nodeMap = std::move(map);
    return copy;
}

TagTreeState::NodeMap TagTreeState::marked(const NodeMap& map, const QString& selectedNormalPath)
{
    NodeMap result;
    result.reserve(map.size());
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QList<TagNodeData> nodes;
        nodes.reserve(it.value().size());
        for (const TagNodeData& node : it.value()) {
            nodes.append(node.withMarks(selectedNormalPath));
        }
        // Levels with an empty list are carried over too, because the key itself says that the
        // level is loaded.
        result.insert(it.key(), std::move(nodes));
    }
    return result;
}

QDebug operator<<(QDebug debug, const TagTreeState& state)
{
    const QDebugStateSaver saver(debug);
    debug.nospace() << "TagTreeState(loading=" << state.isLoading
                    << ", expanded=" << state.expandedNodeIds << ", levels=" << state.nodeMap.keys()
                    << ')';
    return debug;
}

} // namespace mirt::spaces
