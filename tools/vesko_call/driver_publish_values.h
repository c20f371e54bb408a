#pragma once
// JSON forms of the publish records and export events, and the site payload argument.

#include "core_bridge/export_event.h"
#include "core_bridge/publish_records.h"
#include "driver_arguments.h"

namespace vesko_call {

// title, spaceId, theme, contentTagRoot (optional) and configJson ("{}" when absent).
[[nodiscard]] mirt::core_bridge::PublishSitePayload publishSitePayload(const DriverArguments& args);

[[nodiscard]] Json toJson(const mirt::core_bridge::PublishSiteListItem& item);
[[nodiscard]] Json toJson(const mirt::core_bridge::PublishSiteListOut& list);
[[nodiscard]] Json toJson(const mirt::core_bridge::PublishSiteDetail& detail);
[[nodiscard]] Json toJson(const mirt::core_bridge::ExportEvent& event);
[[nodiscard]] Json toJson(const std::optional<QString>& text);

} // namespace vesko_call
