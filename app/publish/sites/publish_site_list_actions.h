#pragma once

#include "core_bridge/publish_records.h"

#include <QPoint>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::publish {

enum class PublishSiteListAction { edit, remove };

// A site's actions: a context menu on wide windows, a bottom sheet on narrow ones.
class PublishSiteListActions final {
public:
    // The popup menu at `globalPos`; none when dismissed.
    [[nodiscard]] static QCoro::Task<std::optional<PublishSiteListAction>>
    showContextMenu(QWidget* context, QPoint globalPos);
    // The sheet as the modal surface `publishSiteActionsSheet` (a second request while it is
    // open closes it instead); none when closed without a choice.
    [[nodiscard]] static QCoro::Task<std::optional<PublishSiteListAction>>
    showActionsSheet(QWidget* context, platform::ProviderContainer& container,
                     core_bridge::PublishSiteListItem site);
};

} // namespace mirt::publish
