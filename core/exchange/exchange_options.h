#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vesko::exchange {

// Which live notes an export takes; an absent field filters nothing.
struct ExportNotesOptions {
    std::optional<std::string> dateFrom; // "YYYY-MM-DD", local day of the last change, inclusive
    std::optional<std::string> dateTo;
    std::optional<std::vector<std::string>> tags; // a note with any of them or a sub-tag
    std::optional<std::string> tagPathRoot;
    std::optional<std::string> byDir; // "" the inbox, else the name of a space
};

// A picture a note refers to ("vesko://assets/<12 digits>.<ext>") that was not stored when the
// note was exported.
struct MissingPicture {
    std::string noteTitle;
    std::string reference;

    bool operator==(const MissingPicture&) const = default;
};

struct ExportNotesResult {
    std::filesystem::path archive;
    // (note, reference) pairs whose picture was not in "uploads/": how many, and the first
    // kMaxNamedPictures of them in the order the notes were written.
    std::uint64_t missingPictureCount = 0;
    std::vector<MissingPicture> missingPictures;

    static constexpr std::size_t kMaxNamedPictures = 20;
};

enum class ImportNoteIdConflict : std::uint32_t { overwrite = 0, skip = 1, newCopy = 2 };

struct ImportNotesOptions {
    std::optional<std::string> tagPathRoot;
    ImportNoteIdConflict conflict = ImportNoteIdConflict::skip;
    std::optional<std::vector<std::string>> appendTags;
    std::optional<std::string> defaultDir; // "" the inbox, else the name of a space
    std::optional<bool> forceDir;
};

struct ImportNotesResult {
    std::uint64_t addedCount = 0;
    std::uint64_t skippedCount = 0;
    std::uint64_t overwrittenCount = 0;
    std::uint64_t copyCount = 0;
    // Files whose notes got in with U+FFFD where their bytes were not UTF-8: how many, and
    // the names of the first kMaxNamedFiles of them as the source holds them (an archive's
    // entry name, a path below the chosen folder, a single file's name).
    std::uint64_t invalidUtf8FileCount = 0;
    std::vector<std::string> invalidUtf8FileNames;

    static constexpr std::size_t kMaxNamedFiles = 20;

    bool operator==(const ImportNotesResult&) const = default;
};

// Limits of one import, so that a crafted archive cannot exhaust memory or disk.
struct ImportLimits {
    // Entries of an archive (all of them: libzip holds its whole directory), Markdown files of
    // a folder.
    std::uint64_t maxEntries = 100000;
    std::uint64_t maxEntryBytes = 32ull << 20;
    std::uint64_t maxTotalBytes = 1ull << 30;
    // A front matter block, counted with its aliases expanded; past any of these it stays in
    // the note's text. Values (scalars, lists and mappings): yaml-cpp spends about 460 bytes
    // on each one it reads.
    std::uint64_t maxFrontMatterValues = 100000;
    // Aliases expanded, those inside expanded values included.
    std::uint64_t maxFrontMatterAliases = 1000;
    // Text that aliases add to what the block itself holds.
    std::uint64_t maxFrontMatterAliasBytes = 1ull << 20;
    // The block's mapping and the 64 levels the store keeps in meta (JsonNesting::kMaxDepth).
    int maxFrontMatterDepth = 65;
};

} // namespace vesko::exchange
