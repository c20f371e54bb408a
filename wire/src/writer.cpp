/*
 * Appends values to a growing buffer. Every write ends in writeRaw, which gets its space from
 * reserve, the one place that grows the buffer and advances the used size; texts and byte runs
 * pass through writeBytes, which puts the length in front. The writer owns the buffer until take
 * or a move sets m_data to null, after which the destructor releases nothing and further writes
 * throw.
 */
#include "vesko/wire/writer.h"

#include "vesko/wire/errors.h"
#include "vesko/wire/utf8.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <string>

namespace vesko::wire {

// Reader copies scalars in the same way, so its decoding depends on this too.
static_assert(std::endian::native == std::endian::little,
              "the wire encoding is little-endian and written by plain copies");

namespace {

// Sizes are kept in int32_t, here and in TakenBuffer, so a buffer stops at 2147483647 bytes.
constexpr size_t kMaxBufferSize = std::numeric_limits<int32_t>::max();

} // namespace

Writer::Writer(BufferAllocator& allocator, int32_t initialCapacity) : m_allocator(&allocator)
{
    const int32_t capacity = std::max<int32_t>(initialCapacity, 1);
    m_data = m_allocator->allocate(capacity);
    m_capacity = capacity;
}

Writer::~Writer()
{
    if (m_data != nullptr) {
        m_allocator->release(m_data, m_capacity);
    }
}

// The source is left as take() leaves it, so only one of the two writers releases the buffer.
Writer::Writer(Writer&& other) noexcept
    : m_allocator(other.m_allocator), m_data(std::exchange(other.m_data, nullptr)),
      m_capacity(std::exchange(other.m_capacity, 0)), m_used(std::exchange(other.m_used, 0))
{}

uint8_t* Writer::reserve(size_t extra)
{
    if (m_data == nullptr) {
        throw std::logic_error("write to a Writer whose buffer was handed over");
    }
    const size_t needed = static_cast<size_t>(m_used) + extra;
    if (needed > kMaxBufferSize) {
        throw WireRangeError("wire buffer would exceed 2 GiB (" + std::to_string(needed) +
                             " bytes)");
    }
    if (needed > static_cast<size_t>(m_capacity)) {
        // Doubling keeps repeated small writes cheap, and needed wins when one write is larger. At
        // capacity 8 with 5 used, 8 more bytes need 13 and grow it to 16, while 40 more grow it to
        // exactly 45.
        const size_t doubled = static_cast<size_t>(m_capacity) * 2;
        const auto grown =
            static_cast<int32_t>(std::min(std::max(doubled, needed), kMaxBufferSize));
        // The fields change only after resize returns, so a throw leaves them as they were.
        m_data = m_allocator->resize(m_data, m_capacity, grown);
        m_capacity = grown;
    }
    uint8_t* at = m_data + m_used;
    m_used = static_cast<int32_t>(needed);
    return at;
}

void Writer::writeRaw(const void* data, size_t size)
{
    uint8_t* at = reserve(size);
    // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (size > 0) {
        std::memcpy(at, data, size);
    }
}

void Writer::writeBool(bool value)
{
    const uint8_t byte = value ? 1 : 0;
    writeRaw(&byte, 1);
}

void Writer::writeU8(uint8_t value)
{
    writeRaw(&value, sizeof value);
}
void Writer::writeI16(int16_t value)
{
    writeRaw(&value, sizeof value);
}
void Writer::writeU16(uint16_t value)
{
    writeRaw(&value, sizeof value);
}
void Writer::writeI32(int32_t value)
{
    writeRaw(&value, sizeof value);
}
void Writer::writeU32(uint32_t value)
{
    writeRaw(&value, sizeof value);
}
void Writer::writeI64(int64_t value)
{
    writeRaw(&value, sizeof value);
}
void Writer::writeU64(uint64_t value)
{
    writeRaw(&value, sizeof value);
}
void Writer::writeF32(float value)
{
    writeRaw(&value, sizeof value);
}

void Writer::writeText(const QString& text)
{
    // QString's UTF-8 form is always well formed (lone surrogates become U+FFFD).
    const QByteArray utf8 = text.toUtf8();
    writeBytes(QByteArrayView(utf8));
}

void Writer::writeUtf8(std::string_view utf8)
{
    // Checked before anything is written, so a rejected text leaves the buffer unchanged.
    if (!isValidUtf8(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size())) {
        throw WireFormatError("text to write is not valid UTF-8");
    }
    writeBytes(std::span(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size()));
}

void Writer::writeBytes(QByteArrayView bytes)
{
    writeBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()),
                         static_cast<size_t>(bytes.size())));
}

void Writer::writeBytes(std::span<const uint8_t> bytes)
{
    if (bytes.size() > kMaxBufferSize) {
        throw WireRangeError("byte run too long for the wire (" + std::to_string(bytes.size()) +
                             " bytes)");
    }
    writeU32(static_cast<uint32_t>(bytes.size()));
    writeRaw(bytes.data(), bytes.size());
}

void Writer::writeListCount(size_t count)
{
    // The count goes out as a u32 but is capped at the int32 maximum.
    if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw WireRangeError("list too long for the wire (" + std::to_string(count) + " items)");
    }
    writeU32(static_cast<uint32_t>(count));
}

void Writer::writeInt32Pair(std::pair<int32_t, int32_t> pair)
{
    writeI32(pair.first);
    writeI32(pair.second);
}

void Writer::writeStreamSink(int64_t port)
{
    // Port 42 goes out as the length 2 in four bytes, then the characters 4 and 2.
    writeUtf8(std::to_string(port));
}

QByteArray Writer::toByteArray() const
{
    return QByteArray(reinterpret_cast<const char*>(m_data), m_used);
}

TakenBuffer Writer::take() noexcept
{
    // The capacity goes along because the allocator's release takes it with the pointer.
    TakenBuffer taken{m_data, m_capacity, m_used};
    m_data = nullptr;
    m_capacity = 0;
    m_used = 0;
    return taken;
}

} // namespace vesko::wire
