/*
 * Chooses the form of the switcher by the width of the window around the calling widget, then
 * waits for it to finish.
 */
#include "notes/open_recent_opened_notes.h"

#include "notes/recent_opened_notes_overlay.h"
#include "notes/recent_opened_notes_sheet.h"

#include <QPointer>
#include <QWidget>

namespace mirt::notes {

QCoro::Task<void> OpenRecentOpenedNotes::show(QWidget* context, platform::ProviderContainer& ref,
                                              std::optional<QString> currentNoteId,
                                              std::function<QCoro::Task<void>(QString)> onSelected,
                                              std::function<void()> requestEditorFocus)
{
    if (context == nullptr) {
        co_return;
    }
    // Measures the top-level window, not the widget, and only once per call: 600 opens the panel,
    // 599 the sheet.
    if (context->window()->width() >= kWideWidth) {
        co_await RecentOpenedNotesOverlay::show(context, ref, std::move(currentNoteId),
                                                std::move(onSelected),
                                                std::move(requestEditorFocus));
    } else {
        // The sheet takes no focus callback, so requestEditorFocus goes unused in a narrow window.
        co_await RecentOpenedNotesSheet::show(context, ref, std::move(currentNoteId),
                                              std::move(onSelected));
    }
}

} // namespace mirt::notes
