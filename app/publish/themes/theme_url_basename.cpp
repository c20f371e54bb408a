/*
 * Takes the archive name from a download address through a chain of checks that each throw their
 * own message. validationError runs the same chain and turns the exception into text, so the two
 * agree on what is accepted.
 */
#include "publish/themes/theme_url_basename.h"

#include <QRegularExpression>
#include <QUrl>

namespace mirt::publish {

QString ThemeUrlBasename::parse(const QString& address)
{
    const QString text = address.trimmed();
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        throw ThemeUrlFormatError(QStringLiteral("invalid URL: ") + address);
    }
    const QString scheme = url.scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) {
        throw ThemeUrlFormatError(QStringLiteral("URL must be http or https: ") + address);
    }
    // The query is not part of the path, so "/themes/dark.zip?v=2" gives "dark.zip". Decoding
    // comes before the split, so an encoded slash separates too: "/a%2Fb.zip" gives "b.zip".
    QStringList segments = url.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty()) {
        throw ThemeUrlFormatError(QStringLiteral("URL path has no basename: ") + address);
    }
    // The first character must be a letter or digit, which rejects ".zip" and "-a.zip".
    static const QRegularExpression archiveName(QStringLiteral("^[a-zA-Z0-9][a-zA-Z0-9._-]*\\.zip$"),
                                                QRegularExpression::CaseInsensitiveOption);
    const QString last = segments.last();
    if (!archiveName.match(last).hasMatch()) {
        throw ThemeUrlFormatError(QStringLiteral("URL must point to a .zip file: ") + last);
    }
    return last;
}

std::optional<QString> ThemeUrlBasename::validationError(const QString& address)
{
    try {
        (void)parse(address);
        return std::nullopt;
    } catch (const ThemeUrlFormatError& error) {
        return QString::fromStdString(error.what());
    }
}

} // namespace mirt::publish
