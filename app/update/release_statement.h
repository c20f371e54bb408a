#pragma once

#include "update/latest_release.h"
#include "update/ota_artifact_resolver.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace mirt::update {

// The release statement whose signature a package is checked by: the version, build,
// platform, size and digest of one package, so that whoever changes a manifest cannot offer an
// older signed package as a newer one. The release step signs exactly the
// bytes of `bytes()`; the core checks that signature (the release form of verifyOtaArtifact).
class ReleaseStatement final {
public:
    // The statement's first line; the core knows the release form by it.
    static constexpr const char* kHeader = "mirt-note-update-statement-v1";

    // "linux-x86_64", "linux-arm64", or "linux-" and the architecture this program was built
    // for.
    [[nodiscard]] static QString platformName(OtaArtifactResolver::Processor processor);

    // The statement of the release's package for this platform; none without a package, its
    // size or its digest, or with a version that does not fit on one line.
    [[nodiscard]] static std::optional<QByteArray> bytes(const LatestRelease& release,
                                                         OtaArtifactResolver::Processor processor);

    struct PackageCheck {
        // The signature argument of the core's check; empty when refused.
        QString signature;
        // Why the package is refused without a check; empty when it may be checked.
        QString refusal;
    };
    // What the core is asked to check for the release's package: the statement followed by
    // its signature. Refused without a check: a release not newer than the installed one, and
    // one without a statement signature (the digest signature alone does not bind the version).
    [[nodiscard]] static PackageCheck check(const LatestRelease& release,
                                            OtaArtifactResolver::Processor processor,
                                            const QString& installedVersion,
                                            const QString& installedBuildNumber);
};

} // namespace mirt::update
