#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::editor {

// The editor's switcher of recently opened notes, the operation behind the command
// "editor.cmd.open_recent_notes": while the editor is mounted it opens the switcher over the
// editor (a panel in wide windows, a sheet in narrow ones) with the note it shows; a pick goes
// to `onPicked`, which stores the editor's view state and opens that note.
class NoteEditorRecentNotesPicker final {
public:
    struct Inputs {
        QWidget* context = nullptr;
        platform::ProviderContainer* container = nullptr;
        std::function<bool()> isMounted;
        std::function<std::optional<QString>()> currentNoteId;
        std::function<QCoro::Task<void>(QString)> onPicked;
        std::function<void()> requestEditorFocus;
    };

    explicit NoteEditorRecentNotesPicker(Inputs inputs);
    NoteEditorRecentNotesPicker(const NoteEditorRecentNotesPicker&) = delete;
    NoteEditorRecentNotesPicker& operator=(const NoteEditorRecentNotesPicker&) = delete;
    ~NoteEditorRecentNotesPicker() { *m_alive = false; }

    // Starts the switcher and returns at once; true when it was started.
    bool open();
    // `open` as the command delegate's operation; it does nothing once the picker is gone.
    [[nodiscard]] std::function<void()> operation();

private:
    Inputs m_inputs;
    QPointer<QWidget> m_context;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor
