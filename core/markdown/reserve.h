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

} // namespace vesko::markdown
