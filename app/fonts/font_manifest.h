#pragma once

#include "fonts/installed_font_entry.h"

#include <QByteArray>

namespace mirt::fonts {

// The installed-font manifest: font id to entry, in insertion order.
struct FontManifest {
    FontOrderedMap<InstalledFontEntry> installed;

    [[nodiscard]] static FontManifest fromJson(const FontJson& object);
    [[nodiscard]] FontJson toJson() const;
    // The compact UTF-8 text that is stored.
    [[nodiscard]] QByteArray encode() const;

    friend bool operator==(const FontManifest&, const FontManifest&) = default;
};

} // namespace mirt::fonts
