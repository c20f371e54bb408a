/*
 * Measures bracket nesting in one pass with a counter and no recursion, ignoring brackets inside
 * strings; {"a":["[["]} gives 2.
 */
#include "store/json_nesting.h"

namespace vesko::store {

int JsonNesting::depth(std::string_view json, int limit)
{
    int level = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\') {
                ++i; // the escaped character cannot end the string
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++level > deepest) {
                deepest = level;
                // The result is then limit + 1, enough for withinLimit() to say no without reading
                // the rest.
                if (deepest > limit) {
                    return deepest;
                }
            }
            break;
        case ']':
        case '}':
            // A stray closing bracket cannot push the level below zero and hide later nesting.
            level = level > 0 ? level - 1 : 0;
            break;
        default:
            break;
        }
    }
    return deepest;
}

} // namespace vesko::store
