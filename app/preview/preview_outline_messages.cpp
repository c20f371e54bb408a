#include "preview/preview_outline_messages.h"

#include "preview/preview_page_bridge.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcPreviewOutline, "mirt.preview.outline")

namespace mirt::preview {

PreviewOutlineMessages::ListMessage PreviewOutlineMessages::readOutlineList(
    const QJsonValue& firstArgument)
{
    if (firstArgument.isUndefined())
        return {ListKind::clear, {}};
    if (!firstArgument.isArray())
        return {ListKind::invalid, {}};
    ListMessage message{ListKind::items, {}};
    for (const QJsonValue& entry : firstArgument.toArray()) {
        const QJsonObject object = entry.toObject();
        const QJsonValue level = object.value(QStringLiteral("level"));
        const QJsonValue title = object.value(QStringLiteral("title"));
        if (!level.isDouble() || !title.isString())
            continue;
        const double truncated = std::trunc(level.toDouble());
        const QString trimmed = title.toString().trimmed();
        if (truncated < 1 || truncated > 6 || trimmed.isEmpty())
            continue;
        message.items.append({static_cast<int>(truncated), trimmed});
    }
    return message;
}

PreviewOutlineMessages::ActiveMessage PreviewOutlineMessages::readActiveIndex(
    const QJsonValue& firstArgument)
{
    if (firstArgument.isNull())
        return {true, std::nullopt};
    if (firstArgument.isDouble() && std::isfinite(firstArgument.toDouble()))
        return {true, static_cast<int>(std::trunc(firstArgument.toDouble()))};
    return {false, std::nullopt};
}

void PreviewOutlineMessages::registerHandlers(PreviewPageBridge& bridge, Sink sink)
{
    bridge.addJavaScriptHandler(QStringLiteral("outlineList"), [sink](const QJsonValue& value) {
        const ListMessage message = readOutlineList(value);
        if (message.kind == ListKind::invalid) {
            qCWarning(lcPreviewOutline) << "outlineList: not a list" << value;
            return;
        }
        if (sink.updateItems)
            sink.updateItems(message.kind == ListKind::clear
                                 ? std::nullopt
                                 : std::optional<QList<PreviewOutlineItem>>(message.items));
    });
    bridge.addJavaScriptHandler(QStringLiteral("outlineActiveIndex"),
                                [sink](const QJsonValue& value) {
                                    const ActiveMessage message = readActiveIndex(value);
                                    if (!message.valid) {
                                        qCWarning(lcPreviewOutline)
                                            << "outlineActiveIndex: not a number" << value;
                                        return;
                                    }
                                    if (sink.updateActiveIndex)
                                        sink.updateActiveIndex(message.index);
                                });
}

} // namespace mirt::preview
