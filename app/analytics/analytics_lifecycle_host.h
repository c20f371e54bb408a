#pragma once

#include "analytics/analytics_router_listener.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace mirt::platform {
class FrameScheduler;
}

namespace mirt::analytics {

class AnalyticsService;

// Runs analytics alongside the application frame: starts the service after the frame's first
// paint (once), then reports page views of the router; flushes when the application loses
// activation; disposes the service (a last flush) when the frame goes.
class AnalyticsLifecycleHost final : public QObject {
    Q_OBJECT
public:
    // `frame` is the widget whose first paint starts analytics; the host is its child.
    AnalyticsLifecycleHost(QWidget* frame, AnalyticsService& service, AnalyticsRouteSource routes);
    ~AnalyticsLifecycleHost() override;

    [[nodiscard]] bool startRequested() const noexcept { return m_started; }
    [[nodiscard]] AnalyticsRouterListener* routerListener() const { return m_listener; }

    void onApplicationStateChanged(Qt::ApplicationState state);

private:
    void startOnce();

    AnalyticsService& m_service;
    std::weak_ptr<const void> m_serviceAlive;
    AnalyticsRouteSource m_routes;
    platform::FrameScheduler* m_scheduler = nullptr;
    QPointer<AnalyticsRouterListener> m_listener;
    bool m_started = false;
};

} // namespace mirt::analytics
