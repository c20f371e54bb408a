/*
 * Turns the new-note command into one of three outcomes, chosen from the current filter and the
 * window's width, and leaves the work to the connected links.
 */
#include "spaces/create_app_note.h"

#include "platform/provider_container.h"
#include "spaces/create_app_note_choice.h"
#include "spaces/create_app_note_links.h"
#include "spaces/filter_state_notifier.h"

#include <QPointer>
#include <QWidget>

namespace mirt::spaces {

QCoro::Task<void> CreateAppNote::start(QWidget* context, platform::ProviderContainer& container)
{
    if (context == nullptr)
        co_return;
    QPointer<QWidget> mounted(context);
    const FilterType shown = container.read(filterStateProvider).state().type();
    CreateAppNoteLinks& links = container.read(createAppNoteLinksProvider);
    // The width is that of the top-level window, not of `context`, so a narrow widget inside a
    // window 600 wide still gets the embedded editor.
    switch (chooseCreateAppNote(shown, context->window()->width())) {
    case CreateAppNoteChoice::nothing:
        co_return;
    case CreateAppNoteChoice::blankNoteInPlace:
        co_await links.startBlankNoteSession();
        co_return;
    case CreateAppNoteChoice::openNoteRoute:
        if (mounted)
            links.goToRoute(QString::fromLatin1(kNewNoteRoute));
        co_return;
    }
}

} // namespace mirt::spaces
