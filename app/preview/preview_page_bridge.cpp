#include "preview/preview_page_bridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcPreviewBridge, "mirt.preview.bridge")

namespace mirt::preview {

PreviewPageBridge::PreviewPageBridge(QObject* parent) : QObject(parent) {}

void PreviewPageBridge::addJavaScriptHandler(const QString& name, Handler handler)
{
    m_handlers.insert(name, std::move(handler));
}

void PreviewPageBridge::removeJavaScriptHandler(const QString& name)
{
    m_handlers.remove(name);
}

quint64 PreviewPageBridge::addPendingCall(Settlement settle)
{
    const quint64 id = m_nextCallId++;
    m_pending.insert(id, std::move(settle));
    return id;
}

void PreviewPageBridge::failPendingCalls(const QString& error)
{
    const QHash<quint64, Settlement> pending = std::exchange(m_pending, {});
    for (const Settlement& settle : pending)
        settle(error);
}

void PreviewPageBridge::call(const QString& name, const QString& argsJson)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(argsJson.toUtf8(), &parseError);
    const QJsonArray args = document.isArray() ? document.array() : QJsonArray();
    if (name == QLatin1String(kSettleHandler)) {
        const auto id = static_cast<quint64>(args.at(0).toDouble(-1));
        const auto found = m_pending.find(id);
        if (found == m_pending.end())
            return;
        const Settlement settle = found.value();
        m_pending.erase(found);
        settle(args.at(1).toString());
        return;
    }
    const auto handler = m_handlers.constFind(name);
    if (handler == m_handlers.constEnd()) {
        qCDebug(lcPreviewBridge) << "no page handler" << name;
        return;
    }
    // Copied: a handler may replace itself.
    const Handler run = handler.value();
    run(args.isEmpty() ? QJsonValue(QJsonValue::Undefined) : args.at(0));
}

} // namespace mirt::preview
