#pragma once

#include "platform/shared_completion.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::editor {

// Holds at most one pending view-state restore of an editor and runs it once the editor is
// ready for it: mounted, bound to that note, the note's state loaded, and laid out. A newer
// request answers the pending one false; restores of one editor run one after another.
class NoteEditorUiRestoreScheduler final {
public:
    struct Services {
        std::function<bool()> isMounted;
        std::function<QString()> boundNoteId;
        // The note holder is not loading and is bound to this note.
        std::function<bool(const QString& noteId)> isNoteStateReady;
        std::function<bool()> isScrollLayoutReady;
        // Runs the restore; answers whether it was applied.
        std::function<QCoro::Task<bool>(QString noteId, QString reason)> restore;
    };

    explicit NoteEditorUiRestoreScheduler(Services services);
    ~NoteEditorUiRestoreScheduler();

    // True when the view state was restored (or nothing needed restoring); false when not,
    // superseded or cancelled.
    QCoro::Task<bool> schedule(QString noteId, QString reason);
    // Tries to run the pending restore; the bound note or the layout readiness changed.
    void notifyReadinessChanged();
    // Answers the pending restore false and drops it.
    void cancel();

    [[nodiscard]] bool hasPending() const { return m_pending.has_value(); }

private:
    struct Pending {
        QString noteId;
        QString reason;
        platform::SharedCompletion done;
        std::shared_ptr<bool> result;
    };

    QCoro::Task<void> fulfil(Pending pending);

    Services m_services;
    std::optional<Pending> m_pending;
    bool m_isFulfilling = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor
