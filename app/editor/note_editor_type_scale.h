#pragma once

namespace mirt::editor {

// The note editor's type scale for one font size: text lines 1.6 times the font size tall, and
// a line-number gutter whose font is 0.8 of it with lines exactly as tall as the text's.
struct NoteEditorTypeScale final {
    double fontSize = 15;
    double lineHeight = 1.6;

    [[nodiscard]] static NoteEditorTypeScale fromFontSize(double fontSize)
    {
        return {fontSize, 1.6};
    }
    [[nodiscard]] double lineNumberFontSize() const { return 0.8 * fontSize; }
    // The gutter font's line height factor: 1.6 × size ÷ (0.8 × size).
    [[nodiscard]] double lineNumberHeight() const
    {
        return lineHeight * fontSize / lineNumberFontSize();
    }
    [[nodiscard]] bool operator==(const NoteEditorTypeScale&) const = default;
};

} // namespace mirt::editor
