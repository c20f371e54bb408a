// Mapping the pages of a buffer ahead of its writes: it keeps every byte as it was and leaves
// the pages it promises resident.

#include "markdown/reserve.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace vesko::markdown {
namespace {

std::size_t pageSize()
{
    return static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Pages of [data, data + bytes) not resident; the range is rounded out to whole pages.
std::size_t missingPages(const void* data, std::size_t bytes)
{
    const std::size_t page = pageSize();
    const auto first = reinterpret_cast<std::uintptr_t>(data) & ~(page - 1);
    const auto last = reinterpret_cast<std::uintptr_t>(data) + bytes;
    std::vector<unsigned char> resident((last - first + page - 1) / page);
    EXPECT_EQ(mincore(reinterpret_cast<void*>(first), last - first, resident.data()), 0);
    std::size_t missing = 0;
    for (const unsigned char flag : resident) {
        missing += (flag & 1) == 0 ? 1 : 0;
    }
    return missing;
}

TEST(MapForWriting, KeepsTheContentsInsideAndAroundTheRange)
{
    const std::size_t page = pageSize();
    std::vector<std::uint8_t> buffer(page * 8);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        buffer[i] = static_cast<std::uint8_t>(i * 7 + 3);
    }
    // Unaligned at both ends: the partial pages hold bytes outside the range.
    mapForWriting(buffer.data() + page / 2 + 5, page * 6 + 11);
    mapForWriting(buffer.data(), 0);
    mapForWriting(nullptr, page);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], static_cast<std::uint8_t>(i * 7 + 3)) << i;
    }
}

TEST(MapForWriting, MapsFreshMemory)
{
    const std::size_t page = pageSize();
    const std::size_t bytes = page * 64;
    void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    EXPECT_EQ(missingPages(block, bytes), bytes / page);
    mapForWriting(block, bytes);
    EXPECT_EQ(missingPages(block, bytes), 0u);
    munmap(block, bytes);
}

TEST(MapAhead, MapsAheadOfAVectorBeingFilledWithoutChangingIt)
{
    // Large enough to be served by a mapping of its own, so its pages start out absent.
    std::vector<std::uint32_t> values;
    values.reserve(4u << 20);
    MapAhead ahead;
    for (std::uint32_t i = 0; i < 300000; ++i) {
        ahead.keep(values);
        values.push_back(i * 3u);
        if (i == 1000) {
            // Just past the start, the next stretch is resident before a write reaches it.
            EXPECT_EQ(missingPages(values.data() + values.size(), 128 * 1024), 0u);
        }
    }
    for (std::uint32_t i = 0; i < values.size(); ++i) {
        ASSERT_EQ(values[i], i * 3u);
    }
    // Far past the last stretch nothing was mapped.
    EXPECT_GT(missingPages(values.data() + 3'000'000, 1u << 20), 0u);
}

TEST(MapAhead, TakesEmptyAndReplacedVectors)
{
    std::vector<std::uint64_t> values;
    MapAhead ahead;
    ahead.keep(values); // no storage yet
    values.assign(100, 5);
    ahead.keep(values);
    std::vector<std::uint64_t>(values.begin(), values.end()).swap(values);
    ahead.keep(values);
    values.push_back(6);
    EXPECT_EQ(values.size(), 101u);
    EXPECT_EQ(values.front(), 5u);
    EXPECT_EQ(values.back(), 6u);
}

} // namespace
} // namespace vesko::markdown
