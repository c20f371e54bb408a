/*
 * Checks how the lifecycle host drives an analytics service from a widget, a route source and
 * application state changes. A recording service writes each call into a list of strings, and a
 * fake route source lets the test change the route and fire the host's callback by hand. The
 * expected list therefore fixes both which calls are made and their order, including those caused
 * by deleting the widget.
 */
#include "analytics/analytics_lifecycle_host.h"
#include "analytics/analytics_service.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <gtest/gtest.h>

using namespace mirt::analytics;

namespace {

class RecordingService final : public AnalyticsService {
public:
    void trackFailure(const QString& event, const QVariantMap&, const std::exception_ptr&,
                      const QString&) override
    {
        calls.append(QStringLiteral("failure ") + event);
    }
    void trackPageView(const QString& path, const QString& title) override
    {
        calls.append(QStringLiteral("page %1 %2").arg(path, title));
    }
    void trackEvent(const QString& name, const QVariantMap&) override
    {
        calls.append(QStringLiteral("event ") + name);
    }
    void flush() override { calls.append(QStringLiteral("flush")); }
    void dispose() override { calls.append(QStringLiteral("dispose")); }
    QCoro::Task<bool> start() override
    {
        calls.append(QStringLiteral("start"));
        co_return true;
    }

    QStringList calls;
};

// The host's callback exists only after it has subscribed; calling go() earlier would invoke an
// empty std::function and throw. The source captures this object, so the object must outlive the
// host.
struct FakeRoutes {
    AnalyticsRouteSource::Current current{QStringLiteral("/"), QStringLiteral("home")};
    std::function<void()> notify;

    AnalyticsRouteSource source()
    {
        AnalyticsRouteSource routes;
        routes.current = [this] { return current; };
        routes.subscribe = [this](QObject*, std::function<void()> onChange) {
            notify = std::move(onChange);
            // An empty connection is enough here, because no signal stands behind the callback.
            return QMetaObject::Connection();
        };
        return routes;
    }
    void go(const char* location, const char* name)
    {
        current = {QString::fromLatin1(location), QString::fromLatin1(name)};
        notify();
    }
};

TEST(AnalyticsLifecycleHostTest, StartsAfterTheFirstFrameAndReportsRoutes)
{
    RecordingService service;
    FakeRoutes routes;
    auto* frame = new QWidget;
    frame->resize(200, 100);
    auto* host = new AnalyticsLifecycleHost(frame, service, routes.source());
    // Construction alone must not start the service; that waits until the frame is shown and
    // events are processed.
    EXPECT_FALSE(host->startRequested());
    EXPECT_TRUE(service.calls.isEmpty());

    frame->show();
    QDeadlineTimer deadline(5000);
    while (!host->routerListener() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Stops the test here if the host never subscribed, since the route changes below depend on
    // the callback.
    ASSERT_NE(host->routerListener(), nullptr);

    routes.go("/note/a?x=1", "noteDetail");
    routes.go("/note/b", "noteDetail");
    routes.go("/settings/about", "other");
    routes.go("/settings/", "settings");
    host->onApplicationStateChanged(Qt::ApplicationInactive);
    host->onApplicationStateChanged(Qt::ApplicationActive);
    delete frame;
    // The starting page is reported without a route change. "/note/a?x=1" and "/note/b" both map
    // to "/note" with the same title, so only one view appears; "/settings/about" has no mapping
    // and is skipped. The two state changes yield a single flush, and deleting the frame yields
    // the dispose.
    EXPECT_EQ(service.calls, (QStringList{"start", "page / home", "page /note noteDetail",
                                          "page /settings settings", "flush", "dispose"}));
}

TEST(AnalyticsLifecycleHostTest, AServiceThatWentFirstIsLeftAlone)
{
    auto service = std::make_unique<RecordingService>();
    FakeRoutes routes;
    auto* frame = new QWidget;
    (void)new AnalyticsLifecycleHost(frame, *service, routes.source());
    service.reset();
    delete frame; // no dispose on a destroyed service
    SUCCEED();
}

} // namespace
