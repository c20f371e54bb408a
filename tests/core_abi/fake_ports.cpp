/*
 * Plays the application's end of the ports: post() copies each accepted message into a queue for
 * its port, and next() takes them out in order, waiting if there is none. One mutex guards the
 * queues and the sets of refusing ports, since posts may come from other threads while a test
 * waits.
 */
#include "fake_ports.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>

namespace fake_ports {

namespace {

std::mutex g_mutex;
std::condition_variable g_posted;
std::map<int64_t, std::deque<Message>> g_messages;
std::set<int64_t> g_closed;
std::set<int64_t> g_refuseNext;
// Not cleared by reset(), so tests compare it with an earlier value.
std::atomic<int64_t> g_liveHandles{0};

void* newHandle(void* object)
{
    ++g_liveHandles;
    return object;
}
void deleteHandle(void*)
{
    --g_liveHandles;
}
void* resolveHandle(void* handle)
{
    return handle;
}

const VeskoEngineApi kApi{1, &newHandle, &deleteHandle, &resolveHandle};

} // namespace

bool post(int64_t port, const VeskoMessage* message)
{
    Message copy;
    copy.isList = message->isList != 0;
    if (copy.isList) {
        for (int32_t i = 0; i < message->count; ++i) {
            const VeskoValue& value = message->items[i];
            if (value.kind == VESKO_VALUE_INT64) {
                copy.items.emplace_back(value.integer);
            } else {
                copy.items.emplace_back(QByteArray(reinterpret_cast<const char*>(value.data),
                                                   static_cast<qsizetype>(value.len)));
            }
        }
    } else {
        copy.bytes = QByteArray(reinterpret_cast<const char*>(message->data),
                                static_cast<qsizetype>(message->len));
    }
    {
        std::lock_guard lock(g_mutex);
        // A closed port is tested first and leaves a one-time refusal unused; otherwise erase()
        // removes the mark in the same step that refuses.
        if (g_closed.contains(port) || g_refuseNext.erase(port) > 0) {
            return false;
        }
        g_messages[port].push_back(std::move(copy));
    }
    // Waiters may want different ports, so waking just one could wake the wrong one.
    g_posted.notify_all();
    return true;
}

void refuseNext(int64_t port)
{
    std::lock_guard lock(g_mutex);
    g_refuseNext.insert(port);
}

void closePort(int64_t port)
{
    std::lock_guard lock(g_mutex);
    g_closed.insert(port);
}

std::optional<Message> next(int64_t port, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(g_mutex);
    // The condition is checked before waiting, so a message posted earlier is returned at once.
    if (!g_posted.wait_for(lock, timeout, [port] { return !g_messages[port].empty(); })) {
        return std::nullopt;
    }
    Message message = std::move(g_messages[port].front());
    g_messages[port].pop_front();
    return message;
}

void reset()
{
    std::lock_guard lock(g_mutex);
    g_messages.clear();
    g_closed.clear();
    g_refuseNext.clear();
}

const VeskoEngineApi* engineApi()
{
    return &kApi;
}

int64_t livePersistentHandles()
{
    return g_liveHandles.load();
}

} // namespace fake_ports
