#pragma once
// Posts messages to the application's ports through the hook it stored with
// core_store_post_hook. Thread-safe; the hook copies what it is given.

#include <atomic>
#include <cstdint>
#include <span>
#include <variant>
#include <vector>
#include <vesko/abi.h>

namespace vesko::core {

// Sends byte-array and list messages to application ports.
class PortPoster final {
public:
    // One item of a list message: an integer or bytes (borrowed for the duration of the post).
    using Item = std::variant<int64_t, std::span<const uint8_t>>;

    void setHook(VeskoPostFn hook) noexcept { m_hook.store(hook, std::memory_order_release); }
    [[nodiscard]] bool hasHook() const noexcept
    {
        return m_hook.load(std::memory_order_acquire) != nullptr;
    }

    // False when no hook is stored or the port is closed.
    bool postBytes(int64_t port, std::span<const uint8_t> bytes) const;
    bool postList(int64_t port, const std::vector<Item>& items) const;

private:
    std::atomic<VeskoPostFn> m_hook{nullptr};
};

} // namespace vesko::core
