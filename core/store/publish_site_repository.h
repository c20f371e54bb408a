#pragma once

#include "store/store_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vesko::store {

class SqliteConnection;

// Publish sites in the notes database. Ids start at 1 and are never reused. Callers hold the
// transaction.
class PublishSiteRepository final {
public:
    static constexpr std::size_t kMaxConfigBytes = 256 * 1024;

    [[nodiscard]] static std::vector<PublishSite> list(SqliteConnection& db);
    // Throws StoreError "publish site not found: <id>".
    [[nodiscard]] static PublishSite get(SqliteConnection& db, std::int64_t id);
    [[nodiscard]] static PublishSite create(SqliteConnection& db, const PublishSiteIn& in,
                                            std::int64_t nowMs);
    [[nodiscard]] static PublishSite update(SqliteConnection& db, std::int64_t id,
                                            const PublishSiteIn& in, std::int64_t nowMs);
    static void remove(SqliteConnection& db, std::int64_t id);

    // The live notes of a space ("" or "inbox" for the inbox), oldest first.
    [[nodiscard]] static std::vector<PublishNote> notesOfSpace(SqliteConnection& db,
                                                               const std::string& spaceId);
    // One live note of the space, or none when it is gone, trashed or moved away.
    [[nodiscard]] static std::optional<PublishNote>
    noteOfSpace(SqliteConnection& db, const std::string& spaceId, const std::string& noteId);

    // The form's values checked and trimmed; throws StoreError naming what is wrong.
    [[nodiscard]] static PublishSiteIn clean(const PublishSiteIn& in);
};

} // namespace vesko::store
