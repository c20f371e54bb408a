/*
 * Turns route changes into page views. The first report comes from attach() itself, later ones
 * from the subscription, and both run through onRouteChanged(), which removes the fragment, maps
 * the path and compares it with the last reported page.
 */
#include "analytics/analytics_router_listener.h"

#include "analytics/analytics_route_mapper.h"
#include "analytics/analytics_service.h"
#include "platform/logging.h"

MIRT_LOGGING_CATEGORY(lcAnalyticsRouter, "mirt.analytics.router")

namespace mirt::analytics {

AnalyticsRouterListener::AnalyticsRouterListener(AnalyticsRouteSource source,
                                                 AnalyticsService& service, QObject* parent)
    : QObject(parent), m_source(std::move(source)), m_service(service),
      m_serviceAlive(service.lifetime())
{}

AnalyticsRouterListener::~AnalyticsRouterListener()
{
    detach();
}

void AnalyticsRouterListener::attach()
{
    if (m_attached) {
        return;
    }
    m_attached = true;
    if (m_source.subscribe) {
        m_connection = m_source.subscribe(this, [this] { onRouteChanged(); });
    }
    onRouteChanged();
}

void AnalyticsRouterListener::detach()
{
    if (!m_attached) {
        return;
    }
    // m_lastTracked is kept, so attaching again on the same page does not report it twice.
    m_attached = false;
    QObject::disconnect(m_connection);
}

void AnalyticsRouterListener::onRouteChanged()
{
    if (!m_attached || !m_source.current || m_serviceAlive.expired()) {
        return;
    }
    const AnalyticsRouteSource::Current current = m_source.current();
    QString path = current.location;
    // The mapper cuts only the query; with its fragment left on, "/settings#top" would match no
    // page.
    if (const qsizetype fragment = path.indexOf(QLatin1Char('#')); fragment >= 0) {
        path.truncate(fragment);
    }
    const std::optional<QString> mapped = AnalyticsRouteMapper::mapUriPath(path);
    // An unreported page leaves m_lastTracked alone: "/settings", such a page and "/settings"
    // again give one page view.
    if (!mapped) {
        qCDebug(lcAnalyticsRouter).noquote() << "router skip unmapped path=" + path;
        return;
    }
    // The mapped paths are compared, so moving from "/note/a" to "/note/b" is still the same page,
    // "/note".
    if (mapped == m_lastTracked) {
        qCDebug(lcAnalyticsRouter).noquote()
            << QStringLiteral("router skip dedup path=%1 url=%2").arg(path, *mapped);
        return;
    }
    m_lastTracked = mapped;
    qCDebug(lcAnalyticsRouter).noquote()
        << QStringLiteral("router track path=%1 url=%2 name=%3").arg(path, *mapped, current.name);
    m_service.trackPageView(*mapped, current.name);
}

} // namespace mirt::analytics
