/*
 * Recovers the capture groups of one match on demand: a match holds only its range, so a binary
 * search by start offset finds its entry among the groups that the whole search shares.
 */
#include "editor_tools/find/match_result.h"

#include <algorithm>

namespace mirt::editor_tools {

const QRegularExpressionMatch* MatchResult::groupsOfThisMatch() const
{
    if (!note || note->groups.empty())
        return nullptr;
    // The walk never starts two matches at one offset, so the start finds the match.
    const auto& all = note->groups;
    const auto it = std::lower_bound(
        all.cbegin(), all.cend(), start,
        [](const QRegularExpressionMatch& m, int offset) { return m.capturedStart(0) < offset; });
    if (it == all.cend() || it->capturedStart(0) != start || it->capturedEnd(0) != end)
        return nullptr;
    return &*it;
}

int MatchResult::captureCount() const
{
    const QRegularExpressionMatch* groups = groupsOfThisMatch();
    return groups ? groups->regularExpression().captureCount() : 0;
}

QString MatchResult::captured(int group) const
{
    if (group == 0)
        return text();
    const QRegularExpressionMatch* groups = groupsOfThisMatch();
    // A group past the last captured one took no part, so it is null like an unknown one.
    if (!groups || group < 0 || group > groups->lastCapturedIndex())
        return {};
    // For (a)|(b) on "b", group 1 lies below the last captured index 2 yet starts at -1.
    const qsizetype at = groups->capturedStart(group);
    if (at < 0)
        return {};
    return source().mid(at, groups->capturedLength(group)).toString();
}

} // namespace mirt::editor_tools
