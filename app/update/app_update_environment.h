#pragma once

#include "update/ota_artifact_resolver.h"

#include <QString>
#include <functional>

namespace mirt::update {

// What the update controller needs to know about this copy and this build; the shell fills it
// in at start-up (tests set their own). With no update base address nothing is fetched.
struct AppUpdateEnvironment {
    QString installedVersion;
    QString installedBuildNumber;
    // The installer the platform reports for this copy; empty when it reports none.
    QString installerStore;
    QString updateBaseUrl;
    QString distribution = QStringLiteral("direct");
    QString storeHost;
    QString defaultStoreUrl;
    OtaArtifactResolver::Processor processor = OtaArtifactResolver::hostProcessor();
    // "<documents root>/cache/app_update", asked for when first needed.
    std::function<QString()> cacheDir;
};

} // namespace mirt::update
