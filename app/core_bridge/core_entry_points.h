#pragma once

#include "vesko/wire/writer.h"

#include <QLibrary>
#include <QString>
#include <atomic>
#include <memory>
#include <vesko/abi.h>

namespace mirt::core_bridge {

// The thirteen entry points of an opened core library, each looked up by name on its first
// use. A missing one raises CoreLibraryError naming the symbol and how the library was found.
class CoreEntryPoints final {
public:
    CoreEntryPoints(std::unique_ptr<QLibrary> library, QString description);

    [[nodiscard]] const QString& description() const noexcept { return m_description; }

    // Hands the argument buffer over to the core.
    void dispatchAsync(int32_t op, int64_t replyPort, vesko::wire::TakenBuffer args) const;
    [[nodiscard]] VeskoSyncReply dispatchSync(int32_t op, vesko::wire::TakenBuffer args) const;
    void freeSyncReply(VeskoSyncReply reply) const;
    [[nodiscard]] uint8_t* bufferNew(int32_t capacity) const;
    [[nodiscard]] uint8_t* bufferResize(uint8_t* data, int32_t oldCapacity,
                                        int32_t newCapacity) const;
    [[nodiscard]] int32_t contentHash() const;
    void storePostHook(VeskoPostFn post) const;
    void initEngineApi(const VeskoEngineApi* api) const;
    [[nodiscard]] VeskoShutdownFn createShutdownCallback() const;
    void deliverCallbackOutput(int32_t callId, vesko::wire::TakenBuffer output) const;
    [[nodiscard]] uintptr_t handleRegister(void* engineHandle, int64_t callbackPort) const;
    [[nodiscard]] void* handleResolve(uintptr_t handle) const;
    void handleRelease(uintptr_t handle) const;

private:
    template <class Fn> Fn lookup(std::atomic<Fn>& cache, const char* name) const;
    // lookup for an entry point that takes a buffer over: frees it when the lookup fails.
    template <class Fn>
    Fn lookupTaking(std::atomic<Fn>& cache, const char* name,
                    vesko::wire::TakenBuffer buffer) const;

    std::unique_ptr<QLibrary> m_library;
    QString m_description;

    mutable std::atomic<decltype(&core_dispatch_async)> m_dispatchAsync{nullptr};
    mutable std::atomic<decltype(&core_dispatch_sync)> m_dispatchSync{nullptr};
    mutable std::atomic<decltype(&core_free_sync_reply)> m_freeSyncReply{nullptr};
    mutable std::atomic<decltype(&core_buffer_new)> m_bufferNew{nullptr};
    mutable std::atomic<decltype(&core_buffer_resize)> m_bufferResize{nullptr};
    mutable std::atomic<decltype(&core_content_hash)> m_contentHash{nullptr};
    mutable std::atomic<decltype(&core_store_post_hook)> m_storePostHook{nullptr};
    mutable std::atomic<decltype(&core_init_engine_api)> m_initEngineApi{nullptr};
    mutable std::atomic<decltype(&core_create_shutdown_callback)> m_createShutdownCallback{nullptr};
    mutable std::atomic<decltype(&core_deliver_callback_output)> m_deliverCallbackOutput{nullptr};
    mutable std::atomic<decltype(&core_handle_register)> m_handleRegister{nullptr};
    mutable std::atomic<decltype(&core_handle_resolve)> m_handleResolve{nullptr};
    mutable std::atomic<decltype(&core_handle_release)> m_handleRelease{nullptr};
};

} // namespace mirt::core_bridge
