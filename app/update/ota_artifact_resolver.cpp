/*
 * Finds the package in a flat manifest, where address, digest, signatures and size are separate
 * keys sharing a prefix. resolve() tries the prefixes in order of preference, and candidate()
 * builds a package from one prefix or returns none if it has no address. Values of an unexpected
 * type are treated as missing and do not throw, unlike in the nested form.
 */
#include "update/ota_artifact_resolver.h"

#include "platform/logging.h"

#include <QSysInfo>
#include <cmath>

MIRT_LOGGING_CATEGORY(lcArtifactResolver, "mirt.update.artifact")

namespace mirt::update {

namespace {

// The trimmed text, or none when the key is absent, not a string or blank. A blank address
// therefore lets resolve() go on to the next prefix.
std::optional<QString> trimmedFlatText(const nlohmann::json& flat, const std::string& key)
{
    const auto found = flat.find(key);
    if (found == flat.end() || !found->is_string()) {
        return std::nullopt;
    }
    const QString value = QString::fromStdString(found->get<std::string>()).trimmed();
    return value.isEmpty() ? std::nullopt : std::optional<QString>(value);
}

std::optional<qint64> flatSize(const nlohmann::json& flat, const std::string& key)
{
    const auto found = flat.find(key);
    if (found == flat.end()) {
        return std::nullopt;
    }
    if (found->is_number_integer()) {
        return found->get<qint64>();
    }
    // The bound keeps the cast within qint64 and below 2^53 (about 9.007e15), up to which a double
    // holds whole numbers exactly. The finite test keeps out values whose cast is undefined. So
    // 1048576.0 gives 1048576 and 12.9 gives 12.
    if (found->is_number_float() && std::isfinite(found->get<double>()) &&
        std::fabs(found->get<double>()) < 9.0e15) {
        return static_cast<qint64>(std::trunc(found->get<double>()));
    }
    return std::nullopt;
}

} // namespace

OtaArtifactResolver::Processor OtaArtifactResolver::hostProcessor()
{
    const QString arch = QSysInfo::currentCpuArchitecture();
    if (arch == QLatin1String("x86_64")) {
        return Processor::x86_64;
    }
    if (arch == QLatin1String("arm64")) {
        return Processor::arm64;
    }
    return Processor::other;
}

// All five keys use the same prefix ("artifact_arm64_" reads "artifact_arm64_download_url",
// "artifact_arm64_sha256" and so on), so one variant's digest is never paired with another's
// address.
std::optional<OtaArtifactQuad> OtaArtifactResolver::candidate(const nlohmann::json& flat,
                                                              const std::string& prefix)
{
    const auto url = trimmedFlatText(flat, prefix + "download_url");
    if (!url) {
        return std::nullopt;
    }
    return OtaArtifactQuad{*url, trimmedFlatText(flat, prefix + "sha256"),
                           trimmedFlatText(flat, prefix + "sha256_sig"),
                           flatSize(flat, prefix + "size"),
                           trimmedFlatText(flat, prefix + "release_sig")};
}

std::optional<OtaArtifactQuad> OtaArtifactResolver::resolve(const nlohmann::json& flat,
                                                            Processor processor)
{
    if (!flat.is_object()) {
        return std::nullopt;
    }
    // The generic package wins whatever the processor, even when a variant for it is also listed.
    if (auto generic = candidate(flat, "artifact_")) {
        return generic;
    }
    std::optional<OtaArtifactQuad> picked;
    if (processor == Processor::arm64) {
        picked = candidate(flat, "artifact_arm64_");
    } else if (processor == Processor::x86_64) {
        picked = candidate(flat, "artifact_intel_");
        if (!picked) {
            picked = candidate(flat, "artifact_x64_");
        }
    }
    // Reached for Processor::other too, which has no variant keys. Finding no package is logged
    // and returned as none, not thrown.
    if (!picked) {
        qCWarning(lcArtifactResolver) << "The manifest has no installer package for this processor";
    }
    return picked;
}

} // namespace mirt::update
