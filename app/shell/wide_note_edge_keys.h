#pragma once

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QWidget;

namespace mirt::shell {

class WideNoteEditorHost;

// The wide layout's note list keeps the keyboard after it opened a note (Up, Down and Return
// walk the notes), and would take the note-edge chords (Ctrl+Home, Ctrl+End) for its own
// rows. Those go to the open note instead, which takes the keyboard with its caret there.
class WideNoteEdgeKeys final : public QObject {
    Q_OBJECT
public:
    // Watches `list`; `editor` is the editor beside it.
    WideNoteEdgeKeys(QWidget* list, WideNoteEditorHost* editor);

    [[nodiscard]] static bool isNoteEdgeChord(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<WideNoteEditorHost> m_editor;
};

} // namespace mirt::shell
