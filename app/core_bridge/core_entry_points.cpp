/*
 * Forwards calls to the functions exported by the loaded core library, resolving each symbol by
 * name on first use and caching its pointer in an atomic member. Methods fetch the pointer through
 * lookup, or through lookupTaking where an argument buffer changes hands, and call it at once. A
 * missing symbol therefore surfaces from the first call that needs it, not from the constructor.
 */
#include "core_bridge/core_entry_points.h"

#include "core_bridge/core_library_error.h"
#include "platform/logging.h"

#include <cstdlib>

namespace mirt::core_bridge {

// Resolves nothing yet; the library object is kept because later first uses still resolve through
// it.
CoreEntryPoints::CoreEntryPoints(std::unique_ptr<QLibrary> library, QString description)
    : m_library(std::move(library)), m_description(std::move(description))
{}

template <class Fn> Fn CoreEntryPoints::lookup(std::atomic<Fn>& cache, const char* name) const
{
    // Null marks a symbol not resolved yet. A failed lookup stores nothing, so the next call tries
    // again.
    Fn fn = cache.load(std::memory_order_acquire);
    if (fn != nullptr) {
        return fn;
    }
    // resolve loads the library first if that has not happened, and answers null both when loading
    // fails and when the symbol is absent; errorString in the message tells which.
    fn = reinterpret_cast<Fn>(m_library->resolve(name));
    if (fn == nullptr) {
        throw CoreLibraryError(
            QStringLiteral("Failed to look up symbol %1: %2\nThe native core library may not "
                           "have been loaded correctly (loaded %3).\n%4")
                .arg(QString::fromLatin1(name), m_library->errorString(), m_description,
                     platform::Logging::captureStackTrace(1)));
    }
    cache.store(fn, std::memory_order_release);
    return fn;
}

template <class Fn>
Fn CoreEntryPoints::lookupTaking(std::atomic<Fn>& cache, const char* name,
                                 vesko::wire::TakenBuffer buffer) const
{
    // Only a failed lookup frees the buffer. Once the pointer is returned, the calling method
    // passes data, capacity and used on, and the buffer is the core's.
    try {
        return lookup(cache, name);
    } catch (...) {
        // The core never saw the buffer, so it is still ours to free (core_buffer_new is
        // malloc in the same process).
        std::free(buffer.data);
        throw;
    }
}

void CoreEntryPoints::dispatchAsync(int32_t op, int64_t replyPort,
                                    vesko::wire::TakenBuffer args) const
{
    // lookupTaking has returned before the core function is entered, so its cleanup cannot free a
    // buffer the core already holds.
    lookupTaking(m_dispatchAsync, "core_dispatch_async", args)(op, replyPort, args.data,
                                                               args.capacity, args.used);
}

VeskoSyncReply CoreEntryPoints::dispatchSync(int32_t op, vesko::wire::TakenBuffer args) const
{
    return lookupTaking(m_dispatchSync, "core_dispatch_sync", args)(op, args.data, args.capacity,
                                                                    args.used);
}

void CoreEntryPoints::freeSyncReply(VeskoSyncReply reply) const
{
    lookup(m_freeSyncReply, "core_free_sync_reply")(reply);
}

uint8_t* CoreEntryPoints::bufferNew(int32_t capacity) const
{
    return lookup(m_bufferNew, "core_buffer_new")(capacity);
}

uint8_t* CoreEntryPoints::bufferResize(uint8_t* data, int32_t oldCapacity,
                                       int32_t newCapacity) const
{
    return lookup(m_bufferResize, "core_buffer_resize")(data, oldCapacity, newCapacity);
}

int32_t CoreEntryPoints::contentHash() const
{
    return lookup(m_contentHash, "core_content_hash")();
}

void CoreEntryPoints::storePostHook(VeskoPostFn post) const
{
    lookup(m_storePostHook, "core_store_post_hook")(post);
}

void CoreEntryPoints::initEngineApi(const VeskoEngineApi* api) const
{
    (void)lookup(m_initEngineApi, "core_init_engine_api")(api);
}

VeskoShutdownFn CoreEntryPoints::createShutdownCallback() const
{
    // Only fetches the function; nothing shuts down until the returned pointer is called, which
    // CoreLib arranges through a post routine.
    return lookup(m_createShutdownCallback, "core_create_shutdown_callback")();
}

void CoreEntryPoints::deliverCallbackOutput(int32_t callId, vesko::wire::TakenBuffer output) const
{
    lookupTaking(m_deliverCallbackOutput, "core_deliver_callback_output", output)(
        callId, output.data, output.capacity, output.used);
}

uintptr_t CoreEntryPoints::handleRegister(void* engineHandle, int64_t callbackPort) const
{
    return lookup(m_handleRegister, "core_handle_register")(engineHandle, callbackPort);
}

void* CoreEntryPoints::handleResolve(uintptr_t handle) const
{
    return lookup(m_handleResolve, "core_handle_resolve")(handle);
}

void CoreEntryPoints::handleRelease(uintptr_t handle) const
{
    lookup(m_handleRelease, "core_handle_release")(handle);
}

} // namespace mirt::core_bridge
