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
};

} // namespace mirt::platform
