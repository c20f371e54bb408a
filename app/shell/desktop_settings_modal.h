#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace mirt::platform {
class ProviderContainer;
}

namespace mirt::shell {

// The settings of a wide window: an adaptive modal with nested pages on the surface
// `desktopSettings`. Until the settings pages are built, its root page lists them and each
// nested page says that it is not available yet.
class DesktopSettingsModal final {
public:
    // Nested page names.
    static inline const QString kRootPage = QStringLiteral("/");
    static inline const QString kDeployPage = QStringLiteral("/deploy");

    // Opens the modal at `initialRoute` when `context` still exists and completes once it has
    // closed; the modal layer hears of its closing also after a failure, which is logged.
    static QCoro::Task<void> show(QWidget* context, platform::ProviderContainer& container,
                                  QString initialRoute = kRootPage);
};

} // namespace mirt::shell
