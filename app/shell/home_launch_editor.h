#pragma once

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::shell {

// The stored last editor session, as far as the launch needs it.
struct HomeLaunchSession {
    std::optional<QString> noteId;
    bool resumeOnLaunch = false;

    // Resumes when it asks to and names a note.
    [[nodiscard]] bool resumes() const
    {
        return resumeOnLaunch && noteId && !noteId->trimmed().isEmpty();
    }
};

// What the home screen's launch sequence asks of the note editor: the stored last session,
// the blank note, the explicit-blank flag, the editor's error and the opened note.
class HomeLaunchEditor {
public:
    virtual ~HomeLaunchEditor() = default;

    // The stored session; none when there is none. May throw.
    virtual QCoro::Task<std::optional<HomeLaunchSession>> loadLastSession() = 0;
    // Removes the stored session.
    virtual QCoro::Task<void> clearLastSession() = 0;
    virtual QCoro::Task<void> startBlankNoteSession() = 0;
    // Start-up marked the editor's blank note as chosen on purpose.
    [[nodiscard]] virtual bool isExplicitBlankSession() const = 0;
    virtual void disableExplicitBlankSession() = 0;
    // The editor shows an error and no note is open (the note put in place before the first
    // frame failed to load).
    [[nodiscard]] virtual bool hasErrorWithoutOpenNote() const = 0;
    [[nodiscard]] virtual std::optional<QString> openedNoteId() const = 0;
    virtual void setOpenedNoteId(const QString& noteId) = 0;
};

} // namespace mirt::shell
