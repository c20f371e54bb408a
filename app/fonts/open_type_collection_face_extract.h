#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace mirt::fonts {

// Cuts one face out of a TrueType/OpenType collection (.ttc/.otc) and rebuilds it as a
// standalone sfnt font, for web pages that cannot take collections. Pure: bytes in, bytes
// out; every malformed or truncated input gives none rather than raising.
class OpenTypeCollectionFaceExtract final {
public:
    // The face whose Windows US-English family (1) or typographic family (16) equals `family`
    // exactly, rebuilt; none when no face matches or the data is not a collection.
    [[nodiscard]] static std::optional<QByteArray> extractFaceByEnglishFamily(
        const QByteArray& data, const QString& family);
    [[nodiscard]] static bool isCollectionFileName(const QString& fileName);
};

} // namespace mirt::fonts
