/*
 * Finds where a word-wise caret move lands in one line, in UTF-16 offsets. Both directions first
 * pass over spaces, then over one run of a single kind, and clamp a column outside the text.
 */
#include "editor_engine/model/code_word_boundary.h"

#include <algorithm>

namespace mirt::engine {

bool CodeWordBoundary::isWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

int CodeWordBoundary::forward(QStringView text, int column)
{
    const int length = int(text.size());
    int i = std::clamp(column, 0, length);
    while (i < length && text[i] == u' ')
        ++i;
    if (i >= length)
        return length;
    const bool word = isWordCharacter(text[i]);
    // In "ab, cd" column 0 gives 2, and column 2 gives 4 because the comma and the space form one
    // run.
    while (i < length && isWordCharacter(text[i]) == word)
        ++i;
    return i;
}

int CodeWordBoundary::backward(QStringView text, int column)
{
    const int length = int(text.size());
    column = std::min(column, length);
    if (column <= 0)
        return 0;
    int i = column - 1;
    while (i > 0 && text[i] == u' ')
        --i;
    const bool word = isWordCharacter(text[i]);
    // Looks one unit ahead so that i stays on the run's first character: from column 4 of "ab, cd"
    // it stops at 2.
    while (i > 0 && isWordCharacter(text[i - 1]) == word)
        --i;
    return i;
}

} // namespace mirt::engine
