#pragma once

#include <QLibrary>
#include <QString>
#include <QStringList>
#include <memory>

namespace mirt::core_bridge {

// An opened core library and how it was found (used only in error texts).
struct OpenedCoreLibrary {
    std::unique_ptr<QLibrary> library;
    QString description;
};

// Finds and opens libvesko_core.so. Only places that belong to this build or that the user
// named count, never the working folder or the system's library search: a program started
// from an untrusted folder must not run code that lies there.
//   - $VESKO_CORE_DIR when set, and then nothing else (an explicit choice never falls back);
//   - otherwise, in order: the executable's own folder, "../lib" beside it (the build tree puts
//     the program in bin/ and the core in lib/), "../lib/mirt-note" (the installed program's
//     private library folder) and the build's library folder fixed when the build was
//     configured.
// The description is "by open(<path>)" followed by a note for each place tried before.
class CoreLibraryLocator final {
public:
    static constexpr char kFolderVariable[] = "VESKO_CORE_DIR";
    static constexpr char kLibraryFileName[] = "libvesko_core.so";

    // The files tried, in order, without duplicates.
    [[nodiscard]] static QStringList candidatePaths();
    // Throws CoreLibraryError naming every file tried and why each failed.
    [[nodiscard]] static OpenedCoreLibrary open();
};

} // namespace mirt::core_bridge
