/*
 * Works out where a release can be obtained. Store texts from the release and from the build both
 * pass through tryStoreText, which yields a URL or none, and the first usable one wins. The
 * package check is independent of the store, and either is enough for a user action.
 */
#include "update/update_launch_targets.h"

#include <algorithm>

namespace mirt::update {

UpdateLaunchTargets::UpdateLaunchTargets(QString storeHost, QString defaultStoreUrl)
    : m_storeHost(std::move(storeHost)), m_defaultStoreUrl(std::move(defaultStoreUrl))
{
}

std::optional<QUrl> UpdateLaunchTargets::tryStoreText(const std::optional<QString>& text) const
{
    const QString value = text.value_or(QString()).trimmed();
    // Must come before the digit test: all_of is true for an empty range, so an empty text would
    // pass as a store id.
    if (value.isEmpty()) {
        return std::nullopt;
    }
    const bool digitsOnly = std::all_of(value.begin(), value.end(), [](QChar c) {
        return c.unicode() >= '0' && c.unicode() <= '9';
    });
    // A bare id such as "123456" becomes the path "/app/id123456" on the store host; without a
    // host it cannot be resolved.
    if (digitsOnly) {
        if (m_storeHost.trimmed().isEmpty()) {
            return std::nullopt;
        }
        QUrl page;
        page.setScheme(QStringLiteral("https"));
        page.setHost(m_storeHost.trimmed());
        page.setPath(QStringLiteral("/app/id") + value);
        return page.isValid() ? std::optional<QUrl>(page) : std::nullopt;
    }
    const QUrl address(value, QUrl::StrictMode);
    // A text without a scheme can still parse as a valid relative URL, hence the second test.
    if (!address.isValid() || address.scheme().isEmpty()) {
        return std::nullopt;
    }
    const QString scheme = address.scheme().toLower();
    // Other schemes, plain http included, are refused. An itms-apps address passes, so callers may
    // receive one that is not https.
    if (scheme != QLatin1String("https") && scheme != QLatin1String("itms-apps")) {
        return std::nullopt;
    }
    return address;
}

std::optional<QUrl> UpdateLaunchTargets::resolveStoreHttpsUri(const LatestRelease& release) const
{
    // A release text that is present but unusable also falls back to the default.
    if (auto own = tryStoreText(release.manifest.appStoreUrl)) {
        return own;
    }
    return tryStoreText(m_defaultStoreUrl);
}

bool UpdateLaunchTargets::hasStoreLaunchUri(const LatestRelease& release) const
{
    return resolveStoreHttpsUri(release).has_value();
}

bool UpdateLaunchTargets::hasSideloadArtifact(const LatestRelease& release)
{
    return release.artifact && !release.artifact->downloadUrl.trimmed().isEmpty() &&
           release.artifact->isSideloadCryptoComplete();
}

bool UpdateLaunchTargets::hasAnyUserAction(const LatestRelease& release) const
{
    return hasSideloadArtifact(release) || hasStoreLaunchUri(release);
}

bool UpdateLaunchTargets::inferStoreDistribution(const QString& distribution,
                                                 const QString& installerStore)
{
    const QString setting = distribution.trimmed().toLower();
    if (setting == QLatin1String("mas") || setting == QLatin1String("store")) {
        return true;
    }
    if (setting == QLatin1String("direct")) {
        return false;
    }
    // Otherwise the installer the platform reports: a store's name marks a store copy.
    const QString store = installerStore.trimmed().toLower();
    // An empty or unknown installer gives false.
    return store.contains(QLatin1String("store"));
}

} // namespace mirt::update
