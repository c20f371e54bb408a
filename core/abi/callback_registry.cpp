/*
 * Maps handle numbers to the engine's handles and callback ports, and matches the application's
 * answers to the threads waiting for them. A caller records a pending call, posts a message and
 * sleeps on a condition variable; an answer, an abandonment or a shutdown changes the state and
 * wakes it. One mutex guards both tables, but posting and the engine's delete function run outside
 * it.
 */
#include "abi/callback_registry.h"

#include "abi/operation_error.h"

#include <limits>
#include <string>

namespace vesko::core {

namespace {

constexpr int64_t kCallMessage = 2;
constexpr int64_t kReleaseMessage = 0;

} // namespace

uintptr_t CallbackRegistry::registerHandle(void* engineHandle, int64_t callbackPort)
{
    std::lock_guard lock(m_mutex);
    // Numbers start at 1 and are not reused after a release, so a stale handle finds nothing
    // instead of another function.
    const uintptr_t handle = m_nextHandle++;
    m_handles.emplace(handle, Entry{engineHandle, callbackPort, false});
    return handle;
}

void* CallbackRegistry::resolve(uintptr_t handle) const
{
    const auto found = entry(handle);
    return found ? found->engineHandle : nullptr;
}

// Returns a copy, so the caller can use the port without the lock even if the entry is released
// meanwhile.
std::optional<CallbackRegistry::Entry> CallbackRegistry::entry(uintptr_t handle) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_handles.find(handle);
    if (it == m_handles.end()) {
        return std::nullopt;
    }
    return it->second;
}

void CallbackRegistry::release(uintptr_t handle)
{
    void* engineHandle = nullptr;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_handles.find(handle);
        if (it == m_handles.end()) {
            return;
        }
        // Taking the pointer and erasing the entry under one lock means that of two concurrent
        // releases only one reaches the engine.
        engineHandle = it->second.engineHandle;
        m_handles.erase(it);
    }
    const VeskoEngineApi* api = m_engineApi.load(std::memory_order_acquire);
    if (api != nullptr && api->deletePersistentHandle != nullptr && engineHandle != nullptr) {
        api->deletePersistentHandle(engineHandle);
    }
}

QByteArray CallbackRegistry::call(uintptr_t handle, const QByteArray& input)
{
    const auto target = entry(handle);
    if (!target) {
        throw OperationAborted("function handle " + std::to_string(handle) + " is not registered");
    }

    int32_t callId = 0;
    {
        std::lock_guard lock(m_mutex);
        if (m_shuttingDown) {
            throw OperationAborted("the core is shutting down");
        }
        // Looked up again because target is a copy taken before this lock, and abandon may have
        // run since.
        if (const auto it = m_handles.find(handle); it != m_handles.end() && it->second.abandoned) {
            throw OperationAborted("the application did not answer in time");
        }
        callId = m_nextCallId;
        // Wraps from 2147483647 to 1, which avoids signed overflow and keeps ids positive.
        m_nextCallId = m_nextCallId == std::numeric_limits<int32_t>::max() ? 1 : m_nextCallId + 1;
        // Recorded before posting: the answer can arrive before postList returns, and deliver
        // drops ids it does not find.
        m_pending.emplace(callId, PendingCall{handle, std::nullopt, false});
    }

    const auto* inputData = reinterpret_cast<const uint8_t*>(input.constData());
    const bool posted = m_poster.postList(
        target->port, {kCallMessage, static_cast<int64_t>(handle), int64_t{callId},
                       std::span<const uint8_t>(inputData, static_cast<size_t>(input.size()))});

    std::unique_lock lock(m_mutex);
    if (!posted) {
        m_pending.erase(callId);
        throw OperationAborted("the application's callback port " + std::to_string(target->port) +
                               " did not accept the call");
    }
    // The condition is tested before sleeping, so an answer that came before this lock is not
    // missed. All callers share one condition variable, and each wakes to check its own entry.
    m_delivered.wait(lock, [&] {
        const PendingCall& pending = m_pending[callId];
        return m_shuttingDown || pending.abandoned || pending.output.has_value();
    });
    std::optional<QByteArray> output = std::move(m_pending[callId].output);
    const bool abandoned = m_pending[callId].abandoned;
    m_pending.erase(callId);
    // Output that has arrived is returned even if shutdown began in the meantime.
    if (!output) {
        throw OperationAborted(abandoned ? "the application did not answer in time"
                                         : "the core is shutting down");
    }
    return std::move(*output);
}

void CallbackRegistry::postRelease(uintptr_t handle) const
{
    // The entry stays in the table here; release removes it.
    const auto target = entry(handle);
    if (target) {
        m_poster.postList(target->port, {kReleaseMessage, static_cast<int64_t>(handle)});
    }
}

void CallbackRegistry::abandon(uintptr_t handle)
{
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_handles.find(handle); it != m_handles.end()) {
            it->second.abandoned = true;
        }
        // Waiting threads look at their pending call, not at the handle's entry, so both need the
        // mark. A call already answered keeps its output.
        for (auto& [callId, pending] : m_pending) {
            if (pending.handle == handle && !pending.output) {
                pending.abandoned = true;
            }
        }
    }
    m_delivered.notify_all();
}

void CallbackRegistry::deliver(int32_t callId, QByteArray output)
{
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_pending.find(callId);
        // The first answer wins; a repeated one must not replace output the waiter is about to
        // take.
        if (it == m_pending.end() || it->second.output) {
            return;
        }
        it->second.output = std::move(output);
    }
    m_delivered.notify_all();
}

void CallbackRegistry::shutdown()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex so that a waiter cannot miss it between testing its condition and
        // going to sleep.
        m_shuttingDown = true;
    }
    m_delivered.notify_all();
}

} // namespace vesko::core
