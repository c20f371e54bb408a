#pragma once

#include "core_bridge/note_records.h"

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirt::editor {

enum class SaveStatus {
    saved,   // nothing differs from the last load or save
    saving,  // a save is running
    unsaved, // changes wait to be saved
};

// "SaveStatus." and the value's name.
[[nodiscard]] QString toString(SaveStatus status);

// The one note being edited. Only NoteEditorNotifier replaces it, always with a changed copy.
struct NoteEditorState {
    // As last loaded from or saved to the core; none for a blank note not created yet.
    std::optional<core_bridge::NoteDetail> noteDetail;
    // As the core last reported it.
    QString title;
    QString content;
    // Full tag paths.
    QStringList tags;
    // The front matter, an object whose member order counts.
    nlohmann::ordered_json meta = nlohmann::ordered_json::object();
    // The note's space, none for the inbox.
    std::optional<QString> draftSpaceId;
    SaveStatus saveStatus = SaveStatus::saved;
    bool isLoading = false;
    // The last load failure; the editor shows the previous note meanwhile.
    std::optional<QString> error;
    // The last save failure; the edits stay in the state and the save is retried.
    std::optional<QString> saveError;
};

} // namespace mirt::editor
