/*
 * Builds the deploy request from arguments and environment variables, and turns deploy records and
 * events into JSON. deployParams reads the platform and the options from the arguments but the
 * three credentials from the environment. The toJson overloads copy each record field by field, in
 * a fixed key order.
 */
#include "driver_deploy_values.h"

#include <cstdlib>

namespace vesko_call {

using namespace mirt::core_bridge;

namespace {

// An unset variable and an empty one both give no value, so exporting a blank variable is the same
// as leaving it out.
std::optional<QString> credentialFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? std::optional<QString>(QString::fromUtf8(value))
                                              : std::nullopt;
}

} // namespace

DeployParams deployParams(const DriverArguments& args)
{
    DeployParams params;
    params.platform = args.text("platform");
    // Missing credentials are no error here; they travel on as absent values.
    params.token = credentialFromEnvironment("VESKO_CALL_DEPLOY_TOKEN");
    params.secretId = credentialFromEnvironment("VESKO_CALL_DEPLOY_SECRET_ID");
    params.secretKey = credentialFromEnvironment("VESKO_CALL_DEPLOY_SECRET_KEY");
    params.remoteSiteId = args.optionalText("remoteSiteId").value_or(QString());
    // has guards boolean, which would throw on a missing key. Absent or null therefore means
    // false, and a value that is not a boolean is still refused.
    params.reExport = args.has("reExport") && args.boolean("reExport");
    return params;
}

Json toJson(const CoreList<RemoteSite>& sites)
{
    Json out = Json::array();
    for (const RemoteSite& site : *sites) {
        // The extraText key is written even without a value, as null, so each site has the same
        // three keys.
        out.push_back({{"id", site.id.toStdString()},
                       {"name", site.name.toStdString()},
                       {"extraText", site.extraText ? Json(site.extraText->toStdString()) : Json(nullptr)}});
    }
    return out;
}

Json toJson(const CoreList<DeployLogEntry>& entries)
{
    Json out = Json::array();
    for (const DeployLogEntry& e : *entries) {
        out.push_back({{"id", e.id.toStdString()},
                       {"siteId", e.siteId},
                       {"platform", e.platform.toStdString()},
                       {"remoteSiteName", e.remoteSiteName.toStdString()},
                       {"remoteSiteId", e.remoteSiteId.toStdString()},
                       {"status", e.status.toStdString()},
                       {"deployUrl", e.deployUrl.toStdString()},
                       {"errorMessage", e.errorMessage.toStdString()},
                       {"durationMs", e.durationMs},
                       {"distBytes", e.distBytes},
                       {"startedAt", e.startedAt}});
    }
    return out;
}

Json toJson(const DeployEvent& event)
{
    // The text form names the variant and its fields; the JSON keeps it whole.
    return Json{{"event", event.toString().toStdString()}};
}

} // namespace vesko_call
