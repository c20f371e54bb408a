#pragma once

#include <QString>
#include <optional>

class QMimeData;

namespace mirt::editor_tools {

// What the clipboard held at one reading, enough to tell whether it is pasteable and whether
// it changed while the application was away.
struct ClipboardFingerprint final {
    std::optional<QString> text;
    bool hasImage = false;
    bool hasFileUri = false;

    bool operator==(const ClipboardFingerprint&) const = default;

    [[nodiscard]] bool isPasteable() const
    {
        return (text && !text->trimmed().isEmpty()) || hasImage || hasFileUri;
    }
    [[nodiscard]] bool isSameAs(const std::optional<ClipboardFingerprint>& other) const
    {
        return other && *other == *this;
    }

    // Reads typed clipboard content; none when there is no content to read at all.
    [[nodiscard]] static std::optional<ClipboardFingerprint> fromMimeData(const QMimeData* data);
};

} // namespace mirt::editor_tools
