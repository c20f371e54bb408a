/*
 * Searches a text and rewrites it. The search compiles the form's query and records matches as
 * offsets into one shared note; the replacement unescapes its text once, resolves "$" references
 * per match and splices the results in from the back. Offsets fit only the text that was searched,
 * so performTextReplace() must be given that same text.
 */
#include "editor_tools/find/find_replace_logic.h"

#include "editor_tools/find/find_replace_format_error.h"

#include <algorithm>
#include <functional>
#include <limits>

namespace mirt::editor_tools {

namespace {

constexpr QStringView kRegexMetaCharacters = u".*+?^${}()|[]\\";

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QString FindReplaceLogic::escapeRegex(const QString& query)
{
    QString out;
    // Room for the worst case, in which every character needs a backslash.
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
    // A regex query passes through unchanged, so matchWordBoundary acts on literal queries only:
    // "a.b" with it on becomes "\ba\.b\b".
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
    return matchContextView(text, start, end).toContext();
}

QList<MatchResult> FindReplaceLogic::performTextSearch(const QString& text,
                                                       const FindReplaceSearchConfig& config)
{
    if (config.query.isEmpty() || text.isEmpty())
        return {};
    const platform::EcmaRegex regex = createRegex(buildRegexPattern(config), config.ignoreCase);
    if (!regex.isValid())
        throw FindReplaceFormatError(regex.errorString());
    // Each result is a range and a handle on the one shared copy of the note (and of the
    // groups, kept only when a replacement could refer to them): no text is copied per match.
    auto note = QExplicitlySharedDataPointer<SearchedNote>(new SearchedNote);
    note->text = text;
    const bool keepGroups = regex.captureCount() > 0;
    const int length = int(text.size());
    // A read-only handle on the same object. Explicit sharing does not detach, so groups added
    // through `note` during the loop are seen by results appended earlier.
    const QExplicitlySharedDataPointer<const SearchedNote> shared(note.data());
    QList<MatchResult> results;
    regex.forEachMatch(text, [&](const QRegularExpressionMatch& match) {
        const int start = int(match.capturedStart(0));
        const int end = int(match.capturedEnd(0));
        // Drops ranges that do not fit the text but keeps empty matches, where start equals end.
        if (start < 0 || end < start || end > length)
            return true;
        results.append(MatchResult{.start = start, .end = end, .note = shared});
        // Pushed only next to an appended result, so when groups are kept, entry i belongs to
        // result i.
        if (keepGroups)
            note->groups.push_back(match);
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
        // A backslash at the very end has nothing to escape and stays as typed.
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
        // Steps over the second character of the pair so it is not read again: two backslashes
        // followed by "n" give one backslash and a plain "n", not a line break.
        ++i;
    }
    return out;
}

QString FindReplaceLogic::resolveReplaceText(const QString& replaceText, const MatchResult& match)
{
    if (replaceText.isEmpty() || !replaceText.contains(u'$'))
        return replaceText;
    const int groups = match.captureCount();
    QString out;
    out.reserve(replaceText.size());
    const qsizetype n = replaceText.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = replaceText[i];
        // A "$" at the very end is literal.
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
        // Emits only the "$"; the character after it is handled by the next round.
        if (!isAsciiDigit(next)) {
            out += c;
            ++i;
            continue;
        }
        // Takes the whole run of digits as one number. With 3 groups, "$12" means group 12 and
        // yields nothing; it is not read as group 1 followed by "2".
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
    // A set has no order, so the indices are sorted downwards. With "aa bb", matches 0-2 and 3-5
    // and the replacement "xyz", the first splice gives "aa xyz", where 0-2 still marks "aa", and
    // the second gives "xyz xyz".
    QList<int> order(selectedIndices.cbegin(), selectedIndices.cend());
    std::sort(order.begin(), order.end(), std::greater<>());
    const QString escaped = unescapeReplaceText(replaceText);
    QString out = text;
    for (const int index : order) {
        // Indices outside the match list and ranges outside the text are passed over, and the
        // other replacements still happen.
        if (index < 0 || index >= matches.size())
            continue;
        const MatchResult& m = matches[index];
        if (m.start < 0 || m.end < m.start || m.end > out.size())
            continue;
        // Escapes apply in both modes, "$" references only in regex mode, so a literal replacement
        // "$1" is inserted as typed. Captured text comes in after unescaping, so a backslash
        // inside it stays as it was in the note.
        const QString replacement =
            useRegex && !escaped.isEmpty() ? resolveReplaceText(escaped, m) : escaped;
        out.replace(m.start, m.end - m.start, replacement);
    }
    return out;
}

} // namespace mirt::editor_tools
