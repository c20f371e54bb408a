#pragma once

#include "platform/notifier.h"
#include "platform/provider.h"

#include <QString>
#include <exception>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::shell {

// The outcome of bringing up the native core: ready on a documents root, or why not.
struct CoreLibraryBootstrapState {
    bool isReady = false;
    // Empty when no documents root was found.
    QString documentsPath;
    // Absent when ready.
    std::exception_ptr error;
    QString stackTrace;

    [[nodiscard]] static CoreLibraryBootstrapState ready(QString documentsPath)
    {
        return {true, std::move(documentsPath), nullptr, {}};
    }
    [[nodiscard]] static CoreLibraryBootstrapState
    failed(QString documentsPath, std::exception_ptr error, QString stackTrace)
    {
        return {false, std::move(documentsPath), std::move(error), std::move(stackTrace)};
    }

    // The error's text form, or empty when there is none.
    [[nodiscard]] QString errorText() const;
};

// Stores the start-up state for the holder that is created next; a holder that exists
// already keeps its state.
void seedCoreLibraryBootstrap(CoreLibraryBootstrapState state);
// Forgets the seeded state; for tests that start more than one container in a process.
void resetCoreLibraryBootstrapSeedForTesting();

// Holds the core's bootstrap outcome for the whole process; only a retry replaces it.
class CoreLibraryBootstrapNotifier : public platform::Notifier<CoreLibraryBootstrapState> {
    Q_OBJECT
public:
    // Initialises the core on a documents root; by default the binding layer's initLibrary,
    // after loading the library first when it never loaded.
    using InitLibrary = std::function<QCoro::Task<void>(QString documentsPath)>;

    explicit CoreLibraryBootstrapNotifier(InitLibrary initLibrary = {});

    // Initialises the core again on the kept documents root; a library that failed to load is
    // loaded first, one that loaded is not loaded again. Answers whether the core is now ready;
    // false at once, with the state unchanged, when no documents root is known. Never throws; a
    // failure becomes the state's new error.
    [[nodiscard]] QCoro::Task<bool> retryInitLibrary();

protected:
    // Every replacement is a new outcome, even with the same texts.
    [[nodiscard]] bool updateShouldNotify(const CoreLibraryBootstrapState&,
                                          const CoreLibraryBootstrapState&) const override
    {
        return true;
    }

private:
    InitLibrary m_initLibrary;
};

inline const platform::Provider<CoreLibraryBootstrapNotifier> coreLibraryBootstrapProvider{
    "coreLibraryBootstrapProvider"};

} // namespace mirt::shell
