#include "markdown/reserve.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace vesko::markdown {

namespace {

std::atomic<bool> g_unsupported{false};

std::uintptr_t pageSize()
{
    static const auto size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

} // namespace

void mapForWriting(void* data, std::size_t bytes) noexcept
{
#ifdef MADV_POPULATE_WRITE
    if (data == nullptr || g_unsupported.load(std::memory_order_relaxed)) {
        return;
    }
    // The advice takes whole pages: those the range covers only in part fault as usual.
    const std::uintptr_t page = pageSize();
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(page - 1);
    if (begin >= end) {
        return;
    }
    // Kernels before 5.14 refuse the advice; asking again would only cost a call each time.
    if (madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) != 0 &&
        errno == EINVAL) {
        g_unsupported.store(true, std::memory_order_relaxed);
    }
#else
    (void)data;
    (void)bytes;
#endif
}

void MapAhead::advance(void* base, std::size_t used, std::size_t capacity) noexcept
{
    if (base != m_base || capacity != m_capacity) {
        // A new buffer: what was written so far is mapped, the rest is not known to be.
        m_base = base;
        m_capacity = capacity;
        m_mapped = used;
    }
    if (m_mapped >= capacity || base == nullptr) {
        return;
    }
    const std::size_t from = std::max(m_mapped, used);
    // Ends on a page boundary, so that the next stretch starts on one and leaves no page out.
    const auto address = reinterpret_cast<std::uintptr_t>(base);
    std::size_t to = std::min(capacity, used + kStretch);
    if (to < capacity) {
        to = ((address + to) & ~(pageSize() - 1)) - address;
    }
    if (from < to) {
        mapForWriting(static_cast<std::byte*>(base) + from, to - from);
        m_mapped = to;
    }
}

} // namespace vesko::markdown
