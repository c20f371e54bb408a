#pragma once

#include <QString>
#include <optional>

namespace mirt::engine {

// A host's answer to a line break; the controller always applies it.
struct NewLineResult final {
    // Starts the new line, before the text that followed the selection.
    QString newLinePrefix;
    // When present, replaces the text before the selection start on the old line.
    std::optional<QString> replacementBeforeCursor;

    [[nodiscard]] bool operator==(const NewLineResult&) const = default;
};

} // namespace mirt::engine
