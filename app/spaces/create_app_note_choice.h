#pragma once

#include "spaces/filter_state.h"

namespace mirt::spaces {

// What "new note" does for the view and window at hand: nothing in the trash, a blank note in
// the embedded editor on a wide window (600 and more), the route "/note/new" on a narrow one.
enum class CreateAppNoteChoice { nothing, blankNoteInPlace, openNoteRoute };

[[nodiscard]] constexpr CreateAppNoteChoice chooseCreateAppNote(FilterType shown,
                                                                double windowWidth) noexcept
{
    if (shown == FilterType::trash) {
        return CreateAppNoteChoice::nothing;
    }
    return windowWidth >= 600 ? CreateAppNoteChoice::blankNoteInPlace
                              : CreateAppNoteChoice::openNoteRoute;
}

} // namespace mirt::spaces
