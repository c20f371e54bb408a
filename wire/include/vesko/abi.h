#pragma once
// The C boundary between the application and libvesko_core.so. Both sides compile this
// header; everything else crosses as bytes in the wire encoding.

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(VESKO_CORE_BUILDING)
#define VESKO_CORE_EXPORT __attribute__((visibility("default")))
#else
#define VESKO_CORE_EXPORT
#endif

// Reply of a synchronous call; the core owns the bytes until core_free_sync_reply.
typedef struct VeskoSyncReply {
    uint8_t* ptr;
    int32_t len;
} VeskoSyncReply;

enum { VESKO_VALUE_INT64 = 0, VESKO_VALUE_BYTES = 1 };

// One item of a list message: an integer or a byte array.
typedef struct VeskoValue {
    int32_t kind;
    int64_t integer;
    const uint8_t* data;
    int64_t len;
} VeskoValue;

// A message posted to a port: a byte array (isList == 0) or a list of values.
// The poster keeps ownership; the receiver copies what it needs before returning.
typedef struct VeskoMessage {
    int32_t isList;
    const uint8_t* data;
    int64_t len;
    const VeskoValue* items;
    int32_t count;
} VeskoMessage;

// Posts a copy of the message to a port; callable from any thread. False when the port is closed.
typedef bool (*VeskoPostFn)(int64_t port, const VeskoMessage* message);

// The engine's native interface: persistent handles to application objects.
typedef struct VeskoEngineApi {
    int32_t version;
    void* (*newPersistentHandle)(void* object);
    void (*deletePersistentHandle)(void* handle);
    void* (*resolvePersistentHandle)(void* handle);
} VeskoEngineApi;

typedef void (*VeskoShutdownFn)(void* context);

VESKO_CORE_EXPORT void core_dispatch_async(int32_t op, int64_t replyPort, uint8_t* buffer,
                                           int32_t capacity, int32_t used);
VESKO_CORE_EXPORT VeskoSyncReply core_dispatch_sync(int32_t op, uint8_t* buffer, int32_t capacity,
                                                    int32_t used);
VESKO_CORE_EXPORT void core_free_sync_reply(VeskoSyncReply reply);
VESKO_CORE_EXPORT uint8_t* core_buffer_new(int32_t capacity);
VESKO_CORE_EXPORT uint8_t* core_buffer_resize(uint8_t* buffer, int32_t oldCapacity,
                                              int32_t newCapacity);
VESKO_CORE_EXPORT int32_t core_content_hash(void);
VESKO_CORE_EXPORT void core_store_post_hook(VeskoPostFn post);
VESKO_CORE_EXPORT intptr_t core_init_engine_api(const VeskoEngineApi* api);
VESKO_CORE_EXPORT VeskoShutdownFn core_create_shutdown_callback(void);
VESKO_CORE_EXPORT void core_deliver_callback_output(int32_t callId, uint8_t* buffer,
                                                    int32_t capacity, int32_t used);
VESKO_CORE_EXPORT uintptr_t core_handle_register(void* engineHandle, int64_t callbackPort);
VESKO_CORE_EXPORT void* core_handle_resolve(uintptr_t handle);
VESKO_CORE_EXPORT void core_handle_release(uintptr_t handle);

#ifdef __cplusplus
}
#endif
