#pragma once

#include <QVariant>

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

// The "/pdf-export" route's page: the export route joined to the core, the settings, the
// router, the options modal, analytics and the file dialogs. The interface font id is not
// known yet (the preview's font provider is not built); renders use the system font.
class PdfExportRouteBuilder final {
public:
    [[nodiscard]] static bool isPdfExportArgs(const QVariant& extra);
    [[nodiscard]] static QWidget* build(platform::ProviderContainer& container, const QVariant& extra);
};

} // namespace mirt::shell
