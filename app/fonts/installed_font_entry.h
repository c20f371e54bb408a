#pragma once

#include "fonts/font_install_source.h"
#include "fonts/font_timestamp.h"
#include "fonts/font_variant_files.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::fonts {

// One font in the user fonts folder, as the installed-font manifest records it.
struct InstalledFontEntry {
    QString displayName;
    FontOrderedMap<QString> names;
    std::optional<QString> version;
    bool isProtected = false; // the user cannot delete it
    FontInstallSource source = FontInstallSource::local;
    bool supporting = false;
    std::optional<QString> zip; // the address the archive actually came from
    std::optional<QString> sha256;
    FontOrderedMap<QStringList> families;
    FontVariantFilesMap filesByFamily;
    FontVariantFilesMap webFilesByFamily;
    FontVariantFiles files;
    FontTimestamp installedAt{};

    [[nodiscard]] static InstalledFontEntry fromJson(const FontJson& object);
    // Every key in the manifest's order, absent values as null.
    [[nodiscard]] FontJson toJson() const;
    // The names the entry owns: its own faces, every family's faces and every declared web
    // file (trimmed, empty ones dropped), without repeats.
    [[nodiscard]] QStringList fileNames() const;

    friend bool operator==(const InstalledFontEntry&, const InstalledFontEntry&) = default;
};

} // namespace mirt::fonts
