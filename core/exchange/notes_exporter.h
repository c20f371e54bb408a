#pragma once

#include "exchange/exchange_options.h"

#include <filesystem>

namespace vesko::store {
class NotesStore;
}

namespace vesko::exchange {

// Writes the live notes that pass a filter into a zip archive under "cache/exports/" of the
// documents root: one Markdown file per note, its metadata block first, and the stored pictures
// the notes refer to (see README.md).
class NotesExporter final {
public:
    // Answers the archive's path and the pictures that were missing; throws
    // std::runtime_error with a message on failure.
    [[nodiscard]] static ExportNotesResult exportNotes(store::NotesStore& store,
                                                       const ExportNotesOptions& options);
    // The Markdown file of one note, as written into the archive.
    [[nodiscard]] static std::string noteFile(const std::string& id, const std::string& title,
                                              const std::optional<std::string>& dir,
                                              const std::vector<std::string>& tags, bool pinned,
                                              const std::string& createdAt,
                                              const std::string& updatedAt,
                                              const std::string& metaJson,
                                              const std::string& content);
};

} // namespace vesko::exchange
