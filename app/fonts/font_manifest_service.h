#pragma once

#include "fonts/font_manifest.h"

#include <QString>
#include <functional>
#include <optional>

namespace mirt::fonts {

// The one reader and writer of the installed-font manifest file. Every change is a whole
// read, change and write under one process-wide lock (update()), so that changes made on the
// interface thread and in a worker never interleave and none is lost.
class FontManifestService final {
public:
    using Change = std::function<std::optional<FontManifest>(const FontManifest& current)>;

    // The stored manifest; empty when there is none or it cannot be read (logged). Never raises.
    [[nodiscard]] FontManifest read(const QString& documentsRoot) const;
    // Replaces the file whole, creating the user fonts folder; raises std::runtime_error.
    void write(const QString& documentsRoot, const FontManifest& manifest) const;
    // Reads, applies `change` and writes its result unless it is none, all under the lock.
    // Answers the manifest now stored; raises what `change` or the write raises.
    FontManifest update(const QString& documentsRoot, const Change& change) const;

    [[nodiscard]] static FontManifest upsertInstalled(const InstalledFontEntry& entry,
                                                      const QString& fontId, FontManifest manifest);
    [[nodiscard]] static FontManifest removeInstalled(const QString& fontId, FontManifest manifest);
};

} // namespace mirt::fonts
