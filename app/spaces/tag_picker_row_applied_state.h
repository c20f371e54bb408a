#pragma once

namespace mirt::spaces {

// How a tag row stands to the note filter's tag: it is that tag (full), one of its ancestors
// (partial), or neither.
enum class TagPickerRowAppliedState { full, partial, none };

} // namespace mirt::spaces
