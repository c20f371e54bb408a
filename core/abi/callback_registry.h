#pragma once
// Handles to application functions and the calls the core makes through them.
//
// The application registers a function (core_handle_register) with its callback port. An
// operation calls it with CallbackFunction::call, which posts (2, handle, call id, input) to
// that port and blocks the calling core thread until core_deliver_callback_output answers the
// call id. When the operation no longer needs the function it posts (0, handle); the
// application then calls core_handle_release, which drops the engine's persistent handle.

#include "abi/port_poster.h"

#include <QByteArray>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vesko/abi.h>

namespace vesko::core {

// The core's table of function handles and of callback calls waiting for their output.
class CallbackRegistry final {
public:
    explicit CallbackRegistry(const PortPoster& poster) : m_poster(poster) {}

    void setEngineApi(const VeskoEngineApi* api) noexcept
    {
        m_engineApi.store(api, std::memory_order_release);
    }

    [[nodiscard]] uintptr_t registerHandle(void* engineHandle, int64_t callbackPort);
    [[nodiscard]] void* resolve(uintptr_t handle) const;
    // Forgets the handle and deletes the engine's persistent handle.
    void release(uintptr_t handle);

    // Calls the function behind the handle with wire-encoded input and returns its output
    // (the kind byte and payload the application wrote). Blocks until the output arrives;
    // throws when the handle is unknown, the port is closed or the core shuts down.
    [[nodiscard]] QByteArray call(uintptr_t handle, const QByteArray& input);
    // Posts the release message for a handle the core no longer needs.
    void postRelease(uintptr_t handle) const;
    // Gives up on the handle's calls: waiting ones fail at once and later ones fail without
    // being made. For an operation that stops waiting for an application that does not answer.
    void abandon(uintptr_t handle);

    // The application's answer to a call; unknown or late call ids are ignored.
    void deliver(int32_t callId, QByteArray output);

    // Wakes every waiting call with a failure; later calls fail at once.
    void shutdown();

private:
    struct Entry {
        void* engineHandle;
        int64_t port;
        bool abandoned = false;
    };
    struct PendingCall {
        uintptr_t handle = 0;
        std::optional<QByteArray> output;
        bool abandoned = false;
    };

    [[nodiscard]] std::optional<Entry> entry(uintptr_t handle) const;

    const PortPoster& m_poster;
    std::atomic<const VeskoEngineApi*> m_engineApi{nullptr};

    mutable std::mutex m_mutex;
    std::condition_variable m_delivered;
    std::unordered_map<uintptr_t, Entry> m_handles;
    std::map<int32_t, PendingCall> m_pending;
    uintptr_t m_nextHandle = 1;
    int32_t m_nextCallId = 1;
    bool m_shuttingDown = false;
};

} // namespace vesko::core
