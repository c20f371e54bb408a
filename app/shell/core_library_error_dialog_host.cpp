/*
 * Switches between the fatal core-failure screen and the application's child view according to the
 * bootstrap notifier's state. The constructor, the notifier's change signal and both ends of a
 * retry all lead to rebuild(), which reads the state afresh and decides what is shown. A retry is
 * a coroutine that marks itself as running, awaits the notifier, reloads the core's readers on
 * success and only then clears the mark.
 */
#include "shell/core_library_error_dialog_host.h"

#include "shell/core_dependent_holders.h"
#include "shell/core_library_bootstrap_state.h"
#include "shell/fatal_core_bootstrap_screen.h"
#include "ui_kit/provider_scope.h"

#include <QCoreApplication>
#include <QPointer>
#include <stdexcept>

namespace mirt::shell {

namespace {
// A not-ready state always comes with its reason; this only shows if that ever breaks.
const char* const kUnknownFailure = "应用核心库启动状态未知（isReady=false "
                                    "且无错误记录）。请完全退出后重新启动；若仍出现请查看日志。";
} // namespace

CoreLibraryErrorDialogHost::CoreLibraryErrorDialogHost(CoreLibraryBootstrapNotifier& bootstrap,
                                                       ChildBuilder buildChild, QWidget* parent)
    : AppHostView(QStringLiteral("CoreLibraryErrorDialogHost"), std::move(buildChild), DeferChild{},
                  parent),
      m_bootstrap(bootstrap), m_exit([](int exitCode) { QCoreApplication::exit(exitCode); })
{
    connect(&m_bootstrap, &platform::NotifierBase::changed, this,
            &CoreLibraryErrorDialogHost::rebuild);
    rebuild();
}

FatalCoreBootstrapScreen* CoreLibraryErrorDialogHost::fatalScreen() const
{
    return m_fatal && shown() == m_fatal ? m_fatal : nullptr;
}

void CoreLibraryErrorDialogHost::setExitHandler(std::function<void(int)> exitHandler)
{
    m_exit = std::move(exitHandler);
}

void CoreLibraryErrorDialogHost::setRetrySucceededHandler(std::function<void()> handler)
{
    m_retrySucceeded = std::move(handler);
}

void CoreLibraryErrorDialogHost::rebuild()
{
    const CoreLibraryBootstrapState& state = m_bootstrap.state();
    if (state.isReady) {
        // Cleared so that a later not-ready state builds a new screen instead of reusing this one.
        m_fatal = nullptr;
        showInstead(nullptr);
        ensureChild();
        return;
    }
    // Further rebuilds while the core is down keep the same screen and only give it new inputs.
    if (!m_fatal) {
        m_fatal = new FatalCoreBootstrapScreen([this] { (void)retry(); },
                                               [this] {
                                                   // Nothing has been opened while the core is
                                                   // down: nothing to save.
                                                   if (m_exit) {
                                                       m_exit(0);
                                                   }
                                               });
    }
    const std::exception_ptr error =
        state.error ? state.error : std::make_exception_ptr(std::logic_error(kUnknownFailure));
    m_fatal->setInputs(error, state.stackTrace, m_retrying, state.documentsPath);
    showInstead(m_fatal);
}

void CoreLibraryErrorDialogHost::reloadAfterRetry()
{
    // A handler that was set replaces the default reload and does not add to it. Without a handler
    // and without a container nothing is reloaded.
    if (m_retrySucceeded) {
        m_retrySucceeded();
    } else if (platform::ProviderContainer* container = ui_kit::ProviderScope::containerOf(this)) {
        reloadCoreDependentHolders(*container);
    }
}

QCoro::Task<void> CoreLibraryErrorDialogHost::retry()
{
    if (m_retrying) {
        co_return;
    }
    // The view may be destroyed while the coroutine is suspended; the guarded pointer reveals that
    // after the co_await, before a member is touched.
    QPointer<CoreLibraryErrorDialogHost> self(this);
    m_retrying = true;
    rebuild();

    const bool ready = co_await m_bootstrap.retryInitLibrary();
    if (!self) {
        co_return;
    }
    // m_retrying is still true during the reload, so a second retry() started from there returns
    // at once.
    if (ready) {
        reloadAfterRetry();
    }
    m_retrying = false;
    // Needed even when the notifier announced no change, as with an unknown documents root: the
    // screen must learn that the retry is over.
    rebuild();
}

} // namespace mirt::shell
