#pragma once

#include <QString>
#include <optional>
#include <utility>

namespace mirt::platform {

// A value that is loading, has arrived, or failed with an error text. A reload may carry the
// previous value so that a screen keeps showing it while the new one comes.
template <typename T> class AsyncValue final {
public:
    enum class Kind { Loading, Data, Error };

    AsyncValue() = default; // loading without a value

    [[nodiscard]] static AsyncValue loading() { return AsyncValue(); }
    [[nodiscard]] static AsyncValue data(T value)
    {
        AsyncValue result;
        result.m_kind = Kind::Data;
        result.m_value = std::move(value);
        return result;
    }
    [[nodiscard]] static AsyncValue error(QString message)
    {
        AsyncValue result;
        result.m_kind = Kind::Error;
        result.m_error = std::move(message);
        return result;
    }

    // This loading or error value, keeping the value of `previous` when it had one.
    [[nodiscard]] AsyncValue withPrevious(const AsyncValue& previous) const
    {
        AsyncValue result = *this;
        if (m_kind != Kind::Data && previous.m_value) {
            result.m_value = previous.m_value;
        }
        return result;
    }

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }
    [[nodiscard]] bool isLoading() const noexcept { return m_kind == Kind::Loading; }
    [[nodiscard]] bool hasError() const noexcept { return m_kind == Kind::Error; }
    // Also true while reloading or after an error when a previous value was kept.
    [[nodiscard]] bool hasValue() const noexcept { return m_value.has_value(); }

    [[nodiscard]] const T& value() const
    {
        Q_ASSERT(m_value);
        return *m_value;
    }
    [[nodiscard]] const T* valueOrNull() const noexcept { return m_value ? &*m_value : nullptr; }
    // Empty unless hasError().
    [[nodiscard]] const QString& error() const noexcept { return m_error; }

    bool operator==(const AsyncValue&) const = default;

private:
    Kind m_kind = Kind::Loading;
    std::optional<T> m_value;
    QString m_error;
};

} // namespace mirt::platform
