#pragma once

#include <atomic>
#include <memory>

namespace mirt::platform {

// A cancellation flag shared between the party that asks for work and the work itself; copies
// share one flag, and it may be raised from any thread.
class CancelToken final {
public:
    CancelToken() : m_flag(std::make_shared<std::atomic<bool>>(false)) {}

    void cancel() const noexcept { m_flag->store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool isCancelled() const noexcept
    {
        return m_flag->load(std::memory_order_relaxed);
    }

private:
    std::shared_ptr<std::atomic<bool>> m_flag;
};

} // namespace mirt::platform
