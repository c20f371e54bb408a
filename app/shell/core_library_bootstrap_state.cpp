/*
 * Holds the outcome of loading the core library and lets the user try again. Start-up stores its
 * result as a seed, the notifier takes that as its first state, and retryInitLibrary replaces it
 * with ready or failed.
 */
#include "shell/core_library_bootstrap_state.h"

#include "core_bridge/core_lib.h"
#include "editor/editor_time_zone.h"
#include "platform/logging.h"

#include <optional>

MIRT_LOGGING_CATEGORY(lcCoreBootstrap, "mirt.shell.core_bootstrap")

namespace mirt::shell {

namespace {
std::optional<CoreLibraryBootstrapState>& seededState()
{
    static std::optional<CoreLibraryBootstrapState> state;
    return state;
}
} // namespace

QString CoreLibraryBootstrapState::errorText() const
{
    return error ? platform::Logging::describe(error) : QString();
}

void seedCoreLibraryBootstrap(CoreLibraryBootstrapState state)
{
    seededState() = std::move(state);
}

void resetCoreLibraryBootstrapSeedForTesting()
{
    seededState().reset();
}

// The seed is copied once, here: seeding afterwards does not change an existing notifier. Without
// a seed the state is a default one.
CoreLibraryBootstrapNotifier::CoreLibraryBootstrapNotifier(InitLibrary initLibrary)
    : platform::Notifier<CoreLibraryBootstrapState>(
          seededState().value_or(CoreLibraryBootstrapState{})),
      m_initLibrary(std::move(initLibrary))
{
    // A function passed in replaces the whole default sequence, the library load included.
    if (!m_initLibrary) {
        m_initLibrary = [](QString documentsPath) -> QCoro::Task<void> {
            core_bridge::CoreLib& lib = core_bridge::CoreLib::instance();
            if (!lib.isInitialised()) {
                // The library itself did not load at start-up: load it now, so that a core put
                // back in place is found and a failure reports why it still cannot be loaded.
                co_await lib.init();
                // Start-up skipped the time-zone lookup with the library; it never fails.
                (void)editor::initTimeZone();
            }
            co_await lib.api().initLibrary(std::move(documentsPath));
        };
    }
}

QCoro::Task<bool> CoreLibraryBootstrapNotifier::retryInitLibrary()
{
    // The path comes from the current state; if it is blank, the retry returns false and leaves
    // the state as it was.
    const QString documentsPath = state().documentsPath.trimmed();
    if (documentsPath.isEmpty()) {
        co_return false;
    }
    try {
        // Called inside the try block so that an exception thrown before the task even exists is
        // handled like one from awaiting it.
        QCoro::Task<void> init = m_initLibrary(documentsPath);
        co_await std::move(init);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        const QString stack = platform::Logging::captureStackTrace();
        qCCritical(lcCoreBootstrap).noquote() << platform::Logging::formatFailure(
            QStringLiteral("Retrying core library initialisation failed:"),
            platform::Logging::describe(error), stack);
        // The path goes along with the error because the next retry reads it from the state again.
        setState(CoreLibraryBootstrapState::failed(documentsPath, error, stack));
        co_return false;
    }
    qCInfo(lcCoreBootstrap).noquote()
        << QStringLiteral("Retrying core library initialisation succeeded: ") + documentsPath;
    // The state changes before the caller receives true, so reloads started on that result already
    // find the core marked ready.
    setState(CoreLibraryBootstrapState::ready(documentsPath));
    co_return true;
}

} // namespace mirt::shell
