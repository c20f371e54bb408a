#pragma once

#include "share/share_records.h"

#include <filesystem>
#include <optional>
#include <string>

namespace vesko::share {

// The shares this device made: the table note_share of the notes database, one row per note,
// created on first use beside the notes' own tables.
class ShareRegistry final {
public:
    explicit ShareRegistry(std::filesystem::path databaseFile);

    [[nodiscard]] std::optional<ShareRecord> find(const std::string& noteId) const;
    // Inserts or replaces the note's row.
    void put(const ShareRecord& record);
    void remove(const std::string& noteId);

private:
    std::filesystem::path m_file;
};

} // namespace vesko::share
