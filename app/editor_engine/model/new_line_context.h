#pragma once

#include <QString>

namespace mirt::engine {

// What the controller tells a host's new-line hook about the line being broken.
struct NewLineContext final {
    // The text of the selection start's line up to the start column.
    QString textBeforeCursor;
    // The run of U+0020 at the start of textBeforeCursor (tabs are not counted).
    QString leadingSpaces;
    int indentSize = 2;
    // The index the new line will have.
    int newLineIndex = 0;

    [[nodiscard]] bool operator==(const NewLineContext&) const = default;
};

} // namespace mirt::engine
