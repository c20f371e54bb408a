#pragma once

#include <cstddef>

namespace vesko::markdown {

// Reserves a bound of what a text can need before a large buffer is filled. A reservation's
// pages are only touched as they are written, while growing by doubling copies everything so
// far into fresh pages: on a first analysis of a large note those page faults were most of its
// time. (Huge pages were tried too: the kernel may compact memory to find one, a pause worse
// than the faults it saves.)
template <class Vector> void reserveAtLeast(Vector& vector, std::size_t count)
{
    if (vector.capacity() < count) {
        vector.reserve(count);
    }
}

// Maps the pages of [data, data + bytes) that are not mapped yet in one system call, where
// writing them would take a page fault each (several times the cost per page). Only for
// memory about to be written whole; does nothing where the system cannot.
void mapForWriting(void* data, std::size_t bytes) noexcept;

// reserveAtLeast for a buffer about to be written up to count whole: a new reservation's pages
// are mapped at once.
template <class Buffer> void reserveMapped(Buffer& buffer, std::size_t count)
{
    if (buffer.capacity() < count) {
        buffer.reserve(count);
        mapForWriting(buffer.data(), count * sizeof(typename Buffer::value_type));
    }
}

// Keeps the pages of a reservation mapped a stretch ahead of where a vector is being filled,
// so that the writes of a first analysis find them mapped. Asking is cheap while the vector
// stays inside the stretch; a stretch is only mapped once per buffer.
class MapAhead final {
public:
    template <class Vector> void keep(Vector& vector) noexcept
    {
        using T = typename Vector::value_type;
        void* base = vector.data();
        const std::size_t used = vector.size() * sizeof(T);
        if (base != m_base || used + kSlack > m_mapped) {
            advance(base, used, vector.capacity() * sizeof(T));
        }
    }

private:
    static constexpr std::size_t kSlack = 64 * 1024;
    static constexpr std::size_t kStretch = 256 * 1024;

    void advance(void* base, std::size_t used, std::size_t capacity) noexcept;

    const void* m_base = nullptr;
    std::size_t m_capacity = 0;
    std::size_t m_mapped = 0; // bytes from m_base on known to be mapped
};

} // namespace vesko::markdown
