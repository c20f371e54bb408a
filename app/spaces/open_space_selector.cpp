/*
 * Picks the overlay or the bottom sheet by the width of the top-level window and waits for it to
 * close: 600 opens the overlay, 599 the sheet.
 */
#include "spaces/open_space_selector.h"

#include "platform/logging.h"
#include "spaces/space_selector_overlay.h"
#include "spaces/space_selector_sheet.h"

#include <QPointer>
#include <QWidget>

MIRT_LOGGING_CATEGORY(lcOpenSelector, "mirt.spaces.OpenSpaceSelector")

namespace mirt::spaces {

QCoro::Task<> OpenSpaceSelector::show(QWidget* context, platform::ProviderContainer& container)
{
    QPointer<QWidget> guard(context);
    if (!guard)
        co_return;
    // The waits sit inside the try, so an exception raised after a suspension is caught here too.
    try {
        if (guard->window()->width() >= kWideMinWidth)
            co_await SpaceSelectorOverlay::show(guard, container);
        else
            co_await SpaceSelectorSheet::open(guard, container);
    } catch (...) {
        qCWarning(lcOpenSelector).noquote()
            << "Opening the space selector failed:"
            << platform::Logging::describe(std::current_exception());
    }
}

} // namespace mirt::spaces
