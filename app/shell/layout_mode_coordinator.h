#pragma once

#include "platform/provider.h"
#include "platform/provider_container.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class FrameScheduler;
}

namespace mirt::shell {

class AppRouter;

// Notices when the window crosses the 600 px line between the narrow and the wide layout and
// tidies up after it: becoming wide leaves the pages of the narrow layout for "/", and every
// crossing closes every open modal surface. Checks the width at most once per frame.
class LayoutModeCoordinator final : public QObject {
    Q_OBJECT
public:
    static constexpr double kWideWidth = 600;

    explicit LayoutModeCoordinator(platform::ProviderContainer& container,
                                   QObject* parent = nullptr);

    // Pages of the narrow layout: "/note/…", "/preview", "/settings…", "/webBrowser…",
    // "/publish-preview…". The location's query is not part of the path.
    [[nodiscard]] static bool shouldConvergeRoute(const QString& location);
    // Whether the wide layout may embed the note editor under `location`.
    [[nodiscard]] static bool shouldEmbedEditorInWideShell(const QString& location);

    // Runs `callback` after the frame of `frame`, unless a check is already waiting (then the
    // callback is dropped): however many builds a frame has, the width is examined once.
    void scheduleOnScreenWidthChanged(platform::FrameScheduler& frame,
                                      std::function<void()> callback);
    // The first call only records the mode; a later change of mode starts the mode change.
    void onScreenWidthChanged(AppRouter& router, double width);

    [[nodiscard]] std::optional<bool> lastIsWide() const { return m_lastIsWide; }
    [[nodiscard]] bool isWidthCheckScheduled() const { return m_widthCheckScheduled; }

signals:
    // A mode change has finished its work (tests wait for it).
    void modeChangeFinished(bool isWide);

private:
    QCoro::Task<void> changeMode(bool isWide, AppRouter& router);

    platform::ProviderContainer& m_container;
    std::optional<bool> m_lastIsWide;
    bool m_widthCheckScheduled = false;
};

// The one coordinator, kept for the life of the state container.
inline const platform::Provider<LayoutModeCoordinator> layoutModeCoordinatorProvider{
    "layoutModeCoordinatorProvider", [](platform::ProviderContainer& container) {
        return std::make_unique<LayoutModeCoordinator>(container);
    }};

} // namespace mirt::shell
