#pragma once
// The core's call machinery behind the thirteen entry points: dispatch by operation number,
// the worker pool, synchronous replies, streams, callbacks and shutdown.

#include "abi/callback_registry.h"
#include "abi/operation_registry.h"
#include "abi/port_poster.h"
#include "abi/worker_pool.h"
#include "vesko/wire/writer.h"

#include <atomic>
#include <cstdint>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vesko/abi.h>

namespace vesko::core {

// Runs operations for the application. The library has one (process()); tests make their own
// with a registry of their own and a fake posting hook.
class CoreRuntime final {
public:
    explicit CoreRuntime(const OperationRegistry& registry);
    ~CoreRuntime();
    CoreRuntime(const CoreRuntime&) = delete;
    CoreRuntime& operator=(const CoreRuntime&) = delete;

    // The library's runtime over OperationRegistry::instance(); never destroyed.
    [[nodiscard]] static CoreRuntime& process();
    // The runtime whose operation runs on the calling thread, or null.
    [[nodiscard]] static CoreRuntime* current() noexcept;
    // True while a synchronous operation runs on the calling thread (it blocks the
    // application's interface thread, so it must not call back into the application).
    [[nodiscard]] static bool inSyncOperation() noexcept;

    // The fault answered when not even a failure reply could be written: kind 3 and the text
    // "the core could not write its answer", laid out once, so that answering it takes no
    // memory. freeSyncReply leaves it alone, and it is not counted among the live replies.
    [[nodiscard]] static std::span<const uint8_t> unwrittenFault() noexcept;
    [[nodiscard]] static VeskoSyncReply unwrittenSyncFault() noexcept;
    // For the test operations: from here on, no failure reply of the call running on this
    // thread can be written (as when memory runs out), so the call answers unwrittenFault().
    static void failFailureRepliesOfThisCall() noexcept;

    void setPostHook(VeskoPostFn hook) noexcept { m_poster.setHook(hook); }
    void setEngineApi(const VeskoEngineApi* api) noexcept { m_callbacks.setEngineApi(api); }

    // Takes over the argument buffer (malloc'd) and posts exactly one reply to replyPort.
    void dispatchAsync(int32_t op, int64_t replyPort, wire::TakenBuffer args);
    // Takes over the argument buffer and answers on the calling thread.
    [[nodiscard]] VeskoSyncReply dispatchSync(int32_t op, wire::TakenBuffer args);
    void freeSyncReply(VeskoSyncReply reply) noexcept;

    [[nodiscard]] CallbackRegistry& callbacks() noexcept { return m_callbacks; }
    [[nodiscard]] const PortPoster& poster() const noexcept { return m_poster; }

    // Stops the workers: waiting callbacks fail, streams see stopRequested(), queued calls
    // are answered with a fault, running ones get a grace period. Later calls answer a fault.
    void shutdown();
    [[nodiscard]] bool isShutDown() const noexcept
    {
        return m_stopping.load(std::memory_order_acquire);
    }

    [[nodiscard]] uint64_t dispatchCount() const noexcept
    {
        return m_dispatchCount.load(std::memory_order_relaxed);
    }
    [[nodiscard]] int64_t liveSyncReplies() const noexcept
    {
        return m_liveSyncReplies.load(std::memory_order_relaxed);
    }

private:
    class ArgsBuffer;
    class ReplyOnce;

    void countDispatch(int32_t op) noexcept;
    // The reply to a call: its result or the failure; none when not even the failure could be
    // written (the caller answers unwrittenFault()). Never throws.
    [[nodiscard]] std::optional<wire::Writer> runCall(const RegisteredOperation& op,
                                                      ArgsBuffer& args) const noexcept;
    // The reply of a failed call, or none when it could not be written. Never throws.
    [[nodiscard]] static std::optional<wire::Writer> failureReply(const RegisteredOperation& op,
                                                                  const std::exception_ptr& failure,
                                                                  bool replyLost) noexcept;
    void runStream(const RegisteredOperation& op, ArgsBuffer& args, ReplyOnce& replyOnce);
    void answerUnavailable(int32_t op, ReplyOnce& replyOnce, ArgsBuffer* args) const;
    // Posts the reply; when the application cannot take it, posts a short fault in its place.
    void postReply(int64_t port, const wire::Writer& reply, std::string_view operation) const;

public:
    // Posts a fault to a reply port; for the entry point when a dispatch failed before the
    // runtime took the call over. Never throws; when the fault cannot be written, posts
    // unwrittenFault().
    void postFault(int64_t port, const std::string& message) const noexcept;
    // Posts unwrittenFault() to a port. Never throws.
    void postUnwrittenFault(int64_t port) const noexcept;

private:

    const OperationRegistry& m_registry;
    PortPoster m_poster;
    CallbackRegistry m_callbacks;
    WorkerPool m_pool;
    std::atomic<bool> m_stopping{false};
    std::atomic<uint64_t> m_dispatchCount{0};
    std::atomic<int64_t> m_liveSyncReplies{0};
};

// Writes the reply of a failed operation: a fault for OperationAborted, malformed wire data
// and unknown exceptions; otherwise an error of the operation's style (a fault for
// operations that have no error payload).
void writeFailureReply(wire::Writer& reply, const std::string& operationName,
                       wire::ErrorStyle errorStyle, const std::exception_ptr& failure);

} // namespace vesko::core
