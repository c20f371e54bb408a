#pragma once

#include "fonts/font_json_fields.h"

#include <QString>

namespace mirt::fonts {

// How a font came into the user fonts folder: from the catalogue or copied in by the user.
enum class FontInstallSource { remote, local };

// The wire values, read exactly (no case folding), with the errors of an enumerated field.
class FontInstallSourceText final {
public:
    [[nodiscard]] static QString name(FontInstallSource source);
    // Raises FontFormatError for a missing/null member or an unsupported value.
    [[nodiscard]] static FontInstallSource fromJson(const FontJson& object, const char* key);
};

} // namespace mirt::fonts
