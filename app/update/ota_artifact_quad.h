#pragma once

#include <QString>
#include <nlohmann/json.hpp>
#include <optional>

namespace mirt::update {

// The downloadable package of a release: where it is, its SHA-256 digest in hex, the Base64
// Ed25519 signature of that digest, its size, and the Base64 signature of its release
// statement (version, build, platform, size and digest: ReleaseStatement), which binds the
// package to its version.
struct OtaArtifactQuad {
    QString downloadUrl;
    std::optional<QString> sha256Hex;
    std::optional<QString> sha256SigB64;
    std::optional<qint64> sizeBytes;
    std::optional<QString> releaseSigB64 = std::nullopt;

    // Digest, its signature, the size and the statement's signature present (texts not
    // blank): the package can be checked against the version it is offered as.
    [[nodiscard]] bool isSideloadCryptoComplete() const;

    // The nested and stored form: "download_url", "sha256_hex", "sha256_sig_b64", "size_bytes",
    // and "release_sig_b64", written only when present.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
    // Throws std::invalid_argument on a missing address or a wrong type.
    [[nodiscard]] static OtaArtifactQuad fromJson(const nlohmann::json& object);

    friend bool operator==(const OtaArtifactQuad&, const OtaArtifactQuad&) = default;
};

} // namespace mirt::update
