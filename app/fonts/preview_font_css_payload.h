#pragma once

#include "fonts/font_variant_files.h"

#include <QMap>
#include <QString>
#include <optional>

namespace mirt::fonts {

// The preview's font style sheet of one font id, with the files its rules point at and the
// single faces cut out of collection files (collection file name → face file name).
struct PreviewFontCssPayload {
    QString styleSheet;
    std::optional<FontVariantFiles> files;
    std::optional<QMap<QString, QString>> webFaceFiles;
};

} // namespace mirt::fonts
