#pragma once

#include <QColor>
#include <QIcon>

namespace mirt::editor {

// The title bar's own line icons, drawn as paths in any colour.
enum class TitleBarIcon { save, hourglass, more, warning, properties, propertiesFilled, preview,
                          previewFilled, commandPalette, dropDown, noteOutline, errorOutline };

class NoteEditorTitleBarIcons final {
public:
    NoteEditorTitleBarIcons() = delete;
    [[nodiscard]] static QIcon icon(TitleBarIcon icon, const QColor& color, int size = 20);
};

} // namespace mirt::editor
