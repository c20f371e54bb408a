#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace mirt::notes {

// One note as the editor just saved or created it, for patching into the note list.
struct EditorNoteSave {
    QString noteId;
    QString title;
    QString summary;
    // None for a note in the inbox.
    std::optional<QString> spaceId;
    std::optional<QString> spaceName;
    // Full tag paths.
    QStringList tags;
    QString createdAt;
    QString updatedAt;
};

} // namespace mirt::notes
