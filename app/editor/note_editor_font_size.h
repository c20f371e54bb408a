#pragma once

#include <QString>
#include <optional>

namespace mirt::editor {

// The note body's own text size: whole logical pixels from 12 to 20, 15 until a stored value
// is read. The interface text size never changes it.
struct NoteEditorFontSize final {
    static constexpr int kMin = 12;
    static constexpr int kMax = 20;
    static constexpr int kDefault = 15;
    static inline const QString kPreferenceKey = QStringLiteral("app_note_editor_font_size");

    [[nodiscard]] static int clamp(int size);
    // The stored text as a size: none for no text or text that is not an integer, else the
    // integer clamped into range.
    [[nodiscard]] static std::optional<int> fromStorage(const std::optional<QString>& stored);
};

} // namespace mirt::editor
