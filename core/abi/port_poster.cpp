/*
 * Wraps bytes or a list of items in a VeskoMessage and calls the stored hook with it. The message
 * and the value array live only as long as the call, and the payload bytes stay the caller's.
 */
#include "abi/port_poster.h"

namespace vesko::core {

bool PortPoster::postBytes(int64_t port, std::span<const uint8_t> bytes) const
{
    // Loaded once, so the check and the call use the same pointer even if setHook runs in between.
    const VeskoPostFn hook = m_hook.load(std::memory_order_acquire);
    if (hook == nullptr) {
        return false;
    }
    const VeskoMessage message{0, bytes.data(), static_cast<int64_t>(bytes.size()), nullptr, 0};
    return hook(port, &message);
}

bool PortPoster::postList(int64_t port, const std::vector<Item>& items) const
{
    const VeskoPostFn hook = m_hook.load(std::memory_order_acquire);
    if (hook == nullptr) {
        return false;
    }
    std::vector<VeskoValue> values;
    values.reserve(items.size());
    for (const Item& item : items) {
        if (const auto* integer = std::get_if<int64_t>(&item)) {
            values.push_back({VESKO_VALUE_INT64, *integer, nullptr, 0});
        } else {
            const auto bytes = std::get<std::span<const uint8_t>>(item);
            values.push_back(
                {VESKO_VALUE_BYTES, 0, bytes.data(), static_cast<int64_t>(bytes.size())});
        }
    }
    // An empty item list is valid and gives a count of 0.
    const VeskoMessage message{1, nullptr, 0, values.data(), static_cast<int32_t>(values.size())};
    return hook(port, &message);
}

} // namespace vesko::core
