#pragma once

#include <cstdint>

namespace mirt::editor_tools {

// One placeholder token of a text: "‹" number "›" or "‹" number ":" label "›", as offsets of
// its opening and just past its closing bracket.
struct TemplateHole final {
    int64_t id = 0;
    int start = 0;
    int end = 0;
    // The token has the ":" part, also with an empty label.
    bool hasLabel = false;

    bool operator==(const TemplateHole&) const = default;
};

} // namespace mirt::editor_tools
