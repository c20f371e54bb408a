#pragma once

#include "store/store_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesko::store {

class SqliteConnection;

// The saved versions of every note, each holding the full text zlib-packed.
//
// Growth rule: a save that continues the current version (same branch, same device) within
// the coalescing window of that version's first save replaces it instead of adding a row, so
// continuous editing keeps at most one version per window (ten minutes by default) on top of
// the note's first version and every branch point, which are always kept. A 1 MB note saved
// every four seconds for a whole day thus keeps about 150 packed versions, not 20,000.
class HistoryRepository final {
public:
    enum class Kind : std::int64_t { Create = 0, Edit = 1, Fork = 2 };

    struct Draft {
        std::int64_t noteSeq = 0;
        std::string historyId;
        std::optional<std::string> parentId;
        std::string branch;
        Kind kind = Kind::Edit;
        std::string deviceName;
        std::string createdAt;
        std::int64_t createdMs = 0;
        std::string title;
        std::string tagsJson;
        std::string meta;
        std::string content;
    };

    // Appends the version, folding it into the current one when the growth rule allows.
    static void append(SqliteConnection& db, Draft draft, const std::string& currentHistoryId,
                       std::int64_t windowMs);
    // Oldest first.
    [[nodiscard]] static std::vector<NoteVersion> list(SqliteConnection& db, std::int64_t noteSeq,
                                                       const std::string& currentHistoryId);
    [[nodiscard]] static std::optional<std::string> content(SqliteConnection& db,
                                                            const std::string& historyId);
};

} // namespace vesko::store
