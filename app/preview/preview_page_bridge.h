#pragma once

#include <QHash>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <functional>

namespace mirt::preview {

// The page's way to the host, registered in the page's web channel as "veskoPreviewHost": the
// page calls `call(name, argsJson)` (through `veskoHost.callHandler` of its bridge script) and
// the handler of that name receives the first argument (undefined when there is none). Also settles
// the host's asynchronous page calls.
class PreviewPageBridge final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kChannelName = "veskoPreviewHost";
    // The handler name the page settles asynchronous calls under.
    static constexpr const char* kSettleHandler = "__veskoSettle";

    using Handler = std::function<void(const QJsonValue& firstArgument)>;
    // Called with the page's error text, empty on success.
    using Settlement = std::function<void(const QString& error)>;

    explicit PreviewPageBridge(QObject* parent = nullptr);

    void addJavaScriptHandler(const QString& name, Handler handler);
    void removeJavaScriptHandler(const QString& name);
    [[nodiscard]] bool hasHandler(const QString& name) const { return m_handlers.contains(name); }

    // A new pending asynchronous call; its id goes to the page.
    [[nodiscard]] quint64 addPendingCall(Settlement settle);
    // Settles every pending call with `error` (the page went away or reloaded).
    void failPendingCalls(const QString& error);
    [[nodiscard]] int pendingCallCount() const { return static_cast<int>(m_pending.size()); }

public slots:
    void call(const QString& name, const QString& argsJson);

private:
    QHash<QString, Handler> m_handlers;
    QHash<quint64, Settlement> m_pending;
    quint64 m_nextCallId = 1;
};

} // namespace mirt::preview
