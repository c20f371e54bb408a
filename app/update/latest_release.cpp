/*
 * Reads, writes and describes a release, which pairs a manifest with an optional artifact.
 * fromJson accepts both the nested form that toJson writes and a flat document, from which the
 * resolver picks the artifact for the given processor.
 */
#include "update/latest_release.h"

#include "update/release_notes_resolver.h"

#include <stdexcept>

namespace mirt::update {

LatestRelease LatestRelease::fromJson(const nlohmann::json& document,
                                      OtaArtifactResolver::Processor processor)
{
    if (!document.is_object()) {
        throw std::invalid_argument("release document is not an object");
    }
    const auto nested = document.find("manifest");
    // In the nested form the artifact is already chosen, so the processor is not consulted; a
    // missing or non-object artifact leaves the release without one.
    if (nested != document.end() && nested->is_object()) {
        LatestRelease release{LatestReleaseManifest::fromJson(*nested), std::nullopt};
        const auto artifact = document.find("artifact");
        if (artifact != document.end() && artifact->is_object()) {
            release.artifact = OtaArtifactQuad::fromJson(*artifact);
        }
        return release;
    }
    return {LatestReleaseManifest::fromJson(document),
            OtaArtifactResolver::resolve(document, processor)};
}

nlohmann::ordered_json LatestRelease::toJson() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["manifest"] = manifest.toJson();
    if (artifact) {
        object["artifact"] = artifact->toJson();
    }
    return object;
}

bool LatestRelease::hasSideloadCryptoMetadata() const
{
    return artifact && artifact->isSideloadCryptoComplete();
}

QString LatestRelease::fingerprint() const
{
    // The separator keeps pairs apart that would otherwise run together: version 1.2 with build 34
    // gives "1.2|34", version 1.23 with build 4 gives "1.23|4".
    return manifest.version + QLatin1Char('|') + QString::number(manifest.buildNumber);
}

QString LatestRelease::releaseNotesFor(const QLocale& locale) const
{
    return ReleaseNotesResolver::resolve(locale, manifest.releaseNotes, manifest.releaseNotesI18n);
}

} // namespace mirt::update
