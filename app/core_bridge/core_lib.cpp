/*
 * Brings up the native core and gives access to its operations. init opens the library, compares
 * content hashes, connects the hooks and binds the wire last, so isInitialised turns true only
 * after the earlier steps passed. The shutdown callback is process-wide state shared by all
 * CoreLib objects.
 */
#include "core_bridge/core_lib.h"

#include "core_bridge/core_lib_api_impl.h"
#include "core_bridge/core_lib_state_error.h"
#include "core_bridge/core_library_locator.h"
#include "platform/ports.h"
#include "vesko/wire/operations.h"

#include <QCoreApplication>
#include <atomic>

namespace mirt::core_bridge {

namespace {

std::atomic<VeskoShutdownFn> g_shutdownCallback{nullptr};

void runCoreShutdown()
{
    // exchange takes the pointer and clears it, so a stored callback runs at most once; null is
    // skipped.
    if (const VeskoShutdownFn shutdown = g_shutdownCallback.exchange(nullptr)) {
        shutdown(nullptr);
    }
}

// Once per process: the core stops its workers when the application object is destroyed.
void attachShutdownCallback(const CoreEntryPoints& entryPoints)
{
    static std::atomic<bool> attached{false};
    // exchange answers the previous value, so a second CoreLib in the process returns here without
    // registering the routine again.
    if (attached.exchange(true)) {
        return;
    }
    g_shutdownCallback.store(entryPoints.createShutdownCallback());
    qAddPostRoutine(&runCoreShutdown);
}

} // namespace

CoreLib& CoreLib::instance()
{
    // Never destroyed: the core may still post to the layer's ports while the process exits.
    static auto* lib = new CoreLib();
    return *lib;
}

CoreLib::CoreLib() : m_api(std::make_unique<CoreLibApiImpl>(m_wire)) {}

CoreLib::~CoreLib() = default;

CoreLibApi& CoreLib::api() noexcept
{
    // A fake wins even before init, so tests need no library.
    return m_fakeApi ? *m_fakeApi : *m_api;
}

QCoro::Task<void> CoreLib::init()
{
    if (isInitialised()) {
        throw CoreLibStateError(
            QStringLiteral("The binding layer must not be initialised twice: CoreLib::init() "
                           "already succeeded"));
    }

    OpenedCoreLibrary opened = CoreLibraryLocator::open();
    auto entryPoints =
        std::make_shared<CoreEntryPoints>(std::move(opened.library), opened.description);

    // Checked before the hooks are connected, so a mismatched core never receives them.
    const int32_t coreHash = entryPoints->contentHash();
    if (coreHash != vesko::wire::kContentHash) {
        throw CoreLibStateError(
            QStringLiteral("Content hash mismatch: the application was built with %1 but the "
                           "native core (loaded %2) reports %3; the application and the core "
                           "were built from different operation tables")
                .arg(vesko::wire::kContentHash)
                .arg(entryPoints->description())
                .arg(coreHash));
    }

    entryPoints->storePostHook(&vesko_post_message);
    entryPoints->initEngineApi(platform::engineApi());
    attachShutdownCallback(*entryPoints);

    m_description = entryPoints->description();
    // The move empties entryPoints, so the shutdown callback and description must be taken first.
    m_wire.bind(std::move(entryPoints));
    co_return;
}

} // namespace mirt::core_bridge
