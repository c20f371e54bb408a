#include "editor/note_editor_font_size.h"

#include <algorithm>

namespace mirt::editor {

int NoteEditorFontSize::clamp(int size)
{
    return std::clamp(size, kMin, kMax);
}

std::optional<int> NoteEditorFontSize::fromStorage(const std::optional<QString>& stored)
{
    if (!stored)
        return std::nullopt;
    bool ok = false;
    // Wider than int so that a huge stored number still clamps instead of failing.
    const qlonglong value = stored->trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return int(std::clamp<qlonglong>(value, kMin, kMax));
}

} // namespace mirt::editor
