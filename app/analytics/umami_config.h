#pragma once

#include <QString>
#include <chrono>

namespace mirt::analytics {

// What the transport needs to know about the collector and this installation.
struct UmamiConfig {
    static constexpr int kDefaultMaxQueueSize = 500;
    static constexpr std::chrono::hours kDefaultMaxAge{48};
    static constexpr std::chrono::seconds kDefaultTimeout{5};

    // The collector's identifier of this application.
    QString websiteId;
    // The collector's base address; events go to its "/api/send".
    QString endpoint;
    QString hostName;
    // The anonymous installation id.
    QString userId;
    int maxQueueSize = kDefaultMaxQueueSize;
    std::chrono::milliseconds maxAge = kDefaultMaxAge;
    std::chrono::milliseconds timeout = kDefaultTimeout;
    // The page address of an event that names none.
    QString eventUrl = QStringLiteral("/event");

    // The endpoint without one trailing "/", followed by "/api/send".
    [[nodiscard]] QString sendUrl() const
    {
        QString base = endpoint;
        if (base.endsWith(QLatin1Char('/'))) {
            base.chop(1);
        }
        return base + QStringLiteral("/api/send");
    }
};

} // namespace mirt::analytics
