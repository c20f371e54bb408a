/*
 * Cuts a summary into runs by walking the pattern's matches from left to right and copying out the
 * plain text between them.
 */
#include "notes/note_list_search_marks.h"

#include <QRegularExpression>

namespace mirt::notes {

std::vector<SearchMarkSpan> splitSearchMarks(const QString& summary)
{
    if (!summary.contains(u"<b>") && !summary.contains(u"</b>")) {
        return {{summary, false}};
    }
    // "." stops at line breaks, so a pair split by one is no pair.
    static const QRegularExpression kMark(QStringLiteral("<b>(.*?)</b>"));
    std::vector<SearchMarkSpan> spans;
    qsizetype plainFrom = 0;
    auto it = kMark.globalMatch(summary);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedStart() > plainFrom) {
            spans.push_back({summary.mid(plainFrom, match.capturedStart() - plainFrom), false});
        }
        spans.push_back({match.captured(1), true});
        plainFrom = match.capturedEnd();
    }
    // For "a<b>x</b>" the walk gives a plain "a" and a marked "x", and plainFrom ends at 9, the
    // full size, so no empty plain run follows.
    if (plainFrom < summary.size() || spans.empty()) {
        spans.push_back({summary.mid(plainFrom), false});
    }
    return spans;
}

} // namespace mirt::notes
