#pragma once

#include "fonts/font_manifest_service.h"
#include "fonts/font_timestamp.h"
#include "fonts/user_fonts_scan_result.h"

#include <QString>
#include <functional>

namespace mirt::fonts {

// Records the fonts the user copied into the user fonts folder as "local" manifest entries
// and drops local entries that other entries' files or a missing catalogue made redundant.
// Reads the cached catalogue only, never the network. Blocking; never raises.
class UserFontsScanner final {
public:
    using Now = std::function<FontTimestamp()>;

    explicit UserFontsScanner(FontManifestService manifestService = {}, Now now = {});

    [[nodiscard]] UserFontsScanResult scanAndUpdateManifest(const QString& documentsRoot);

private:
    FontManifestService m_manifestService;
    Now m_now;
};

} // namespace mirt::fonts
