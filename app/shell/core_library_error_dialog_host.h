#pragma once

#include "shell/app_host_view.h"

#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::shell {

class CoreLibraryBootstrapNotifier;
class FatalCoreBootstrapScreen;

// The frame's host that shows the rest of the application only while the native core is
// ready; until then the fatal core-failure screen stands in its place and the child is not even
// built, so that no page ever calls a core that is not there.
class CoreLibraryErrorDialogHost final : public AppHostView {
    Q_OBJECT
public:
    CoreLibraryErrorDialogHost(CoreLibraryBootstrapNotifier& bootstrap, ChildBuilder buildChild,
                               QWidget* parent = nullptr);

    // The fatal screen while it is shown, else null.
    [[nodiscard]] FatalCoreBootstrapScreen* fatalScreen() const;
    [[nodiscard]] bool isRetrying() const { return m_retrying; }

    // Ends the process; Exit calls it with 0. QCoreApplication::exit by default.
    void setExitHandler(std::function<void(int exitCode)> exitHandler);
    // Runs after a Retry that brought the core up. By default it reloads the holders that
    // read the core, in the state container of this view's window.
    void setRetrySucceededHandler(std::function<void()> handler);

    // The Retry button's action: one retry at a time.
    QCoro::Task<void> retry();

private:
    void rebuild();
    void reloadAfterRetry();

    CoreLibraryBootstrapNotifier& m_bootstrap;
    FatalCoreBootstrapScreen* m_fatal = nullptr;
    std::function<void(int)> m_exit;
    std::function<void()> m_retrySucceeded;
    bool m_retrying = false;
};

} // namespace mirt::shell
