#pragma once

#include "update/latest_release_manifest.h"
#include "update/ota_artifact_quad.h"
#include "update/ota_artifact_resolver.h"

#include <QLocale>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirt::update {

// A release read from the manifest: what it announces and, when it offers one, the package
// for this machine.
struct LatestRelease {
    LatestReleaseManifest manifest;
    std::optional<OtaArtifactQuad> artifact;

    // The nested form ({"manifest": …, "artifact": …}) or the flat one (fields at the root,
    // the package from flat keys for `processor`). Throws std::invalid_argument when the
    // document cannot be read.
    [[nodiscard]] static LatestRelease
    fromJson(const nlohmann::json& document,
             OtaArtifactResolver::Processor processor = OtaArtifactResolver::hostProcessor());
    // The stored form: "manifest" with all ten keys, "artifact" only when there is one.
    [[nodiscard]] nlohmann::ordered_json toJson() const;

    // A package that can be checked (OtaArtifactQuad::isSideloadCryptoComplete).
    [[nodiscard]] bool hasSideloadCryptoMetadata() const;
    // "<version>|<build number>": what "Skip this version" remembers.
    [[nodiscard]] QString fingerprint() const;
    // The notes to show for the interface's locale.
    [[nodiscard]] QString releaseNotesFor(const QLocale& locale) const;

    friend bool operator==(const LatestRelease&, const LatestRelease&) = default;
};

} // namespace mirt::update
