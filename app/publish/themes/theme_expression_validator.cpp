/*
 * Turns a theme line into an error code, or into nothing when it may be saved. validateForSave
 * lets ThemeExpressionParser pick the kind and then applies the check for that kind to the trimmed
 * text. Only the local archive check depends on the documents root.
 */
#include "publish/themes/theme_expression_validator.h"

#include "publish/themes/theme_expression_parser.h"
#include "publish/themes/theme_paths.h"
#include "publish/themes/theme_url_basename.h"

namespace mirt::publish {

ThemeExpressionValidator::ThemeExpressionValidator(QString documentsRoot)
    : m_documentsRoot(std::move(documentsRoot))
{
}

std::optional<QString> ThemeExpressionValidator::validateForSave(const QString& expression) const
{
    const auto classified = ThemeExpressionParser::classify(expression);
    if (classified.expression.isEmpty()) {
        return QStringLiteral("empty");
    }
    switch (classified.kind) {
    case ThemeExpressionKind::invalid:
        return QStringLiteral("invalid");
    case ThemeExpressionKind::downloadUrl:
        return validateDownloadUrlSync(classified.expression);
    case ThemeExpressionKind::localZip:
        // Separators are tested before the lookup, so "themes/ink.zip" is reported as a bad name
        // and not as a missing file.
        if (classified.expression.contains(QLatin1Char('/')) ||
            classified.expression.contains(QLatin1Char('\\'))) {
            return QStringLiteral("local_zip_invalid_name");
        }
        if (!ThemePaths::resolveLocalZipFile(m_documentsRoot, classified.expression)) {
            return QStringLiteral("local_zip_not_found");
        }
        return std::nullopt;
    case ThemeExpressionKind::remoteRef:
        return std::nullopt;
    }
    return std::nullopt;
}

// Folds every reason the basename check can give into one code. The address is passed on
// untrimmed; validateForSave has already trimmed it.
std::optional<QString> ThemeExpressionValidator::validateDownloadUrlSync(const QString& address)
{
    if (ThemeUrlBasename::validationError(address)) {
        return QStringLiteral("url_zip_invalid");
    }
    return std::nullopt;
}

} // namespace mirt::publish
