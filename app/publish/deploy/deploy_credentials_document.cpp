/*
 * Converts deploy settings to a JSON document and back. Encoding walks the known platforms and
 * writes a record or null for each; decoding reads the members by name and gives up with an
 * exception on the first wrong type, so no half-read settings are returned. Small helpers handle a
 * record and a field in each direction, with null standing for a missing value.
 */
#include "publish/deploy/deploy_credentials_document.h"

#include <stdexcept>

namespace mirt::publish {

namespace {

using Json = nlohmann::ordered_json;

// An empty text is still a value and is written as "", not as null.
Json credentialField(const std::optional<QString>& value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

Json credentialRecord(const std::optional<DeployPlatformConfig>& config)
{
    if (!config) {
        return nullptr;
    }
    Json record = Json::object();
    record["token"] = credentialField(config->token);
    record["secretId"] = credentialField(config->secretId);
    record["secretKey"] = credentialField(config->secretKey);
    return record;
}

std::optional<QString> readCredentialField(const Json& record, const char* key)
{
    // An absent field and a null one both read as no value.
    const auto it = record.find(key);
    if (it == record.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        // The message names the field but leaves out its content, which may be a credential.
        throw std::runtime_error(std::string("deploy credentials: field ") + key +
                                 " is not a text");
    }
    return QString::fromStdString(it->get<std::string>());
}

std::optional<DeployPlatformConfig> readCredentialRecord(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_object()) {
        throw std::runtime_error(std::string("deploy credentials: member ") + key +
                                 " is not an object");
    }
    return DeployPlatformConfig{readCredentialField(*it, "token"),
                                readCredentialField(*it, "secretId"),
                                readCredentialField(*it, "secretKey")};
}

} // namespace

Json DeployCredentialsDocument::encode(const DeploySettings& settings)
{
    Json document = Json::object();
    for (const DeployPlatformKind kind : kDeployPlatformKinds) {
        document[deployPlatformWireValue(kind).toStdString()] =
            credentialRecord(settings.configFor(kind));
    }
    return document;
}

QString DeployCredentialsDocument::encodeText(const DeploySettings& settings)
{
    // dump() without an indent gives the whole document on one line.
    return QString::fromStdString(encode(settings).dump());
}

DeploySettings DeployCredentialsDocument::decode(const Json& object)
{
    if (!object.is_object()) {
        throw std::runtime_error("deploy credentials: not an object");
    }
    DeploySettings settings;
    settings.vercel = readCredentialRecord(object, "vercel");
    settings.netlify = readCredentialRecord(object, "netlify");
    settings.edgeoneCn = readCredentialRecord(object, "edgeone_cn");
    settings.edgeoneGlobal = readCredentialRecord(object, "edgeone_global");
    const auto older = object.find("edgeone");
    const auto current = object.find("edgeone_cn");
    // Runs after the normal reads so it can fill the gap they left: with "edgeone" holding a
    // record and "edgeone_cn" null, the record lands in edgeoneCn. When "edgeone_cn" holds a
    // record, the older member is ignored and its type is not checked.
    if (older != object.end() && !older->is_null() &&
        (current == object.end() || current->is_null())) {
        settings.edgeoneCn = readCredentialRecord(object, "edgeone");
    }
    return settings;
}

} // namespace mirt::publish
