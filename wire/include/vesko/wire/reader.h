#pragma once
// Reads values in the wire encoding from bytes it does not own. Every read is checked
// against the end; malformed data raises a WireError and never reads out of bounds.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace vesko::wire {

// The (text, int64) entries of a decoded map, in first-seen key order.
template <class Key> using TextInt64Entries = std::vector<std::pair<Key, int64_t>>;

// Decodes wire values from a byte range, front to back.
class Reader final {
public:
    Reader(const uint8_t* data, size_t size) noexcept : m_data(data), m_size(size) {}
    explicit Reader(std::span<const uint8_t> bytes) noexcept
        : m_data(bytes.data()), m_size(bytes.size())
    {}
    explicit Reader(QByteArrayView bytes) noexcept
        : m_data(reinterpret_cast<const uint8_t*>(bytes.data())),
          m_size(static_cast<size_t>(bytes.size()))
    {}

    [[nodiscard]] bool readBool();
    [[nodiscard]] uint8_t readU8();
    [[nodiscard]] int16_t readI16();
    [[nodiscard]] uint16_t readU16();
    [[nodiscard]] int32_t readI32();
    [[nodiscard]] uint32_t readU32();
    [[nodiscard]] int64_t readI64();
    [[nodiscard]] uint64_t readU64();
    [[nodiscard]] float readF32();

    [[nodiscard]] QString readText();
    [[nodiscard]] std::string readUtf8();
    [[nodiscard]] QByteArray readBytes();
    // The bytes of a byte run in place, valid as long as the underlying buffer.
    [[nodiscard]] std::span<const uint8_t> readBytesView();

    [[nodiscard]] uint32_t readListCount();
    template <class ReadItem> [[nodiscard]] auto readList(ReadItem&& read)
    {
        using Item = std::invoke_result_t<ReadItem&, Reader&>;
        const uint32_t count = readListCount();
        std::vector<Item> items;
        // Every item takes at least one byte unless it is unit, so the count cannot honestly
        // exceed the bytes left; reserving no more keeps a hostile count from allocating.
        items.reserve(std::min<size_t>(count, remaining()));
        for (uint32_t i = 0; i < count; ++i) {
            items.push_back(read(*this));
        }
        return items;
    }

    template <class ReadValue> [[nodiscard]] auto readOption(ReadValue&& read)
    {
        using Value = std::invoke_result_t<ReadValue&, Reader&>;
        std::optional<Value> value;
        if (readBool()) {
            value.emplace(read(*this));
        }
        return value;
    }

    // An enum position; a position outside 0..valueCount-1 is a range error.
    [[nodiscard]] int32_t readEnumIndex(int32_t valueCount);
    template <class E> [[nodiscard]] E readEnum(int32_t valueCount)
    {
        return static_cast<E>(readEnumIndex(valueCount));
    }
    // A union tag; a tag naming no variant is a range error.
    [[nodiscard]] int32_t readUnionTag(int32_t variantCount);

    // A map from text to int64: list order, a repeated key replaces the earlier value in place.
    [[nodiscard]] TextInt64Entries<QString> readTextInt64Map();
    [[nodiscard]] TextInt64Entries<std::string> readUtf8Int64Map();

    [[nodiscard]] std::pair<int32_t, int32_t> readInt32Pair();
    [[nodiscard]] int64_t readFunctionHandle() { return readI64(); }
    // A stream sink: the decimal text of a port number.
    [[nodiscard]] int64_t readStreamSink();

    [[nodiscard]] size_t remaining() const noexcept { return m_size - m_offset; }
    [[nodiscard]] bool atEnd() const noexcept { return m_offset == m_size; }
    [[nodiscard]] size_t offset() const noexcept { return m_offset; }
    [[nodiscard]] const uint8_t* data() const noexcept { return m_data; }
    [[nodiscard]] size_t size() const noexcept { return m_size; }
    // Fails when bytes are left over: the two sides disagree about a wire order.
    void expectEnd() const;

private:
    const uint8_t* take(size_t count);
    template <class T> T readScalar();

    const uint8_t* m_data;
    size_t m_size;
    size_t m_offset = 0;
};

} // namespace vesko::wire
