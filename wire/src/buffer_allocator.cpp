#include "vesko/wire/buffer_allocator.h"

#include <cstdlib>
#include <new>

namespace vesko::wire {

HeapAllocator& HeapAllocator::instance()
{
    static HeapAllocator allocator;
    return allocator;
}

uint8_t* HeapAllocator::allocate(int32_t capacity)
{
    // malloc(0) may answer null; one byte keeps "null means out of memory" true.
    auto* data = static_cast<uint8_t*>(std::malloc(capacity > 0 ? capacity : 1));
    if (data == nullptr) {
        throw std::bad_alloc();
    }
    return data;
}

uint8_t* HeapAllocator::resize(uint8_t* data, int32_t /*oldCapacity*/, int32_t newCapacity)
{
    auto* grown = static_cast<uint8_t*>(std::realloc(data, newCapacity > 0 ? newCapacity : 1));
    if (grown == nullptr) {
        throw std::bad_alloc();
    }
    return grown;
}

void HeapAllocator::release(uint8_t* data, int32_t /*capacity*/) noexcept
{
    std::free(data);
}

} // namespace vesko::wire
