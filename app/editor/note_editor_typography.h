#pragma once

#include "editor/note_editor_type_scale.h"

namespace mirt::editor {

// The editor body's text and gutter sizes for the chosen note font size.
class NoteEditorTypography final {
public:
    [[nodiscard]] static NoteEditorTypeScale scaleForFontSize(double fontSize)
    {
        return NoteEditorTypeScale::fromFontSize(fontSize);
    }
};

} // namespace mirt::editor
