/*
 * Ties the analytics service to the life of a window frame. The constructor hooks the
 * application's signals and queues a post-frame callback; that callback runs startOnce(), which
 * waits for the service to start and then attaches a router listener as a child of the host. The
 * service belongs to someone else, so m_serviceAlive is checked before a flush, a dispose and the
 * work that follows the start.
 */
#include "analytics/analytics_lifecycle_host.h"

#include "analytics/analytics_service.h"
#include "platform/frame_scheduler.h"
#include "platform/logging.h"

#include <QGuiApplication>

MIRT_LOGGING_CATEGORY(lcAnalyticsHost, "mirt.analytics.host")

namespace mirt::analytics {

AnalyticsLifecycleHost::AnalyticsLifecycleHost(QWidget* frame, AnalyticsService& service,
                                               AnalyticsRouteSource routes)
    : QObject(frame), m_service(service), m_serviceAlive(service.lifetime()),
      m_routes(std::move(routes)), m_scheduler(new platform::FrameScheduler(frame, this))
{
    setObjectName(QStringLiteral("AnalyticsLifecycleHost"));
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::applicationStateChanged, this,
                &AnalyticsLifecycleHost::onApplicationStateChanged);
        // The state container may go before the frame at exit; the last flush starts here.
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            // The destructor disposes too if the service still lives, so dispose() has to accept a
            // second call.
            if (!m_serviceAlive.expired()) {
                m_service.dispose();
            }
        });
    }
    m_scheduler->addPostFrameCallback([this] { startOnce(); });
}

AnalyticsLifecycleHost::~AnalyticsLifecycleHost()
{
    // Detaching first keeps route changes from reaching a service that is being disposed.
    if (m_listener) {
        m_listener->detach();
    }
    // The frame may outlive the state container that holds the service.
    if (!m_serviceAlive.expired()) {
        m_service.dispose();
    }
}

void AnalyticsLifecycleHost::onApplicationStateChanged(Qt::ApplicationState state)
{
    // The window lost activation: a good moment for what waits offline.
    if (state != Qt::ApplicationActive && !m_serviceAlive.expired()) {
        m_service.flush();
    }
}

void AnalyticsLifecycleHost::startOnce()
{
    if (m_started) {
        return;
    }
    // Set before the wait, so a second call during a pending start does nothing; a start that
    // answered false is not tried again either.
    m_started = true;
    // The lambda below captures nothing on purpose: its closure is a temporary that dies with this
    // statement, while its parameters are copied into the coroutine and survive the wait.
    QPointer<AnalyticsLifecycleHost> self(this);
    (void)[](QPointer<AnalyticsLifecycleHost> host, AnalyticsService * service)->QCoro::Task<void>
    {
        const bool started = co_await service->start();
        // Host and service may both have gone during the wait. The host is tested first because
        // the service's token is read through it.
        if (!host || host->m_serviceAlive.expired()) {
            co_return;
        }
        qCDebug(lcAnalyticsHost).noquote()
            << QStringLiteral("lifecycle seed done enabled=%1 path=%2")
                   .arg(started ? QStringLiteral("true") : QStringLiteral("false"),
                        host->m_routes.current ? host->m_routes.current().location : QString());
        if (!started) {
            co_return;
        }
        if (host->m_listener) {
            host->m_listener->detach();
            host->m_listener->deleteLater();
        }
        // attach() reports the current route at once, so it has to come after a successful start.
        host->m_listener = new AnalyticsRouterListener(host->m_routes, host->m_service, host);
        host->m_listener->attach();
    }
    (self, &m_service);
}

} // namespace mirt::analytics
