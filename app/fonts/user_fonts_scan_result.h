#pragma once

#include "fonts/font_manifest.h"

#include <QStringList>

namespace mirt::fonts {

// The manifest after a scan of the user fonts folder, and the font id of every font file
// found there (catalogue fonts included), in order of first appearance.
struct UserFontsScanResult {
    FontManifest manifest;
    QStringList discoveredLocalFontIds;
};

} // namespace mirt::fonts
