#pragma once

#include "fonts/font_variant_files.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::fonts {

// One downloadable font of the catalogue.
struct RemoteFontIndexItem {
    QString name;
    FontOrderedMap<QString> names;
    QString id;
    std::optional<QString> product;
    std::optional<QString> region;
    std::optional<QString> defaultFamily;
    bool preinstall = false;
    bool supporting = false;
    QStringList downloadUrls;
    std::optional<QString> zip;
    FontOrderedMap<QStringList> families;
    FontVariantFilesMap filesByFamily;
    FontVariantFilesMap webFilesByFamily;
    QString sha256;
    qint64 size = 0;
    std::optional<QString> version;

    [[nodiscard]] static RemoteFontIndexItem fromJson(const FontJson& object);
    [[nodiscard]] FontJson toJson() const;
    // The archive's addresses in the order to try: the list, else "zip" when not empty.
    [[nodiscard]] QStringList effectiveDownloadUrls() const;

    friend bool operator==(const RemoteFontIndexItem&, const RemoteFontIndexItem&) = default;
};

} // namespace mirt::fonts
