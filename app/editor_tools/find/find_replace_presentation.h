#pragma once

namespace mirt::editor_tools {

// How the find panel is shown: a page of its own (narrow windows) or a card floating above the
// editor (windows at least 600 px wide).
enum class FindReplacePresentation { route, overlay };

} // namespace mirt::editor_tools
