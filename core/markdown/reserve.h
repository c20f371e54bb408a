#pragma once

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

namespace vesko::markdown {

// Reserves a bound of what a text can need before a large buffer is filled. A reservation's
// pages are only touched as they are written, while growing by doubling copies everything so
// far into fresh pages: on a first analysis of a large note those page faults were most of its
// time. Large reservations ask for huge pages, one fault per 2 MiB instead of per 4 KiB (each
// fault is costly in a virtual machine).
template <class Vector> void reserveAtLeast(Vector& vector, std::size_t count)
{
    if (vector.capacity() >= count) {
        return;
    }
    vector.reserve(count);
    constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(vector.data());
    const std::uintptr_t end = begin + vector.capacity() * sizeof(*vector.data());
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    if (first + kHuge <= end) {
        // Only advice: where it is refused the pages stay ordinary ones.
        (void)madvise(reinterpret_cast<void*>(first), (end - first) & ~(kHuge - 1),
                      MADV_HUGEPAGE);
    }
}

} // namespace vesko::markdown
