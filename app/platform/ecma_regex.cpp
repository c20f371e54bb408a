#include "platform/ecma_regex.h"

namespace mirt::platform {

namespace {

// ECMAScript's white space and line terminators, as the inside of a character class.
constexpr QStringView kEcmaSpaceSet =
    u"\\t\\n\\x{0B}\\f\\r \\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}"
    u"\\x{205F}\\x{3000}\\x{FEFF}";
constexpr QStringView kEcmaLineTerminatorSet = u"\\n\\r\\x{2028}\\x{2029}";

bool isEcmaHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

QString translateEcmaPattern(QStringView pattern, const EcmaRegex::Flags& flags)
{
    const QString space = kEcmaSpaceSet.toString();
    const QString terminators = kEcmaLineTerminatorSet.toString();
    QString out;
    out.reserve(pattern.size() * 2);
    bool inClass = false;
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < n) {
            const QChar e = pattern[++i];
            if (e == u's') {
                out += inClass ? space : QString(u'[' + space + u']');
            } else if (e == u'S' && !inClass) {
                out += QStringLiteral("[^") + space + u']';
            } else if (e == u'u' && i + 4 < n && isEcmaHexDigit(pattern[i + 1]) &&
                       isEcmaHexDigit(pattern[i + 2]) && isEcmaHexDigit(pattern[i + 3]) &&
                       isEcmaHexDigit(pattern[i + 4])) {
                out += QStringLiteral("\\x{") + pattern.mid(i + 1, 4).toString() + u'}';
                i += 4;
            } else if (e == u'u' && i + 1 < n && pattern[i + 1] == u'{') {
                const qsizetype close = pattern.indexOf(u'}', i + 2);
                if (close < 0) {
                    out += QStringLiteral("\\u");
                    continue;
                }
                out += QStringLiteral("\\x{") + pattern.mid(i + 2, close - i - 2).toString() + u'}';
                i = close;
            } else if (e == u'0' && (i + 1 >= n || !pattern[i + 1].isDigit())) {
                out += QStringLiteral("\\x{0}");
            } else if (e == u'/') {
                out += u'/';
            } else {
                out += u'\\';
                out += e;
            }
            continue;
        }
        if (inClass) {
            if (c == u']') {
                inClass = false;
            }
            out += c;
            continue;
        }
        switch (c.unicode()) {
        case u'[':
            if (pattern.mid(i).startsWith(u"[]")) {
                out += QStringLiteral("(?!)"); // matches nothing
                ++i;
            } else if (pattern.mid(i).startsWith(u"[^]")) {
                out += QStringLiteral("(?s:.)"); // matches anything
                i += 2;
            } else {
                inClass = true;
                out += c;
                if (i + 1 < n && pattern[i + 1] == u'^') {
                    out += u'^';
                    ++i;
                }
            }
            break;
        case u'.':
            out += flags.dotAll ? QStringLiteral("(?s:.)") : QStringLiteral("[^") + terminators + u']';
            break;
        case u'^':
            out += flags.multiLine ? QStringLiteral("(?:\\A|(?<=[") + terminators + QStringLiteral("]))")
                                   : QStringLiteral("\\A");
            break;
        case u'$':
            out += flags.multiLine ? QStringLiteral("(?=[") + terminators + QStringLiteral("]|\\z)")
                                   : QStringLiteral("\\z");
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

EcmaRegex::EcmaRegex(QStringView pattern, Flags flags)
{
    QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption;
    if (flags.caseInsensitive) {
        options |= QRegularExpression::CaseInsensitiveOption;
    }
    m_regex = QRegularExpression(translateEcmaPattern(pattern, flags), options);
}

QRegularExpressionMatch EcmaRegex::match(const QString& subject, qsizetype offset) const
{
    return m_regex.match(withoutLoneSurrogates(subject), offset);
}

QRegularExpressionMatchIterator EcmaRegex::globalMatch(const QString& subject,
                                                       qsizetype offset) const
{
    return m_regex.globalMatch(withoutLoneSurrogates(subject), offset);
}

QString EcmaRegex::withoutLoneSurrogates(const QString& text)
{
    QString result;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        bool lone = false;
        if (c.isHighSurrogate()) {
            if (i + 1 < n && text[i + 1].isLowSurrogate()) {
                ++i;
                continue;
            }
            lone = true;
        } else if (c.isLowSurrogate()) {
            lone = true;
        }
        if (lone) {
            if (result.isNull()) {
                result = text;
            }
            result[i] = QChar(QChar::ReplacementCharacter);
        }
    }
    return result.isNull() ? text : result;
}

} // namespace mirt::platform
