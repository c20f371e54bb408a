#pragma once

#include "notes/note_preview_args.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace mirt::platform {
class Clock;
}

namespace mirt::editor {

class NoteEditorActions;
class NoteEditorNotifier;

// The commands that act on the open note as a whole: delete (to the trash, or for good from
// the trash), restore, the preview page and the PDF export page. A delete or restore only ever
// acts on the note this editor shows; afterwards the application goes home, a blank note
// starts and, 200 ms later, a toast says what happened.
class NoteEditorNoteCommandsDelegate final {
public:
    static constexpr std::chrono::milliseconds kToastDelay{200};

    struct Services {
        std::function<QWidget*()> context;
        std::function<bool()> isMounted;
        // The note this editor view is bound to.
        std::function<std::optional<QString>()> currentNoteId;
        NoteEditorNotifier* noteState = nullptr;
        // Null once the state container is gone.
        std::function<NoteEditorActions*()> actions;
        // The editor's whole text, unsaved changes included.
        std::function<QString()> fullText;
        platform::Clock* clock = nullptr;
        // Asks the question; true only for the confirming button.
        std::function<QCoro::Task<bool>(QWidget* context, QString title, QString text,
                                        QString confirmLabel)>
            confirm;
        // Goes to "/".
        std::function<void()> goHome;
        std::function<void(notes::NotePreviewArgs)> pushPreview;
        std::function<void(QString markdown, QString fileName)> pushPdfExport;
        // Shows a success or error toast.
        std::function<void(QString message, bool isError)> toast;
    };

    explicit NoteEditorNoteCommandsDelegate(Services services);
    NoteEditorNoteCommandsDelegate(const NoteEditorNoteCommandsDelegate&) = delete;
    NoteEditorNoteCommandsDelegate& operator=(const NoteEditorNoteCommandsDelegate&) = delete;
    ~NoteEditorNoteCommandsDelegate() { *m_alive = false; }

    QCoro::Task<void> handleDeleteCommand(QString noteId);
    QCoro::Task<void> handleRestoreCommand(QString noteId);
    void openPreview();
    void openPdfExport();

    // The default confirmation: an in-window dialog with Cancel and a red confirming button.
    [[nodiscard]] static QCoro::Task<bool> confirmWithDialog(QWidget* context, QString title,
                                                             QString text, QString confirmLabel);

private:
    // The trimmed id when it names this editor's note; none (and the mismatch logged) else.
    [[nodiscard]] std::optional<QString> checkTarget(const QString& noteId) const;
    [[nodiscard]] bool mounted() const;
    // Home, then a blank note; the toast follows 200 ms later.
    void returnHomeThenToast(const QString& message);

    Services m_services;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor
