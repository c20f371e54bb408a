#pragma once

#include "update/latest_release.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace mirt::update {

// The ways a release can be taken: a store page (https, or a numeric store id on the store
// host) or a signed package to download.
class UpdateLaunchTargets final {
public:
    // storeHost: the store's web host for numeric ids; defaultStoreUrl: the build's own store
    // address, tried when the release names none.
    UpdateLaunchTargets(QString storeHost, QString defaultStoreUrl);

    [[nodiscard]] std::optional<QUrl> resolveStoreHttpsUri(const LatestRelease& release) const;
    [[nodiscard]] bool hasStoreLaunchUri(const LatestRelease& release) const;
    [[nodiscard]] static bool hasSideloadArtifact(const LatestRelease& release);
    [[nodiscard]] bool hasAnyUserAction(const LatestRelease& release) const;

    // True for a copy installed from a store: the distribution setting ("store" or "mas";
    // "direct") decides, else the installer the platform reports.
    [[nodiscard]] static bool inferStoreDistribution(const QString& distribution,
                                                     const QString& installerStore);

private:
    [[nodiscard]] std::optional<QUrl> tryStoreText(const std::optional<QString>& text) const;

    QString m_storeHost;
    QString m_defaultStoreUrl;
};

} // namespace mirt::update
