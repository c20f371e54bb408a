/*
 * Converts platform kinds to wire values and display names, and wire text back to a kind. Parsing
 * compares against the wire values themselves, so the two directions share one set of strings.
 */
#include "publish/deploy/deploy_platform_kind.h"

namespace mirt::publish {

QString deployPlatformWireValue(DeployPlatformKind kind)
{
    switch (kind) {
    case DeployPlatformKind::vercel:
        return QStringLiteral("vercel");
    case DeployPlatformKind::netlify:
        return QStringLiteral("netlify");
    case DeployPlatformKind::edgeoneCn:
        return QStringLiteral("edgeone_cn");
    case DeployPlatformKind::edgeoneGlobal:
        return QStringLiteral("edgeone_global");
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new kind is left out.
    return {};
}

std::optional<DeployPlatformKind> tryParseDeployPlatform(const QString& text)
{
    const QString key = text.trimmed().toLower();
    // This alias is checked first because it equals no current wire value: " EdgeOne " becomes
    // "edgeone" and gives edgeoneCn.
    if (key == QLatin1String("edgeone")) {
        return DeployPlatformKind::edgeoneCn;
    }
    // A kind missing from kDeployPlatformKinds would have a wire value but never parse.
    for (const DeployPlatformKind kind : kDeployPlatformKinds) {
        if (key == deployPlatformWireValue(kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

QString deployPlatformDisplayName(DeployPlatformKind kind,
                                  std::optional<platform::LocalizationKind> language)
{
    const bool chinese = platform::isChinese(language);
    switch (kind) {
    case DeployPlatformKind::vercel:
        return QStringLiteral("Vercel");
    case DeployPlatformKind::netlify:
        return QStringLiteral("Netlify");
    case DeployPlatformKind::edgeoneCn:
        return chinese ? QStringLiteral("EdgeOne（中国版）") : QStringLiteral("EdgeOne (China)");
    case DeployPlatformKind::edgeoneGlobal:
        return chinese ? QStringLiteral("EdgeOne（海外版）") : QStringLiteral("EdgeOne (Global)");
    }
    return {};
}

QString deployPlatformWireDisplayName(std::optional<platform::LocalizationKind> language,
                                      const std::optional<QString>& wire)
{
    if (!wire) {
        return {};
    }
    // Parsing ignores case and outer spaces, so " Vercel" shows as "Vercel", while unknown text
    // keeps its spaces and case.
    const auto kind = tryParseDeployPlatform(*wire);
    return kind ? deployPlatformDisplayName(*kind, language) : *wire;
}

} // namespace mirt::publish
