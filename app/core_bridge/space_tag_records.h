#pragma once
// The records of the space and tag operations, as they cross the wire. Equality is field by
// field, but list fields compare by identity (core_shared.h).

#include "core_bridge/core_shared.h"
#include "vesko/wire/reader.h"
#include "vesko/wire/writer.h"

#include <QDebug>
#include <QString>
#include <cstdint>
#include <optional>

namespace mirt::core_bridge {

// One user space.
struct SpaceItem {
    QString id;
    QString name;

    [[nodiscard]] static SpaceItem read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const SpaceItem&) const = default;
};

// The spaces in the user's order.
struct SpaceListOut {
    CoreList<SpaceItem> items;

    [[nodiscard]] static SpaceListOut read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const SpaceListOut&) const = default;
};

struct SpaceCreateOut {
    QString id;

    [[nodiscard]] static SpaceCreateOut read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const SpaceCreateOut&) const = default;
};

// One tag of a tree level.
struct TagListItem {
    // Passed back as parentId to load the tag's children.
    QString id;
    QString fullPath;
    bool hasChildren = false;
    // Notes with the tag in the requested scope; absent when the core gives none.
    std::optional<int64_t> noteCount;

    [[nodiscard]] static TagListItem read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const TagListItem&) const = default;
};

struct TagListWithNoteCountOut {
    CoreList<TagListItem> items;

    [[nodiscard]] static TagListWithNoteCountOut read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const TagListWithNoteCountOut&) const = default;
};

// One tag of the flat catalogue.
struct TagFlatListItem {
    QString id;
    // Empty for a top-level tag.
    QString parentId;
    // The short name.
    QString name;
    QString fullPath;
    bool extraFlag = false;
    std::optional<int64_t> noteCount;

    [[nodiscard]] static TagFlatListItem read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const TagFlatListItem&) const = default;
};

// One page of the flat catalogue; the next request asks for page + 1 while hasMore.
struct TagFlatListOut {
    CoreList<TagFlatListItem> items;
    uint32_t extraNumber1 = 0;
    uint32_t page = 0;
    uint32_t extraNumber2 = 0;
    bool hasMore = false;

    [[nodiscard]] static TagFlatListOut read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const TagFlatListOut&) const = default;
};

// The argument encodings of the space and tag operations with more than one argument.
namespace space_tag_arguments {
void writeSpaceUpdateOrder(vesko::wire::Writer& w, const QString& movedId,
                           const std::optional<QString>& prevId,
                           const std::optional<QString>& nextId);
void writeTagListWithNoteCount(vesko::wire::Writer& w, const std::optional<QString>& parentId,
                               const std::optional<QString>& spaceId, bool isDeleted);
void writeTagFlatListWithNoteCount(vesko::wire::Writer& w, const std::optional<QString>& spaceId,
                                   bool isDeleted, uint32_t page);
} // namespace space_tag_arguments

QDebug operator<<(QDebug debug, const SpaceItem& space);
QDebug operator<<(QDebug debug, const TagListItem& tag);
QDebug operator<<(QDebug debug, const TagFlatListItem& tag);

} // namespace mirt::core_bridge
