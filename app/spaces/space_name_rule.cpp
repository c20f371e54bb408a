/*
 * Decides whether a text may be a space name and keeps the text of an input field within its
 * limit. Two measures are at work: the validity check counts UTF-16 code units of the trimmed
 * text, while the field limit counts grapheme clusters of the raw text. A text can therefore fit
 * the field and still be too long as a name.
 */
#include "spaces/space_name_rule.h"

#include <QTextBoundaryFinder>

namespace mirt::spaces::SpaceNameRule {

namespace {

bool isNameLetter(char16_t unit)
{
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') ||
           (unit >= u'0' && unit <= u'9') || unit == u'_' || (unit >= 0x4E00 && unit <= 0x9FA5);
}

} // namespace

bool isWhiteSpace(char16_t unit)
{
    switch (unit) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
    case 0xFEFF:
        return true;
    default:
        // The space separators U+2000 to U+200A lie side by side, so one range covers them; the
        // zero width space U+200B is just outside and does not count.
        return unit >= 0x2000 && unit <= 0x200A;
    }
}

QString trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isWhiteSpace(text.at(begin).unicode())) {
        ++begin;
    }
    while (end > begin && isWhiteSpace(text.at(end - 1).unicode())) {
        --end;
    }
    return text.mid(begin, end - begin);
}

std::optional<Problem> check(const QString& text)
{
    const QString name = trimmed(text);
    if (name.isEmpty()) {
        return Problem::empty;
    }
    // Length is tested before the characters. Thirty emoji of two units each fit the field as 30
    // clusters but are 60 units here, so they are reported as too long and not as invalid.
    if (name.size() > kMaxLength) {
        return Problem::tooLong;
    }
    // Unit by unit, as the rule was written for UTF-16: a surrogate never passes.
    if (!isNameLetter(name.at(0).unicode())) {
        return Problem::invalidCharacters;
    }
    // Starts at 1 because the first unit has passed the stricter test above. "a-1" is valid, "-a1"
    // is not.
    for (qsizetype i = 1; i < name.size(); ++i) {
        const char16_t unit = name.at(i).unicode();
        if (!isNameLetter(unit) && !isWhiteSpace(unit) && unit != u'.' && unit != u'-') {
            return Problem::invalidCharacters;
        }
    }
    return std::nullopt;
}

QString message(Problem problem, std::optional<platform::LocalizationKind> kind)
{
    switch (problem) {
    case Problem::empty:
        return platform::localized(kind, QStringLiteral("Space name cannot be empty"),
                                   QStringLiteral("空间名称不能为空"));
    case Problem::tooLong:
        return platform::localized(kind, QStringLiteral("Space name cannot exceed 50 characters"),
                                   QStringLiteral("空间名称不能超过50个字符"));
    case Problem::invalidCharacters:
        break;
    }
    return QStringLiteral("目录名称只能包含中英文、数字、空格、点号、下划线和连字符，且首字符必须是"
                          "字母或数字");
}

std::optional<QString> validateName(const QString& text)
{
    const std::optional<Problem> problem = check(text);
    if (!problem) {
        return std::nullopt;
    }
    return message(*problem, platform::ActiveLocalization::instance().kind());
}

int characterCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // The finder starts at 0 and returns -1 past the end, so an empty text gives 0. A letter with
    // a combining accent counts once.
    while (finder.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

QString leftCharacters(const QString& text, int limit)
{
    if (limit <= 0) {
        return QString();
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype position = 0;
    while (count < limit && (position = finder.toNextBoundary()) > 0) {
        ++count;
    }
    // Below the limit the loop has run off the end and position may be -1, so the whole text is
    // returned. With limit 2, "abc" stops at position 2 and gives "ab".
    return count < limit ? text : text.left(position);
}

QString limitEdit(const QString& before, const QString& after, int limit)
{
    if (characterCount(after) <= limit) {
        return after;
    }
    // With limit 3, typing X into "abc" to get "abXc" returns "abc", so the last letter is not
    // pushed out. Pasting "cde" after "ab" returns "abc".
    if (characterCount(before) >= limit) {
        return before;
    }
    return leftCharacters(after, limit);
}

} // namespace mirt::spaces::SpaceNameRule
