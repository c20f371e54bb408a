#pragma once

#include <QString>

namespace mirt::analytics {

// What every event says about the machine: no more than its language and screen size.
struct DeviceInfoData {
    QString language = QStringLiteral("unknown");
    QString screen = QStringLiteral("unknown");
    QString platform = QStringLiteral("linux");

    bool operator==(const DeviceInfoData&) const = default;

    // The system locale ("en_US") and the primary screen in device pixels ("2560x1440");
    // "unknown" for either when there is no screen.
    [[nodiscard]] static DeviceInfoData gather();
};

} // namespace mirt::analytics
