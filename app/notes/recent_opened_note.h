#pragma once

#include "notes/editor_ui_state.h"

#include <QDebug>
#include <QList>
#include <QString>
#include <nlohmann/json_fwd.hpp>
#include <optional>

namespace mirt::notes {

// One recently opened note: its id, its title when the entry was written, when it was last
// opened and where the editor left it.
struct RecentOpenedNote {
    QString noteId;
    QString titleSnapshot;
    // Milliseconds since the Unix epoch.
    qint64 openedAtMs = 0;
    std::optional<EditorUiState> editorState;

    bool operator==(const RecentOpenedNote&) const = default;

    // The members "noteId", "titleSnapshot", "openedAtMs", "editorState" in that order; no view
    // state is written as null.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // Throws std::invalid_argument when the value is not an object, "noteId" or
    // "titleSnapshot" is missing or not a string, "openedAtMs" is missing or not a number
    // (a fraction is truncated), or a present "editorState" is not a readable view state.
    [[nodiscard]] static RecentOpenedNote fromJson(const nlohmann::ordered_json& json);
};

// Newest first.
using RecentOpenedNoteList = QList<RecentOpenedNote>;

[[nodiscard]] size_t qHash(const RecentOpenedNote& note, size_t seed = 0) noexcept;
QDebug operator<<(QDebug debug, const RecentOpenedNote& note);

} // namespace mirt::notes
