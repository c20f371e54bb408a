#pragma once
// JSON forms of the deploy records and events, and the deploy request argument. Credentials
// come from the environment (VESKO_CALL_DEPLOY_TOKEN, _SECRET_ID, _SECRET_KEY), never from the
// command line, where other users of the machine could read them.

#include "core_bridge/deploy_event.h"
#include "core_bridge/deploy_records.h"
#include "driver_arguments.h"

namespace vesko_call {

// platform, remoteSiteId ("" when absent), reExport (false when absent).
[[nodiscard]] mirt::core_bridge::DeployParams deployParams(const DriverArguments& args);

[[nodiscard]] Json toJson(const mirt::core_bridge::CoreList<mirt::core_bridge::RemoteSite>& sites);
[[nodiscard]] Json toJson(const mirt::core_bridge::CoreList<mirt::core_bridge::DeployLogEntry>& entries);
[[nodiscard]] Json toJson(const mirt::core_bridge::DeployEvent& event);

} // namespace vesko_call
