#pragma once
// Writes values in the wire encoding: little-endian, no alignment, no type tags.

#include "vesko/wire/buffer_allocator.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

namespace vesko::wire {

// A filled buffer handed over by Writer::take(); the receiver owns it from then on.
struct TakenBuffer {
    uint8_t* data = nullptr;
    int32_t capacity = 0;
    int32_t used = 0;
};

// Appends wire values to a buffer obtained from a BufferAllocator.
class Writer final {
public:
    static constexpr int32_t kInitialCapacity = 8;

    explicit Writer(BufferAllocator& allocator = HeapAllocator::instance(),
                    int32_t initialCapacity = kInitialCapacity);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;
    Writer(Writer&& other) noexcept;
    Writer& operator=(Writer&&) = delete;

    void writeBool(bool value);
    void writeU8(uint8_t value);
    void writeI16(int16_t value);
    void writeU16(uint16_t value);
    void writeI32(int32_t value);
    void writeU32(uint32_t value);
    void writeI64(int64_t value);
    void writeU64(uint64_t value);
    void writeF32(float value);

    // Text: u32 byte length, then UTF-8. The UTF-8 form rejects malformed input.
    void writeText(const QString& text);
    void writeUtf8(std::string_view utf8);
    void writeBytes(QByteArrayView bytes);
    void writeBytes(std::span<const uint8_t> bytes);

    // The item count of a list; the items follow in their own encoding.
    void writeListCount(size_t count);
    template <class Range, class WriteItem> void writeList(const Range& items, WriteItem&& write)
    {
        writeListCount(static_cast<size_t>(std::size(items)));
        for (const auto& item : items) {
            write(*this, item);
        }
    }

    template <class T, class WriteValue>
    void writeOption(const std::optional<T>& value, WriteValue&& write)
    {
        writeBool(value.has_value());
        if (value) {
            write(*this, *value);
        }
    }
    // An option the application always sends without a value: the single byte 0.
    void writeAbsent() { writeBool(false); }

    // An enum crosses as its position in the declared order.
    template <class E> void writeEnum(E value) { writeI32(static_cast<int32_t>(value)); }
    void writeUnionTag(int32_t tag) { writeI32(tag); }

    // A map from text to int64 crosses as a list of (text, int64) pairs, in the range's order.
    template <class Range> void writeTextInt64Map(const Range& entries)
    {
        writeListCount(static_cast<size_t>(std::size(entries)));
        for (const auto& [key, value] : entries) {
            if constexpr (std::is_convertible_v<decltype(key), std::string_view>) {
                writeUtf8(key);
            } else {
                writeText(key);
            }
            writeI64(value);
        }
    }

    void writeInt32Pair(std::pair<int32_t, int32_t> pair);
    // The handle that core_handle_register returned.
    void writeFunctionHandle(int64_t handle) { writeI64(handle); }
    // A stream sink crosses as the decimal text of its port.
    void writeStreamSink(int64_t port);
    void writeRaw(const void* data, size_t size);

    [[nodiscard]] const uint8_t* data() const noexcept { return m_data; }
    [[nodiscard]] int32_t size() const noexcept { return m_used; }
    [[nodiscard]] int32_t capacity() const noexcept { return m_capacity; }
    [[nodiscard]] std::span<const uint8_t> bytes() const noexcept
    {
        return {m_data, static_cast<size_t>(m_used)};
    }
    [[nodiscard]] QByteArray toByteArray() const;
    // Forgets what was written, keeping the memory.
    void clear() noexcept { m_used = 0; }

    // Hands the buffer over; the writer is empty afterwards and must not be written to.
    [[nodiscard]] TakenBuffer take() noexcept;

private:
    uint8_t* reserve(size_t extra);

    BufferAllocator* m_allocator;
    uint8_t* m_data = nullptr;
    int32_t m_capacity = 0;
    int32_t m_used = 0;
};

} // namespace vesko::wire
