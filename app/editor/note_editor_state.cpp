/*
 * Turns a save status into its text, with a null string for a value that matches no enumerator.
 */
#include "editor/note_editor_state.h"

namespace mirt::editor {

QString toString(SaveStatus status)
{
    switch (status) {
    case SaveStatus::saved:
        return QStringLiteral("SaveStatus.saved");
    case SaveStatus::saving:
        return QStringLiteral("SaveStatus.saving");
    case SaveStatus::unsaved:
        return QStringLiteral("SaveStatus.unsaved");
    }
    return {};
}

} // namespace mirt::editor
