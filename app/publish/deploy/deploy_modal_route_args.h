#pragma once

#include "core_bridge/deploy_records.h"

#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace mirt::publish {

// What opened the deploy modal; every page of the modal is made for it.
struct DeployModalRouteArgs {
    QPointer<QWidget> context;
    int32_t siteId = 0;
    QString title;
    QString theme;
};

// The history entry that "/progress-log" shows.
struct DeployProgressLogRouteArgs {
    core_bridge::DeployLogEntry entry;
};

} // namespace mirt::publish

Q_DECLARE_METATYPE(mirt::publish::DeployProgressLogRouteArgs)
