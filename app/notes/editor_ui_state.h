#pragma once

#include <QDebug>
#include <QtGlobal>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace mirt::notes {

// Where the note editor left one note: the top visible line with its pixel remainder, the
// caret and whether the on-screen keyboard was up. Kept with the note's recent-notes entry so
// that reopening the note returns to the same place.
struct EditorUiState {
    std::optional<qint64> topLineIndex;
    double topLinePixelOffset = 0;
    std::optional<qint64> cursorOffset;
    std::optional<bool> isKeyboardVisible;

    bool operator==(const EditorUiState&) const = default;

    // The members "topLineIndex", "topLinePixelOffset", "cursorOffset", "isKeyboardVisible"
    // in that order, nulls written out.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // Missing or null members are absent (the pixel offset 0); any JSON number is taken for the
    // numeric members, a fraction truncated for the two integers. Throws std::invalid_argument
    // for a value that is not an object, a member of another type or an integer out of range.
    [[nodiscard]] static EditorUiState fromJson(const nlohmann::ordered_json& json);
};

[[nodiscard]] size_t qHash(const EditorUiState& state, size_t seed = 0) noexcept;
QDebug operator<<(QDebug debug, const EditorUiState& state);

} // namespace mirt::notes
