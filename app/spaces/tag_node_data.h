#pragma once

#include "core_bridge/space_tag_records.h"

#include <QDebug>
#include <QString>
#include <cstdint>
#include <optional>

namespace mirt::spaces {

// One tag of the sidebar's tag tree, with its marks against the note filter's tag.
struct TagNodeData {
    QString id;
    // The last non-empty segment of the path ("b" for "a/b/"); the path itself when it has
    // no non-empty segment.
    QString name;
    // As the core gave it.
    QString fullPath;
    // Only such tags can be expanded.
    bool hasChildren = false;
    std::optional<int64_t> noteCount;
    bool isSelected = false;
    bool isAncestorOfSelected = false;

    // A node for a tree level, marked against the selected tag's normal form ("" for none).
    [[nodiscard]] static TagNodeData fromItem(const core_bridge::TagListItem& item,
                                              const QString& selectedNormalPath);
    // The same node marked against another selected tag.
    [[nodiscard]] TagNodeData withMarks(const QString& selectedNormalPath) const;
    [[nodiscard]] static QString nameOf(const QString& fullPath);

    bool operator==(const TagNodeData&) const = default;
};

QDebug operator<<(QDebug debug, const TagNodeData& node);

} // namespace mirt::spaces
