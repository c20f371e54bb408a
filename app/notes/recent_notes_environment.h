#pragma once

#include "platform/provider.h"

#include <QString>
#include <QtGlobal>
#include <functional>

namespace mirt::notes {

// What the recent-notes store needs of the platform: its two folders and the clock. The
// composition root fills it before the first store is made; tests give temporary folders and
// a fixed clock. The functions run on the store's worker thread.
struct RecentNotesEnvironment {
    // The application-support folder, created when missing; throws when there is none.
    std::function<QString()> appSupportDirectory;
    // The documents root, created when missing; throws when there is none.
    std::function<QString()> documentsRoot;
    // Milliseconds since the Unix epoch; the system clock when not set.
    std::function<qint64()> nowMs;

    // The list file: "cache/recent_opened_notes.json" in the application-support folder, the
    // "cache" folder created with its parents.
    [[nodiscard]] QString storageFile() const;
    // The older location: "cache/recent_opened_notes.json" in the documents root; nothing
    // is created.
    [[nodiscard]] QString legacyFile() const;
    // The documents root as the list's entries name it (its canonical path); empty when there
    // is none.
    [[nodiscard]] QString documentsRootKey() const;
    [[nodiscard]] qint64 now() const;
};

inline const platform::Provider<RecentNotesEnvironment> recentNotesEnvironmentProvider{
    "recentNotesEnvironmentProvider"};

} // namespace mirt::notes
