#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}
namespace mirt::ui_kit {
struct ModalRouteSettings;
}

namespace mirt::settings {

// The settings of a wide window: an adaptive modal on the surface `desktopSettings` with the
// home list as its root page and each settings page as a nested page. Opening it while it is
// the active surface closes it. The deploy page is guarded by the leave-check slot on its
// back and close buttons.
class DesktopSettingsModal final {
public:
    // Nested page names.
    static inline const QString kRootPage = QStringLiteral("/");
    static inline const QString kDeployPage = QStringLiteral("/deploy");

    // Opens the modal at `initialRoute` when `context` still exists and completes once it has
    // closed; the modal layer hears of its closing also after a failure, which is logged.
    static QCoro::Task<void> show(QWidget* context, platform::ProviderContainer& container,
                                  QString initialRoute = kRootPage);

    // The page of a nested route; an unknown name gives the root page. `isInitial` tells
    // whether it is the page the modal opened on (which then has no back button).
    [[nodiscard]] static QWidget* buildPage(platform::ProviderContainer& container,
                                            QWidget* openingContext, const QString& route,
                                            bool isInitial);
};

} // namespace mirt::settings
