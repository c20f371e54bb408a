/*
 * Reads and writes the nested form of a package's description and tells whether it holds what a
 * check needs. Only the address is required when reading; the other values may stay empty, and
 * isSideloadCryptoComplete() then reports the package as incomplete.
 */
#include "update/ota_artifact_quad.h"

#include "update/update_json_fields.h"

#include <stdexcept>

namespace mirt::update {

bool OtaArtifactQuad::isSideloadCryptoComplete() const
{
    // A text of nothing but spaces counts as missing.
    const auto given = [](const std::optional<QString>& text) {
        return text && !text->trimmed().isEmpty();
    };
    // Looks at presence, not at the form of the digest or signatures. A size of 0 counts as given,
    // a negative one does not.
    return given(sha256Hex) && given(sha256SigB64) && given(releaseSigB64) && sizeBytes &&
           *sizeBytes >= 0;
}

nlohmann::ordered_json OtaArtifactQuad::toJson() const
{
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["download_url"] = downloadUrl.toStdString();
    object["sha256_hex"] = UpdateJsonFields::orNull(sha256Hex);
    object["sha256_sig_b64"] = UpdateJsonFields::orNull(sha256SigB64);
    object["size_bytes"] = sizeBytes ? nlohmann::ordered_json(*sizeBytes)
                                     : nlohmann::ordered_json(nullptr);
    // Left out when absent, unlike the fields above, which are written as null.
    if (releaseSigB64) {
        object["release_sig_b64"] = releaseSigB64->toStdString();
    }
    return object;
}

OtaArtifactQuad OtaArtifactQuad::fromJson(const nlohmann::json& object)
{
    const auto url = UpdateJsonFields::text(object, "download_url");
    if (!url) {
        throw std::invalid_argument("artifact has no \"download_url\"");
    }
    return {*url, UpdateJsonFields::text(object, "sha256_hex"),
            UpdateJsonFields::text(object, "sha256_sig_b64"),
            UpdateJsonFields::integer(object, "size_bytes"),
            UpdateJsonFields::text(object, "release_sig_b64")};
}

} // namespace mirt::update
