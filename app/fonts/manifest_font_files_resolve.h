#pragma once

#include <QStringList>

namespace mirt::fonts {

struct InstalledFontEntry;

// Which files of the user fonts folder a manifest entry declares.
class ManifestFontFilesResolve final {
public:
    // Every web file name of every family, trimmed, empty names dropped, in declaration order.
    [[nodiscard]] static QStringList allWebDeclaredFileNames(const InstalledFontEntry& entry);
};

} // namespace mirt::fonts
