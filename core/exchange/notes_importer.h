#pragma once

#include "exchange/exchange_options.h"

#include <filesystem>

namespace vesko::store {
class NotesStore;
}

namespace vesko::exchange {

// Reads notes from a zip archive (entry by entry, never extracted), a folder (walked without
// following symlinks) or one Markdown file into the store.
class NotesImporter final {
public:
    // Throws std::runtime_error with a message; after a partial import the message says how
    // many notes got in.
    [[nodiscard]] static ImportNotesResult importNotes(store::NotesStore& store,
                                                       const std::filesystem::path& source,
                                                       const ImportNotesOptions& options,
                                                       const ImportLimits& limits = {});
};

} // namespace vesko::exchange
