#pragma once

#include "spaces/tag_node_data.h"

#include <QDebug>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace mirt::spaces {

// The loaded levels and the expansions of the sidebar's tag tree. An immutable value.
struct TagTreeState {
    using NodeMap = QHash<QString, QList<TagNodeData>>;

    // A root load or a non-silent refresh is running.
    bool isLoading = false;
    // The tags whose children are shown.
    QSet<QString> expandedNodeIds;
    // Parent id → its loaded children in the core's order; "" holds the top level. A key is
    // present exactly when that level is loaded (an empty list: loaded, no tags).
    NodeMap nodeMap;

    [[nodiscard]] QList<TagNodeData> getRootNodes() const { return getChildren(QString()); }
    [[nodiscard]] QList<TagNodeData> getChildren(const QString& id) const
    {
        return nodeMap.value(id);
    }
    [[nodiscard]] bool isNodeLoaded(const QString& id) const { return nodeMap.contains(id); }
    [[nodiscard]] bool isExpanded(const QString& id) const { return expandedNodeIds.contains(id); }

    [[nodiscard]] TagTreeState withLoading(bool loading) const;
    [[nodiscard]] TagTreeState withExpansions(QSet<QString> expanded) const;
    [[nodiscard]] TagTreeState withNodeMap(NodeMap map) const;

    // Every node of the map marked against the selected tag's normal form.
    [[nodiscard]] static NodeMap marked(const NodeMap& map, const QString& selectedNormalPath);

    bool operator==(const TagTreeState&) const = default;
};

QDebug operator<<(QDebug debug, const TagTreeState& state);

} // namespace mirt::spaces
