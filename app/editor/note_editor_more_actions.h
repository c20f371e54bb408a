#pragma once

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace mirt::editor {

// The entries of the title bar's more-actions menu.
enum class EditorMoreActionMenuItem {
    preview,
    pdfAndPrint,
    editorFontSize,
    findReplace,
    help,
    deleteNote,
    deletePermanently,
    restore,
};

// One row of the menu: its label in both languages and the command it sends.
struct EditorMoreActionEntry {
    EditorMoreActionMenuItem item;
    QString english;
    QString chinese;
    QString commandId;
    // A divider comes before this row.
    bool dividerBefore = false;
};

// The more-actions menu of the open note: five rows always, then, for an opened note, a divider
// and either "Restore" and "Delete permanently" (in the trash) or "Delete". Choosing a row only
// sends its command.
class NoteEditorMoreActions final {
public:
    NoteEditorMoreActions() = delete;

    [[nodiscard]] static QList<EditorMoreActionEntry> entries(const std::optional<QString>& openedNoteId,
                                                              bool inTrash);
    // Opens the menu under `anchor` (no animation); `dispatch` gets the chosen command id.
    static void show(QWidget* anchor, const QList<EditorMoreActionEntry>& rows,
                     std::function<void(const QString&)> dispatch);
};

} // namespace mirt::editor
