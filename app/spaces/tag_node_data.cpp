/*
 * Turns one tag record of the core into a tree node and marks it as the selected tag or an
 * ancestor by comparing normalized paths; marking works on a copy, so the original node stays as
 * it was.
 */
#include "spaces/tag_node_data.h"

#include "spaces/tag_utils.h"

#include <QStringList>

namespace mirt::spaces {

TagNodeData TagNodeData::fromItem(const core_bridge::TagListItem& item,
                                  const QString& selectedNormalPath)
{
    TagNodeData node;
    node.id = item.id;
    node.name = nameOf(item.fullPath);
    node.fullPath = item.fullPath;
    node.hasChildren = item.hasChildren;
    node.noteCount = item.noteCount;
    // Marks come last because withMarks reads fullPath from the node.
    return node.withMarks(selectedNormalPath);
}

TagNodeData TagNodeData::withMarks(const QString& selectedNormalPath) const
{
    TagNodeData marked = *this;
    // Only the node's own path is normalized here; the caller must pass the selected one already
    // in normal form.
    const QString path = TagUtils::normalizeFullPath(fullPath);
    // Without this test a node with an empty normal path would equal the empty selection and be
    // marked selected.
    const bool anySelected = !selectedNormalPath.isEmpty();
    marked.isSelected = anySelected && path == selectedNormalPath;
    // A node without a path is nobody's ancestor.
    marked.isAncestorOfSelected =
        anySelected && !marked.isSelected && !path.isEmpty() && selectedNormalPath.startsWith(path);
    return marked;
}

QString TagNodeData::nameOf(const QString& fullPath)
{
    // Empty parts are skipped, so "//" leaves no segment and comes back whole.
    const QStringList segments = fullPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return segments.isEmpty() ? fullPath : segments.last();
}

QDebug operator<<(QDebug debug, const TagNodeData& node)
{
    const QDebugStateSaver saver(debug);
    debug.nospace() << "TagNodeData(" << node.id << ", " << node.fullPath
                    << (node.isSelected ? ", selected" : "")
                    << (node.isAncestorOfSelected ? ", ancestor" : "") << ')';
    return debug;
}

} // namespace mirt::spaces
