#pragma once

#include <QString>

namespace mirt::platform {

// Where the application keeps its configuration (the preferences file).
class ConfigPaths final {
public:
    static constexpr const char* kConfigDirVariable = "MIRT_CONFIG_DIR";

    // $MIRT_CONFIG_DIR when set and not empty, else the platform's application config folder.
    [[nodiscard]] static QString configDir();
    [[nodiscard]] static QString preferencesFile();
    // A folder as stored records name it (the documents root of a recovery record or a recent
    // note): its canonical path, or its clean absolute path while it does not exist.
    [[nodiscard]] static QString folderKey(const QString& folder);
};

} // namespace mirt::platform
