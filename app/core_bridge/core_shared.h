#pragma once

#include "vesko/wire/reader.h"

#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace mirt::core_bridge {

// A list or map field of a core record. Core records compare such fields by identity: two
// records are equal only when they hold the very same list object, so comparing two answers
// of the core never walks their contents. Immutable and cheap to copy.
template <class T> class CoreShared final {
public:
    CoreShared() : m_value(std::make_shared<const T>()) {}
    explicit CoreShared(T value) : m_value(std::make_shared<const T>(std::move(value))) {}

    [[nodiscard]] const T& value() const noexcept { return *m_value; }
    [[nodiscard]] const T& operator*() const noexcept { return *m_value; }
    [[nodiscard]] const T* operator->() const noexcept { return m_value.get(); }

    friend bool operator==(const CoreShared& a, const CoreShared& b) noexcept
    {
        return a.m_value == b.m_value;
    }
    // Consistent with ==: the identity of the shared object.
    [[nodiscard]] size_t hash() const noexcept { return std::hash<const T*>{}(m_value.get()); }

private:
    std::shared_ptr<const T> m_value;
};

template <class T> using CoreList = CoreShared<std::vector<T>>;
// A map from text to int64 in the core's order (a repeated key keeps its first place).
using CoreTextInt64Map = CoreShared<vesko::wire::TextInt64Entries<QString>>;

} // namespace mirt::core_bridge
