/*
 * Translates between the driver's arguments and JSON and the bridge's publish types. On the way
 * in, publishSitePayload fills a payload from the parsed arguments and supplies defaults for some
 * that are left out. On the way out, the toJson overloads turn sites, site lists, export events
 * and optional text into JSON, converting each QString to a UTF-8 std::string. The functions share
 * no state and can be called in any order.
 */
#include "driver_publish_values.h"

namespace vesko_call {

using namespace mirt::core_bridge;

namespace {

// Absent text becomes null, while present but empty text stays "", so a reader of the output can
// tell the two apart.
Json optionalTextJson(const std::optional<QString>& text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

} // namespace

PublishSitePayload publishSitePayload(const DriverArguments& args)
{
    PublishSitePayload payload;
    payload.title = args.text("title");
    payload.spaceId = args.optionalText("spaceId").value_or(QString());
    payload.theme = args.optionalText("theme").value_or(QStringLiteral("tarbek/paper"));
    // Stays optional with no default, so the payload still shows whether the argument was given.
    payload.contentTagRoot = args.optionalText("contentTagRoot");
    payload.configJson = args.optionalText("configJson").value_or(QStringLiteral("{}"));
    return payload;
}

Json toJson(const PublishSiteListItem& item)
{
    return Json{{"id", item.id},
                {"title", item.title.toStdString()},
                {"spaceId", item.spaceId.toStdString()},
                {"theme", item.theme.toStdString()},
                {"contentTagRoot", optionalTextJson(item.contentTagRoot)},
                {"extraNumber1", item.extraNumber1},
                {"extraNumber2", item.extraNumber2}};
}

Json toJson(const PublishSiteListOut& list)
{
    // Starting from an explicit array makes an empty list print as [] and not null.
    Json items = Json::array();
    for (const PublishSiteListItem& item : *list.items) {
        items.push_back(toJson(item));
    }
    return Json{{"items", std::move(items)}};
}

Json toJson(const PublishSiteDetail& detail)
{
    // configJson goes out as a string, not as a nested object: a stored {} appears as "{}".
    return Json{{"id", detail.id},
                {"title", detail.title.toStdString()},
                {"spaceId", detail.spaceId.toStdString()},
                {"theme", detail.theme.toStdString()},
                {"contentTagRoot", optionalTextJson(detail.contentTagRoot)},
                {"configJson", detail.configJson.toStdString()}};
}

// Exactly one handler runs, and its "event" value tells the reader which other keys to expect.
// Handler parameters bind by position, and the progress counts are all uint32_t, so swapping two
// would still compile but mislabel the numbers.
Json toJson(const ExportEvent& event)
{
    return event.when(
        [](const PublishExportReport& report, const QString& logPath) {
            return Json{{"event", "done"},
                        {"report",
                         {{"pages", report.pages},
                          {"extraCount", report.extraCount},
                          {"output", report.output.toStdString()},
                          {"extraNumber", report.extraNumber}}},
                        {"logPath", logPath.toStdString()}};
        },
        [](const QString& message, const QString& logPath, uint32_t failedCount) {
            return Json{{"event", "failed"},
                        {"message", message.toStdString()},
                        {"logPath", logPath.toStdString()},
                        {"failedCount", failedCount}};
        },
        [](uint32_t downloaded, uint32_t pending, uint32_t discovered, uint32_t failedCount) {
            return Json{{"event", "progress"},
                        {"downloaded", downloaded},
                        {"pending", pending},
                        {"discovered", discovered},
                        {"failedCount", failedCount}};
        },
        [](const QString& sessionTag, const QString& logPath) {
            return Json{{"event", "started"},
                        {"sessionTag", sessionTag.toStdString()},
                        {"logPath", logPath.toStdString()}};
        });
}

Json toJson(const std::optional<QString>& text)
{
    return optionalTextJson(text);
}

} // namespace vesko_call
