#pragma once

#include "editor_engine/model/code_lines.h"

#include <QString>
#include <QStringList>

namespace mirt::engine {

// Conversions between a plain text and the engine's lines.
class CodeLineExtension final {
public:
    CodeLineExtension() = delete;

    // "\r\n", then a lone "\r", each become "\n"; then split at "\n". A trailing line break
    // yields a last, empty line.
    [[nodiscard]] static QStringList textLines(const QString& text);
    [[nodiscard]] static bool isMultiline(const QString& text);
    // The empty text gives the initial document; any other text one line per text line.
    [[nodiscard]] static CodeLines codeLines(const QString& text);
};

} // namespace mirt::engine
