// The thirteen exported entry points of libvesko_core.so. Each forwards to the process's
// CoreRuntime and never lets an exception cross the C boundary.

#include "abi/core_runtime.h"
#include "vesko/wire/operations.h"

#include <QLoggingCategory>
#include <cstdlib>
#include <exception>
#include <string>
#include <vesko/abi.h>

Q_LOGGING_CATEGORY(lcEntryPoints, "vesko.core.abi")

using vesko::core::CoreRuntime;

namespace {

void shutdownCore(void* /*context*/)
{
    try {
        CoreRuntime::process().shutdown();
    } catch (const std::exception& error) {
        qCCritical(lcEntryPoints) << "shutdown failed:" << error.what();
    }
}

void logUnexpected(const char* entryPoint)
{
    try {
        throw;
    } catch (const std::exception& error) {
        qCCritical(lcEntryPoints) << entryPoint << "failed:" << error.what();
    } catch (...) {
        qCCritical(lcEntryPoints) << entryPoint << "failed with an unknown error";
    }
}

} // namespace

extern "C" {

void core_dispatch_async(int32_t op, int64_t replyPort, uint8_t* buffer, int32_t capacity,
                         int32_t used)
{
    try {
        CoreRuntime::process().dispatchAsync(op, replyPort, {buffer, capacity, used});
    } catch (...) {
        // The runtime throws only before it took the call over (and then freed the buffer):
        // nothing has answered yet, and the application waits for exactly one reply.
        logUnexpected("core_dispatch_async");
        try {
            CoreRuntime::process().postFault(replyPort, "the core could not take the call of "
                                                        "operation number " +
                                                            std::to_string(op));
        } catch (...) {
            logUnexpected("core_dispatch_async");
        }
    }
}

VeskoSyncReply core_dispatch_sync(int32_t op, uint8_t* buffer, int32_t capacity, int32_t used)
{
    try {
        return CoreRuntime::process().dispatchSync(op, {buffer, capacity, used});
    } catch (...) {
        // The application decodes every reply it gets; this one needs no memory.
        logUnexpected("core_dispatch_sync");
        return CoreRuntime::unwrittenSyncFault();
    }
}

void core_free_sync_reply(VeskoSyncReply reply)
{
    CoreRuntime::process().freeSyncReply(reply);
}

uint8_t* core_buffer_new(int32_t capacity)
{
    return static_cast<uint8_t*>(std::malloc(capacity > 0 ? static_cast<size_t>(capacity) : 1));
}

uint8_t* core_buffer_resize(uint8_t* buffer, int32_t /*oldCapacity*/, int32_t newCapacity)
{
    // realloc keeps the old block valid when it fails; the caller then still owns it.
    return static_cast<uint8_t*>(
        std::realloc(buffer, newCapacity > 0 ? static_cast<size_t>(newCapacity) : 1));
}

int32_t core_content_hash(void)
{
    return vesko::wire::kContentHash;
}

void core_store_post_hook(VeskoPostFn post)
{
    CoreRuntime::process().setPostHook(post);
}

intptr_t core_init_engine_api(const VeskoEngineApi* api)
{
    CoreRuntime::process().setEngineApi(api);
    return 0;
}

VeskoShutdownFn core_create_shutdown_callback(void)
{
    return &shutdownCore;
}

void core_deliver_callback_output(int32_t callId, uint8_t* buffer, int32_t capacity, int32_t used)
{
    try {
        QByteArray output;
        if (buffer != nullptr && used > 0 && used <= capacity) {
            output = QByteArray(reinterpret_cast<const char*>(buffer), used);
        }
        std::free(buffer);
        CoreRuntime::process().callbacks().deliver(callId, std::move(output));
    } catch (...) {
        logUnexpected("core_deliver_callback_output");
    }
}

uintptr_t core_handle_register(void* engineHandle, int64_t callbackPort)
{
    try {
        return CoreRuntime::process().callbacks().registerHandle(engineHandle, callbackPort);
    } catch (...) {
        logUnexpected("core_handle_register");
        return 0;
    }
}

void* core_handle_resolve(uintptr_t handle)
{
    try {
        return CoreRuntime::process().callbacks().resolve(handle);
    } catch (...) {
        logUnexpected("core_handle_resolve");
        return nullptr;
    }
}

void core_handle_release(uintptr_t handle)
{
    try {
        CoreRuntime::process().callbacks().release(handle);
    } catch (...) {
        logUnexpected("core_handle_release");
    }
}

} // extern "C"
