#pragma once

#include "store/store_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesko::store {

class NoteScope;
class SqliteConnection;

// Tags as the notes' tag paths make them. Every note is linked to each of its tags and to all
// their ancestors, so a tag's count and the note list's tag filter both include sub-tags:
// a note tagged "work/project" is found under "work" too. Tags no note uses are pruned.
class TagRepository final {
public:
    // Replaces the note's tag links with those of `tags` (already cleaned).
    static void setNoteTags(SqliteConnection& db, std::int64_t noteSeq,
                            const std::vector<std::string>& tags);
    // Drops tags that no note uses any more, among those given.
    static void prune(SqliteConnection& db, const std::vector<std::int64_t>& tagIds);
    [[nodiscard]] static std::vector<std::int64_t> tagIdsOfNote(SqliteConnection& db,
                                                                std::int64_t noteSeq);
    // The id of the tag with that path (any form), if some note uses it.
    [[nodiscard]] static std::optional<std::int64_t> findByPath(SqliteConnection& db,
                                                                const std::string& path);

    // One level of the tag tree under parentId (none: the top level), in the scope.
    [[nodiscard]] static std::vector<TagListItem>
    level(SqliteConnection& db, const std::optional<std::string>& parentId, const NoteScope& scope);
    // One page (from 1) of every tag in the scope, parents before their children.
    [[nodiscard]] static TagFlatListOut flatPage(SqliteConnection& db, const NoteScope& scope,
                                                 std::uint32_t page, std::uint32_t pageSize);

private:
    [[nodiscard]] static std::int64_t ensureTag(SqliteConnection& db,
                                                const std::string& normalPath);
};

} // namespace vesko::store
