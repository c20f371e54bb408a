/*
 * Sorts a theme line into a kind by its form alone, with no disk or network access. classify tests
 * the prefix and suffix first and hands what remains to tryParseThemeRef, whose success makes the
 * line a registry reference. tryParseThemeRef can also be called directly, so it trims and refuses
 * ".zip" names itself.
 */
#include "publish/themes/theme_expression_parser.h"

#include <QRegularExpression>

namespace mirt::publish {

namespace {

// Accepts 1 to 39 letters, digits and hyphens. A hyphen must follow the first character and have a
// letter or digit right after it, so "my-theme" passes while "-a", "a-" and "a--b" fail.
const QRegularExpression& themeRefPartPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^[a-zA-Z0-9](?:[a-zA-Z0-9]|-(?=[a-zA-Z0-9])){0,38}$"));
    return pattern;
}

const QRegularExpression& themeRefVersionPattern()
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^v?(0|[1-9]\d*)\.(0|[1-9]\d*)\.(0|[1-9]\d*)(?:-[0-9A-Za-z.-]+)?(?:\+[0-9A-Za-z.-]+)?$)"));
    return pattern;
}

bool isThemeRefPart(const QString& part)
{
    return !part.isEmpty() && themeRefPartPattern().match(part).hasMatch();
}

} // namespace

ThemeExpressionClassification ThemeExpressionParser::classify(const QString& expression)
{
    const QString text = expression.trimmed();
    const QString lower = text.toLower();
    ThemeExpressionKind kind = ThemeExpressionKind::invalid;
    if (text.isEmpty()) {
        kind = ThemeExpressionKind::invalid;
    } else if (lower.startsWith(QStringLiteral("http://")) ||
               lower.startsWith(QStringLiteral("https://"))) {
        kind = ThemeExpressionKind::downloadUrl;
    } else if (lower.endsWith(QStringLiteral(".zip"))) {
        kind = ThemeExpressionKind::localZip;
    } else if (tryParseThemeRef(text)) {
        kind = ThemeExpressionKind::remoteRef;
    }
    return {kind, text};
}

std::optional<ParsedThemeRef> ThemeExpressionParser::tryParseThemeRef(const QString& expression)
{
    const QString text = expression.trimmed();
    if (text.isEmpty() || text.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    const QString base = at < 0 ? text : text.left(at);
    const std::optional<QString> version =
        at < 0 ? std::nullopt : std::optional<QString>(text.mid(at + 1));

    const QStringList parts = base.split(QLatin1Char('/'));
    if (parts.size() >= 3) {
        return std::nullopt;
    }
    const QString owner = parts.size() == 1 ? QString::fromLatin1(kDefaultOwner) : parts[0];
    const QString name = parts.size() == 1 ? parts[0] : parts[1];
    if (!isThemeRefPart(owner) || !isThemeRefPart(name)) {
        return std::nullopt;
    }
    std::optional<QString> bareVersion;
    if (version) {
        QString rest = version->trimmed();
        if (rest.startsWith(QLatin1Char('v'))) {
            rest.remove(0, 1);
        }
        // A trailing "@" with nothing after it is refused here, not read as a reference without a
        // version. Numbers with leading zeros, as in "1.02.3", fail the pattern.
        if (rest.isEmpty() || !themeRefVersionPattern().match(rest).hasMatch()) {
            return std::nullopt;
        }
        bareVersion = rest;
    }
    return ParsedThemeRef{name, owner, bareVersion};
}

bool ParsedThemeRef::isBuiltIn() const
{
    return owner == QLatin1String(ThemeExpressionParser::kDefaultOwner) &&
           name == QLatin1String("paper");
}

} // namespace mirt::publish
