#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirt::update {

// The downloadable package of a release: where it is, its SHA-256 digest in hex, the Base64
// Ed25519 signature of that digest, and its size when the manifest gives one. A newer manifest
// also carries the Base64 signature of the package's release statement (version, build,
// platform, size and digest: ReleaseStatement), which binds the package to its version.
struct OtaArtifactQuad {
    QString downloadUrl;
    std::optional<QString> sha256Hex;
    std::optional<QString> sha256SigB64;
    std::optional<qint64> sizeBytes;
    std::optional<QString> releaseSigB64 = std::nullopt;

    // Digest and signature both present and not blank: the package can be checked.
    [[nodiscard]] bool isSideloadCryptoComplete() const;

    // The nested and stored form: "download_url", "sha256_hex", "sha256_sig_b64", "size_bytes",
    // and "release_sig_b64", written only when present.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // Throws std::invalid_argument on a missing address or a wrong type.
    [[nodiscard]] static OtaArtifactQuad fromJson(const nlohmann::json& object);

    friend bool operator==(const OtaArtifactQuad&, const OtaArtifactQuad&) = default;
};

} // namespace mirt::update
