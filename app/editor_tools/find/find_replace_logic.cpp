#include "editor_tools/find/find_replace_logic.h"

#include "editor_tools/find/find_replace_format_error.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace mirt::editor_tools {

namespace {

constexpr QStringView kRegexMetaCharacters = u".*+?^${}()|[]\\";

// Where the note's first and last line breaks are, so that the context of each match scans
// only its own window however long the lines are.
struct LineBreakBounds {
    qsizetype first = -1;
    qsizetype last = -1;

    explicit LineBreakBounds(const QString& text)
        : first(text.indexOf(u'\n')), last(text.lastIndexOf(u'\n'))
    {}
};

MatchContext contextWithin(const QString& text, int start, int end, const LineBreakBounds& breaks)
{
    constexpr int kWidth = FindReplaceSearchConfig::kContextLength;
    const int length = int(text.size());
    MatchContext context;

    const int windowStart = std::max(0, start - kWidth);
    const int lookBackFrom = std::max(0, start - 1);
    // The last line break at or before lookBackFrom, when one lies inside the window.
    int contextStart = windowStart;
    bool breakBefore = breaks.first >= 0 && breaks.first <= lookBackFrom;
    if (breakBefore) {
        for (int i = std::min(lookBackFrom, length - 1); i >= windowStart; --i) {
            if (text[i] == u'\n') {
                contextStart = i + 1;
                break;
            }
        }
    }
    contextStart = std::min(contextStart, start);
    context.isAtLineStart = !breakBefore || start <= kWidth;

    const int windowEnd = std::min(length, end + kWidth);
    int contextEnd = end;
    if (end < length) {
        contextEnd = windowEnd;
        for (int i = end; i < windowEnd; ++i) {
            if (text[i] == u'\n') {
                contextEnd = i;
                break;
            }
        }
    }
    const bool breakAfter = breaks.last >= end;
    context.isAtLineEnd = !breakAfter || end + kWidth >= length;

    context.beforeText = QStringView(text).mid(contextStart, start - contextStart).trimmed().toString();
    context.afterText = QStringView(text).mid(end, contextEnd - end).trimmed().toString();
    return context;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString FindReplaceLogic::escapeRegex(const QString& query)
{
    QString out;
    out.reserve(query.size() * 2);
    for (const QChar c : query) {
        if (kRegexMetaCharacters.contains(c))
            out += u'\\';
        out += c;
    }
    return out;
}

QString FindReplaceLogic::buildRegexPattern(const FindReplaceSearchConfig& config)
{
    if (config.useRegex)
        return config.query;
    const QString escaped = escapeRegex(config.query);
    return config.matchWordBoundary ? QStringLiteral("\\b") + escaped + QStringLiteral("\\b")
                                    : escaped;
}

platform::EcmaRegex FindReplaceLogic::createRegex(const QString& pattern, bool ignoreCase)
{
    return platform::EcmaRegex(pattern, {.multiLine = true, .caseInsensitive = ignoreCase});
}

MatchContext FindReplaceLogic::extractMatchContext(const QString& text, int start, int end)
{
    return contextWithin(text, start, end, LineBreakBounds(text));
}

QList<MatchResult> FindReplaceLogic::performTextSearch(const QString& text,
                                                       const FindReplaceSearchConfig& config)
{
    if (config.query.isEmpty() || text.isEmpty())
        return {};
    const platform::EcmaRegex regex = createRegex(buildRegexPattern(config), config.ignoreCase);
    if (!regex.isValid())
        throw FindReplaceFormatError(regex.errorString());
    const LineBreakBounds breaks(text);
    const int length = int(text.size());
    QList<MatchResult> results;
    regex.forEachMatch(text, [&](const QRegularExpressionMatch& match) {
        const int start = int(match.capturedStart(0));
        const int end = int(match.capturedEnd(0));
        if (start < 0 || end < start || end > length)
            return true;
        MatchContext context = contextWithin(text, start, end, breaks);
        results.append(MatchResult{
            .start = start,
            .end = end,
            .text = text.mid(start, end - start),
            .beforeText = std::move(context.beforeText),
            .afterText = std::move(context.afterText),
            .isAtLineStart = context.isAtLineStart,
            .isAtLineEnd = context.isAtLineEnd,
            .match = match,
            .spaceBeforeMatch = start > 0 && text[start - 1].isSpace(),
            .spaceAfterMatch = end < length && text[end].isSpace(),
        });
        return true;
    });
    return results;
}

QString FindReplaceLogic::unescapeReplaceText(const QString& replaceText)
{
    if (!replaceText.contains(u'\\'))
        return replaceText;
    QString out;
    out.reserve(replaceText.size());
    const qsizetype n = replaceText.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = replaceText[i];
        if (c != u'\\' || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar next = replaceText[i + 1];
        switch (next.unicode()) {
        case u'n':
            out += u'\n';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'\\':
            out += u'\\';
            break;
        default:
            out += c;
            out += next;
        }
        ++i;
    }
    return out;
}

QString FindReplaceLogic::resolveReplaceText(const QString& replaceText,
                                             const QRegularExpressionMatch& match)
{
    if (replaceText.isEmpty() || !replaceText.contains(u'$'))
        return replaceText;
    const int groups = match.regularExpression().captureCount();
    QString out;
    out.reserve(replaceText.size());
    const qsizetype n = replaceText.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = replaceText[i];
        if (c != u'$' || i + 1 >= n) {
            out += c;
            ++i;
            continue;
        }
        const QChar next = replaceText[i + 1];
        if (next == u'$') {
            out += u'$';
            i += 2;
            continue;
        }
        if (next == u'&') {
            out += match.captured(0);
            i += 2;
            continue;
        }
        if (!isAsciiDigit(next)) {
            out += c;
            ++i;
            continue;
        }
        qsizetype digitsEnd = i + 1;
        while (digitsEnd < n && isAsciiDigit(replaceText[digitsEnd]))
            ++digitsEnd;
        bool fits = false;
        const qlonglong number = QStringView(replaceText).mid(i + 1, digitsEnd - i - 1).toLongLong(&fits);
        if (!fits) {
            // Beyond a 64-bit number the reference stays as written.
            out += QStringView(replaceText).mid(i, digitsEnd - i);
        } else if (number == 0) {
            out += match.captured(0);
        } else if (number <= groups) {
            // A group that did not take part is empty (captured() answers a null text).
            out += match.captured(int(number));
        }
        i = digitsEnd;
    }
    return out;
}

QString FindReplaceLogic::performTextReplace(const QString& text, const QList<MatchResult>& matches,
                                             const QSet<int>& selectedIndices,
                                             const QString& replaceText, bool useRegex)
{
    if (selectedIndices.isEmpty())
        return text;
    QList<int> order(selectedIndices.cbegin(), selectedIndices.cend());
    std::sort(order.begin(), order.end(), std::greater<>());
    const QString escaped = unescapeReplaceText(replaceText);
    QString out = text;
    for (const int index : order) {
        if (index < 0 || index >= matches.size())
            continue;
        const MatchResult& m = matches[index];
        if (m.start < 0 || m.end < m.start || m.end > out.size())
            continue;
        const QString replacement =
            useRegex && !escaped.isEmpty() ? resolveReplaceText(escaped, m.match) : escaped;
        out.replace(m.start, m.end - m.start, replacement);
    }
    return out;
}

} // namespace mirt::editor_tools
