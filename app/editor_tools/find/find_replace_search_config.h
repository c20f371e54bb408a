#pragma once

#include <QString>

namespace mirt::editor_tools {

// What one search of the note asks for; the find panel builds a new one for every search.
struct FindReplaceSearchConfig {
    static constexpr int kContextLength = 20;

    // The find field's content exactly as typed (not trimmed).
    QString query;
    bool ignoreCase = true;
    // Whole words only (literal queries).
    bool matchWordBoundary = false;
    // The query is an ECMAScript regular expression.
    bool useRegex = false;
    // Code units of context on each side of a match.
    int contextLength = kContextLength;
};

} // namespace mirt::editor_tools
