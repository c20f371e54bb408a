/*
 * Converts between location strings and decoded path segments with query parameters, and matches
 * locations against patterns. parse() splits first and decodes afterwards, while path(),
 * toString() and expand() encode again. RoutePattern compares its segments with the decoded ones,
 * so parameters come out of match() decoded and go into expand() unencoded.
 */
#include "shell/route_location.h"

#include <QUrl>

namespace mirt::shell {

namespace {

QString decode(const QString& text)
{
    // Plus signs become spaces before percent-decoding, so an encoded plus survives: "a+b%2Bc"
    // gives "a b+c".
    return QUrl::fromPercentEncoding(QString(text).replace(QLatin1Char('+'), QLatin1Char(' ')).toUtf8());
}

QString decodeSegment(const QString& text)
{
    // In a path a plus is an ordinary character and stays.
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QString encode(const QString& text)
{
    // Slashes are encoded too, so "a/b" becomes "a%2Fb" and remains one segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

std::optional<RouteLocation> RouteLocation::parse(const QString& location)
{
    if (!location.startsWith(QLatin1Char('/')))
        return std::nullopt;
    QString rest = location;
    // The fragment is cut first, so a question mark behind the hash does not start a query.
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        rest.truncate(hash);
    RouteLocation result;
    const qsizetype question = rest.indexOf(QLatin1Char('?'));
    const QString path = question >= 0 ? rest.left(question) : rest;
    const QString query = question >= 0 ? rest.mid(question + 1) : QString();
    // Splitting before decoding keeps "/a%2Fb/c" at two segments, "a/b" and "c". Skipped empty
    // parts make "//a/" equal to "/a".
    for (const QString& segment : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        result.segments << decodeSegment(segment);
    for (const QString& pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // Only the first equals sign separates: "q=a=b" gives "a=b" for q, and a bare "flag" gets
        // an empty value.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString key = decode(eq >= 0 ? pair.left(eq) : pair);
        const QString value = eq >= 0 ? decode(pair.mid(eq + 1)) : QString();
        if (!key.isEmpty())
            result.queryParameters.insert(key, value);
    }
    return result;
}

QString RouteLocation::path() const
{
    QString result;
    for (const QString& segment : segments)
        result += QLatin1Char('/') + encode(segment);
    return result.isEmpty() ? QStringLiteral("/") : result;
}

QString RouteLocation::toString() const
{
    QString result = path();
    QStringList pairs;
    for (auto it = queryParameters.cbegin(); it != queryParameters.cend(); ++it)
        pairs << encode(it.key()) + QLatin1Char('=') + encode(it.value());
    if (!pairs.isEmpty())
        result += QLatin1Char('?') + pairs.join(QLatin1Char('&'));
    return result;
}

RoutePattern::RoutePattern(const QString& pattern)
    : m_pattern(pattern), m_segments(pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts))
{
}

std::optional<QMap<QString, QString>> RoutePattern::match(const RouteLocation& location) const
{
    // Lengths must agree, which also keeps the index below in range for both lists.
    if (location.segments.size() != m_segments.size())
        return std::nullopt;
    QMap<QString, QString> parameters;
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        const QString& expected = m_segments[i];
        const QString& actual = location.segments[i];
        if (expected.startsWith(QLatin1Char(':'))) {
            if (actual.isEmpty())
                return std::nullopt;
            // The name is stored without its colon: "/note/:id" against "/note/7" yields id = 7.
            parameters.insert(expected.mid(1), actual);
        } else if (expected != actual) {
            return std::nullopt;
        }
    }
    return parameters;
}

QString RoutePattern::expand(const QMap<QString, QString>& parameters) const
{
    QString result;
    for (const QString& segment : m_segments) {
        result += QLatin1Char('/');
        // Literal segments are appended as written. A parameter missing from the map expands to
        // nothing, so "/note/:id" becomes "/note/"; callers must supply each name.
        result += segment.startsWith(QLatin1Char(':')) ? encode(parameters.value(segment.mid(1)))
                                                       : segment;
    }
    return result.isEmpty() ? QStringLiteral("/") : result;
}

} // namespace mirt::shell
