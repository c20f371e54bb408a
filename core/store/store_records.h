#pragma once

// Plain values that the notes store takes and answers. Field names follow the operations that
// carry them across the boundary, so the operation layer maps them one to one.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vesko::store {

struct NoteItem {
    std::string id;
    std::string title;
    std::string summary;
    std::optional<std::string> snippet;
    std::string createdAt;
    std::string updatedAt;
    std::optional<std::string> deletedAt;
    std::optional<std::string> spaceId;
    std::optional<std::string> spaceName;
    std::int16_t pinned = 0;
    std::vector<std::string> tags;

    bool operator==(const NoteItem&) const = default;
};

struct NoteListOut {
    std::vector<NoteItem> items;
    // The number of notes in the scope after this page; nobody relies on it.
    std::optional<std::uint64_t> extraCount;
};

struct NoteDetail {
    std::string title;
    std::string content;
    std::string createdAt;
    std::string updatedAt;
    std::optional<std::string> deletedAt;
    std::optional<std::string> spaceId;
    std::optional<std::string> spaceName;
    std::vector<std::string> tags;
    std::string historyId;
    std::optional<std::string> branch;
    std::string meta;

    bool operator==(const NoteDetail&) const = default;
};

// What a note list or search page asks for.
struct NoteListQuery {
    // A space id, "all", "inbox" or the empty text (the inbox), "trash"; none means all notes.
    std::optional<std::string> filter;
    std::vector<std::string> tags;
    std::optional<std::string> tag;
    // Decimal offset, or the id of the last note already received.
    std::optional<std::string> cursor;
};

struct NoteCreateIn {
    // A given id (imports keep the ids they carry); none mints a new one. A given id that
    // exists already, or is not a plain id, refuses the creation.
    std::optional<std::string> id;
    bool pinned = false;
    std::string title;
    std::string content;
    std::optional<std::string> spaceId;
    std::vector<std::string> tags;
    std::string meta = "{}";
    std::string deviceName;
    // Dates a note brings along (an import keeps those of its file), in ms since the epoch;
    // none: the time of the creation.
    std::optional<std::int64_t> createdMs;
    std::optional<std::int64_t> updatedMs;
};

struct NoteCreateOut {
    std::string noteId;
    std::string historyId;
    std::string time;
    std::string title;
    std::string summary;
};

struct NoteUpdateIn {
    std::string noteId;
    std::string content;
    std::optional<std::string> spaceId;
    std::vector<std::string> tags;
    std::string meta = "{}";
    std::string deviceName;
    std::string parentHistoryId;
    std::optional<std::string> branch;
    // Dates the new version brings along (an import that replaces a note keeps those of its
    // file); none: the creation date stays and the update is dated now. A dated version is
    // never folded into the version before it.
    std::optional<std::int64_t> createdMs;
    std::optional<std::int64_t> updatedMs;
    // A title the new version brings along (an import keeps its file's); none or blank: the
    // title comes from the text, as for every edit.
    std::optional<std::string> title;
};

struct NoteUpdateOut {
    std::string historyId;
    std::string updatedAt;
    std::optional<std::string> branch;
    std::string title;
    std::string summary;
};

// Live notes per space; the inbox stands under the empty key, which comes first.
struct NoteCount {
    std::vector<std::pair<std::string, std::int64_t>> counts;
};

// One saved version of a note.
struct NoteVersion {
    std::string historyId;
    std::optional<std::string> parentHistoryId;
    std::string branch;
    std::string deviceName;
    std::string createdAt;
    std::int64_t contentSize = 0;
    bool isCurrent = false;
};

struct SpaceItem {
    std::string id;
    std::string name;

    bool operator==(const SpaceItem&) const = default;
};

struct TagListItem {
    std::string id;
    std::string fullPath;
    bool hasChildren = false;
    std::optional<std::int64_t> noteCount;

    bool operator==(const TagListItem&) const = default;
};

struct TagFlatListItem {
    std::string id;
    std::string parentId;
    std::string name;
    std::string fullPath;
    // True when some note carries this tag itself, not only a sub-tag of it.
    bool extraFlag = false;
    std::optional<std::int64_t> noteCount;

    bool operator==(const TagFlatListItem&) const = default;
};

struct TagFlatListOut {
    std::vector<TagFlatListItem> items;
    std::uint32_t extraNumber1 = 0; // page size
    std::uint32_t page = 1;
    std::uint32_t extraNumber2 = 0; // items on this page
    bool hasMore = false;
};

// A publish site as stored: one space published as a static site.
struct PublishSite {
    std::int32_t id = 0;
    std::string title;
    std::string spaceId;
    std::string theme;
    std::optional<std::string> contentTagRoot;
    std::string configJson = "{}";
    std::int64_t createdMs = 0;
    std::int64_t updatedMs = 0;

    bool operator==(const PublishSite&) const = default;
};

// What a site form submits.
struct PublishSiteIn {
    std::string title;
    std::string spaceId;
    std::string theme;
    std::optional<std::string> contentTagRoot;
    std::string configJson = "{}";
};

// One live note as a site renders it; updatedMs and historyId tell a changed note apart.
struct PublishNote {
    std::string id;
    std::string title;
    std::string content;
    std::vector<std::string> tags;
    std::int64_t updatedMs = 0;
    std::string historyId;
};

} // namespace vesko::store
