#pragma once

#include <functional>
#include <memory>
#include <type_traits>

namespace mirt::engine {

// An optional host callback compared by identity: two hooks are equal when they are copies
// of the same registration (callables themselves cannot be compared).
template <typename Signature> class EditingHook final {
public:
    EditingHook() = default;
    template <typename F>
    requires(!std::is_same_v<std::decay_t<F>, EditingHook> &&
             std::is_constructible_v<std::function<Signature>, F>)
        EditingHook(
            F callback) // NOLINT(google-explicit-constructor): built from a lambda on purpose
    {
        std::function<Signature> function(std::move(callback));
        if (function)
            m_callback = std::make_shared<const std::function<Signature>>(std::move(function));
    }

    [[nodiscard]] explicit operator bool() const { return m_callback != nullptr; }

    template <typename... Args> auto operator()(Args&&... args) const
    {
        return (*m_callback)(std::forward<Args>(args)...);
    }

    [[nodiscard]] bool operator==(const EditingHook& other) const
    {
        return m_callback == other.m_callback;
    }

    [[nodiscard]] std::size_t identity() const
    {
        return reinterpret_cast<std::size_t>(m_callback.get());
    }

private:
    std::shared_ptr<const std::function<Signature>> m_callback;
};

} // namespace mirt::engine
