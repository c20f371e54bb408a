#pragma once

#include "store/store_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesko::store {

class NoteScope;
class SqliteConnection;

// Rows of the notes table and their texts. Callers hold the transaction.
class NoteRepository final {
public:
    struct Key {
        std::int64_t seq = 0;
        std::int64_t pinned = 0;
        std::int64_t updatedMs = 0;
        std::optional<std::int64_t> deletedMs;
        std::string historyId;
        std::string branch;
    };

    // What a page is asked for: scope, tag filter (tag ids), search and cursor.
    struct PageRequest {
        std::vector<std::int64_t> tagIds;
        // An FTS5 query that narrows the candidates (the needles still decide), empty for none.
        std::string match;
        // Notes below this sequence number are not in the index yet (it is being filled) and
        // are candidates all the same; 0 when every note is indexed.
        std::int64_t indexedFrom = 0;
        // The index gives few candidates: they are put in list order before any text is read.
        // Otherwise the list is walked in order, testing each note against the candidates.
        bool fewCandidates = false;
        // When set, only notes up to this one (in list order) are looked at: a bounded walk
        // that finds a page of common matches without the index (see walkEnd).
        std::optional<Key> walkEnd;
        // Folded needles (SearchFunctions), each required in the title or the text.
        std::vector<std::string> needles;
        // Terms to mark in search summaries; empty when not searching.
        std::vector<std::string> markTerms;
        std::int64_t offset = 0;
        std::optional<Key> after;
        std::uint32_t limit = 50;
    };

    struct Row {
        std::string id;
        std::string title;
        std::string summary;
        std::string content;
        std::optional<std::string> spaceId;
        std::string tagsJson;
        std::string meta;
        std::int64_t pinned = 0;
        std::string createdAt;
        std::string updatedAt;
        std::int64_t updatedMs = 0;
        std::string historyId;
        std::string branch;
    };

    [[nodiscard]] static std::optional<Key> find(SqliteConnection& db, const std::string& id);
    // Throws StoreError "note not found: …" when the note does not exist.
    [[nodiscard]] static Key require(SqliteConnection& db, const std::string& id);
    [[nodiscard]] static std::int64_t insert(SqliteConnection& db, const Row& row);
    // An empty createdAt keeps the note's creation date.
    static void update(SqliteConnection& db, std::int64_t seq, const Row& row);

    [[nodiscard]] static std::vector<NoteItem> page(SqliteConnection& db, const NoteScope& scope,
                                                    const PageRequest& request);
    // The note `count` places after the cursor in the scope's list order (the last one a walk
    // of `count` notes reaches), or none when fewer notes follow.
    [[nodiscard]] static std::optional<Key> walkEnd(SqliteConnection& db, const NoteScope& scope,
                                                    const std::optional<Key>& after,
                                                    std::int64_t count);
    [[nodiscard]] static std::optional<NoteDetail> detail(SqliteConnection& db,
                                                          const std::string& id);
    [[nodiscard]] static NoteCount counts(SqliteConnection& db);

    [[nodiscard]] static std::string tagsToJson(const std::vector<std::string>& tags);
    [[nodiscard]] static std::vector<std::string> tagsFromJson(const std::string& json);
};

} // namespace vesko::store
