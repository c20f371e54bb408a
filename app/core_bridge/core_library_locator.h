#pragma once

#include <QLibrary>
#include <QString>
#include <memory>

namespace mirt::core_bridge {

// An opened core library and how it was found (used only in error texts).
struct OpenedCoreLibrary {
    std::unique_ptr<QLibrary> library;
    QString description;
};

// Finds and opens libvesko_core.so, trying in order:
//   1. the development folder: $VESKO_CORE_DIR when set, else "build/debug/lib/" under the
//      current working folder (the debug preset's output when started from the repository);
//   2. the application's own library folder, "../lib/" beside the executable (the build tree
//      and the installed layout both put the program in bin/ and the core in lib/);
//   3. "libvesko_core.so" through the system's library search (LD_LIBRARY_PATH, ld.so.cache).
// The description is "by open(<path>)" followed by a note for each place tried before.
class CoreLibraryLocator final {
public:
    static constexpr char kFolderVariable[] = "VESKO_CORE_DIR";
    static constexpr char kDefaultDevelopmentFolder[] = "build/debug/lib/";
    static constexpr char kLibraryFileName[] = "libvesko_core.so";

    // Throws CoreLibraryError with the last attempt's error and the notes of the others.
    [[nodiscard]] static OpenedCoreLibrary open();
    [[nodiscard]] static QString developmentFolder();
};

} // namespace mirt::core_bridge
