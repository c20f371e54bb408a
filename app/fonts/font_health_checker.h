#pragma once

#include "fonts/installed_font_entry.h"

#include <QString>

namespace mirt::fonts {

// Whether an installed font's own faces are all present in the user fonts folder.
class FontHealthChecker final {
public:
    [[nodiscard]] static bool isHealthy(const QString& documentsRoot,
                                        const InstalledFontEntry& entry);
};

} // namespace mirt::fonts
