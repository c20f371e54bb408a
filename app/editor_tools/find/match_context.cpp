#include "editor_tools/find/match_context.h"

#include "editor_tools/find/find_replace_search_config.h"

#include <algorithm>

namespace mirt::editor_tools {

MatchContextView matchContextView(QStringView text, int start, int end)
{
    constexpr int kWidth = FindReplaceSearchConfig::kContextLength;
    const int length = int(text.size());
    MatchContextView context;

    const int windowStart = std::max(0, start - kWidth);
    const int lookBackFrom = std::min(std::max(0, start - 1), length - 1);
    // The last line break at or before lookBackFrom, wherever it lies: its presence decides
    // the "…", and when it lies inside the window the context starts after it.
    const qsizetype breakBefore =
        lookBackFrom < 0 ? -1 : text.first(lookBackFrom + 1).lastIndexOf(u'\n');
    const int contextStart =
        std::min(breakBefore >= windowStart ? int(breakBefore) + 1 : windowStart, start);
    context.isAtLineStart = breakBefore < 0 || start <= kWidth;

    // The first line break at or after the match's end.
    const qsizetype breakAfter = end < length ? text.indexOf(u'\n', end) : -1;
    const int windowEnd = std::min(length, end + kWidth);
    int contextEnd = end;
    if (end < length)
        contextEnd = breakAfter >= 0 && breakAfter < windowEnd ? int(breakAfter) : windowEnd;
    context.isAtLineEnd = breakAfter < 0 || end + kWidth >= length;

    context.beforeText = text.mid(contextStart, start - contextStart).trimmed();
    context.afterText = text.mid(end, contextEnd - end).trimmed();
    return context;
}

} // namespace mirt::editor_tools
