/*
 * Compares, shortens and checks tag paths as plain text. Comparisons put both sides through
 * normalizeFullPath() first, so a path with a closing "/" equals the same path without it. The
 * check of typed tags stands apart and takes the text as it is.
 */
#include "spaces/tag_utils.h"

#include <QRegularExpression>
#include <QStringList>

namespace mirt::spaces::TagUtils {

QString normalizeFullPath(const std::optional<QString>& path)
{
    if (!path || path->isEmpty()) {
        return QString();
    }
    return path->endsWith(QLatin1Char('/')) ? *path : *path + QLatin1Char('/');
}

std::optional<QString> formatTagPath(const std::optional<QString>& path)
{
    if (!path) {
        return std::nullopt;
    }
    QString shown = *path;
    if (shown.endsWith(QLatin1Char('/'))) {
        shown.chop(1);
    }
    return shown.isEmpty() ? std::nullopt : std::optional<QString>(shown);
}

bool isSameTag(const std::optional<QString>& a, const std::optional<QString>& b)
{
    return normalizeFullPath(a) == normalizeFullPath(b);
}

bool isAncestor(const std::optional<QString>& ancestor, const std::optional<QString>& tag)
{
    const QString prefix = normalizeFullPath(ancestor);
    const QString full = normalizeFullPath(tag);
    // The closing "/" keeps matches on segment borders: "a/" (size 2) starts "a/b/" (4) but not
    // "ab/". The size test rules out the tag itself, the empty test a missing ancestor, since
    // every string starts with "".
    return !prefix.isEmpty() && full.size() > prefix.size() && full.startsWith(prefix);
}

bool isValidUserTag(const QString& tag)
{
    static const QRegularExpression allowed(QStringLiteral(R"(^[\p{L}\p{N}_\-/]+$)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    if (tag.trimmed().isEmpty()) {
        return false;
    }
    // Each of these would leave an empty segment in the split below.
    if (tag.startsWith(QLatin1Char('/')) || tag.endsWith(QLatin1Char('/')) ||
        tag.contains(QLatin1String("//"))) {
        return false;
    }
    const QStringList segments = tag.split(QLatin1Char('/'));
    if (segments.size() > kMaxUserTagSegments) {
        return false;
    }
    for (const QString& segment : segments) {
        const QString trimmed = segment.trimmed();
        if (trimmed.isEmpty() || trimmed.size() > kMaxUserTagSegmentLength) {
            return false;
        }
    }
    return allowed.match(tag).hasMatch();
}

} // namespace mirt::spaces::TagUtils
