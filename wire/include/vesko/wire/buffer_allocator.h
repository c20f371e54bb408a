#pragma once
// Where a Writer takes its memory from. The application writes arguments straight into memory
// that the core allocated (through core_buffer_new / core_buffer_resize), the core writes its
// replies into ordinary heap memory; both go through this interface.

#include <cstdint>

namespace vesko::wire {

// Allocates and grows byte buffers for a Writer.
class BufferAllocator {
public:
    virtual ~BufferAllocator() = default;

    [[nodiscard]] virtual uint8_t* allocate(int32_t capacity) = 0;
    // Grows a buffer; the contents up to oldCapacity are kept, the pointer may change.
    [[nodiscard]] virtual uint8_t* resize(uint8_t* data, int32_t oldCapacity,
                                          int32_t newCapacity) = 0;
    // Gives back a buffer that was never handed over (the Writer was destroyed while owning it).
    virtual void release(uint8_t* data, int32_t capacity) noexcept = 0;
};

// malloc / realloc / free: the core's own buffers, and tests.
class HeapAllocator final : public BufferAllocator {
public:
    [[nodiscard]] static HeapAllocator& instance();

    [[nodiscard]] uint8_t* allocate(int32_t capacity) override;
    [[nodiscard]] uint8_t* resize(uint8_t* data, int32_t oldCapacity, int32_t newCapacity) override;
    void release(uint8_t* data, int32_t capacity) noexcept override;
};

} // namespace vesko::wire
