#pragma once

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace mirt::analytics {

class AnalyticsService;

// What the listener needs of the application's router, which lives in a higher layer: the
// current location with its route name, and a way to hear every route change.
struct AnalyticsRouteSource {
    struct Current {
        // The top route's location ("/note/abc?x=1").
        QString location;
        QString name;
    };
    std::function<Current()> current;
    // Calls `onChange` (in `context`) after every route change until disconnected.
    std::function<QMetaObject::Connection(QObject* context, std::function<void()> onChange)>
        subscribe;
};

// Reports a page view for every route change that lands on a reported page
// (AnalyticsRouteMapper), once per run of the same page.
class AnalyticsRouterListener final : public QObject {
    Q_OBJECT
public:
    AnalyticsRouterListener(AnalyticsRouteSource source, AnalyticsService& service,
                            QObject* parent = nullptr);
    ~AnalyticsRouterListener() override;

    // Starts listening (once) and reports the current route at once.
    void attach();
    void detach();
    [[nodiscard]] bool isAttached() const { return m_attached; }

    void onRouteChanged();

private:
    AnalyticsRouteSource m_source;
    AnalyticsService& m_service;
    std::weak_ptr<const void> m_serviceAlive;
    std::optional<QString> m_lastTracked;
    QMetaObject::Connection m_connection;
    bool m_attached = false;
};

} // namespace mirt::analytics
