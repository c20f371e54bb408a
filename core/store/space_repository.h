#pragma once

#include "store/store_records.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesko::store {

class SqliteConnection;

// Spaces in the notes database, kept in the user's order. Callers hold the transaction.
class SpaceRepository final {
public:
    [[nodiscard]] static std::vector<SpaceItem> list(SqliteConnection& db);
    [[nodiscard]] static bool exists(SqliteConnection& db, std::string_view id);
    [[nodiscard]] static std::string create(SqliteConnection& db, std::string_view name,
                                            const std::string& now);
    static void rename(SqliteConnection& db, std::string_view id, std::string_view name,
                       const std::string& now);
    // The space's notes, in the trash too, move to the inbox.
    static void remove(SqliteConnection& db, std::string_view id);
    // Puts the moved space after prevId, else before nextId, else first.
    static void reorder(SqliteConnection& db, std::string_view movedId,
                        const std::optional<std::string>& prevId,
                        const std::optional<std::string>& nextId);
    // The space a note is saved in: none for the inbox; throws for the trash, "all" or an
    // unknown space.
    [[nodiscard]] static std::optional<std::string>
    resolveNoteSpace(SqliteConnection& db, const std::optional<std::string>& spaceId);

private:
    // The name under SpaceNameRule, unique without regard to case.
    [[nodiscard]] static std::string cleanName(SqliteConnection& db, std::string_view name,
                                               std::string_view exceptId);
    static void requireUserSpace(SqliteConnection& db, std::string_view id);
    static void writeOrder(SqliteConnection& db, const std::vector<std::string>& ids);
};

} // namespace vesko::store
