/*
 * Decodes scalars, texts and maps by moving one offset forward through borrowed bytes. Scalars go
 * through readScalar and byte runs through readBytesView, and both get their bytes from take, the
 * one place that checks the end and advances. Values carry no type tags, so reads must come in the
 * order the values were written.
 */
#include "vesko/wire/reader.h"

#include "vesko/wire/errors.h"
#include "vesko/wire/utf8.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace vesko::wire {

// Comparing with remaining() instead of adding count to the offset avoids overflow, and the throw
// comes before the offset moves. With 10 bytes and offset 8, a count of 4 exceeds the 2 left and
// the offset stays 8.
const uint8_t* Reader::take(size_t count)
{
    if (count > remaining()) {
        throw WireRangeError("read of " + std::to_string(count) + " bytes at offset " +
                             std::to_string(m_offset) + " runs past the end (" +
                             std::to_string(m_size) + " bytes)");
    }
    const uint8_t* at = m_data + m_offset;
    m_offset += count;
    return at;
}

template <class T> T Reader::readScalar()
{
    T value;
    // The offset may fall on any address, so the value is copied; reading through a cast pointer
    // could be misaligned.
    std::memcpy(&value, take(sizeof(T)), sizeof(T));
    return value;
}

bool Reader::readBool()
{
    // Any nonzero byte counts as true, not just the 1 that Writer sends.
    return readScalar<uint8_t>() != 0;
}
uint8_t Reader::readU8()
{
    return readScalar<uint8_t>();
}
int16_t Reader::readI16()
{
    return readScalar<int16_t>();
}
uint16_t Reader::readU16()
{
    return readScalar<uint16_t>();
}
int32_t Reader::readI32()
{
    return readScalar<int32_t>();
}
uint32_t Reader::readU32()
{
    return readScalar<uint32_t>();
}
int64_t Reader::readI64()
{
    return readScalar<int64_t>();
}
uint64_t Reader::readU64()
{
    return readScalar<uint64_t>();
}
float Reader::readF32()
{
    return readScalar<float>();
}

std::span<const uint8_t> Reader::readBytesView()
{
    const uint32_t length = readU32();
    return {take(length), length};
}

QByteArray Reader::readBytes()
{
    const auto view = readBytesView();
    return QByteArray(reinterpret_cast<const char*>(view.data()),
                      static_cast<qsizetype>(view.size()));
}

std::string Reader::readUtf8()
{
    // Taken before the length is read, so the error names the offset of the length prefix, not of
    // the first text byte.
    const size_t start = m_offset;
    const auto view = readBytesView();
    if (!isValidUtf8(view.data(), view.size())) {
        throw WireFormatError("malformed UTF-8 in the text at offset " + std::to_string(start));
    }
    return {reinterpret_cast<const char*>(view.data()), view.size()};
}

QString Reader::readText()
{
    const size_t start = m_offset;
    const auto view = readBytesView();
    // QString::fromUtf8 would silently replace malformed bytes, so they must be rejected before
    // the conversion.
    if (!isValidUtf8(view.data(), view.size())) {
        throw WireFormatError("malformed UTF-8 in the text at offset " + std::to_string(start));
    }
    return QString::fromUtf8(reinterpret_cast<const char*>(view.data()),
                             static_cast<qsizetype>(view.size()));
}

uint32_t Reader::readListCount()
{
    return readU32();
}

int32_t Reader::readEnumIndex(int32_t valueCount)
{
    const int32_t index = readI32();
    // The index is signed, so both ends need a check: with valueCount 3, 0 to 2 pass while -1 and
    // 3 throw.
    if (index < 0 || index >= valueCount) {
        throw WireRangeError("enum index " + std::to_string(index) + " outside 0.." +
                             std::to_string(valueCount - 1));
    }
    return index;
}

int32_t Reader::readUnionTag(int32_t variantCount)
{
    const int32_t tag = readI32();
    if (tag < 0 || tag >= variantCount) {
        throw WireRangeError("union tag " + std::to_string(tag) + " names no variant (0.." +
                             std::to_string(variantCount - 1) + ")");
    }
    return tag;
}

namespace {

// Entries a=1, b=2, a=3 come out as a=3, b=2, so the result can be shorter than the count on the
// wire.
template <class Key> TextInt64Entries<Key> readMap(Reader& reader, Key (Reader::*readKey)())
{
    const uint32_t count = reader.readListCount();
    TextInt64Entries<Key> entries;
    entries.reserve(std::min<size_t>(count, reader.remaining()));
    for (uint32_t i = 0; i < count; ++i) {
        Key key = (reader.*readKey)();
        const int64_t value = reader.readI64();
        // Maps are small (counts per space); a linear search keeps the first-seen order.
        auto existing = std::find_if(entries.begin(), entries.end(),
                                     [&key](const auto& entry) { return entry.first == key; });
        if (existing != entries.end()) {
            existing->second = value;
        } else {
            entries.emplace_back(std::move(key), value);
        }
    }
    return entries;
}

} // namespace

TextInt64Entries<QString> Reader::readTextInt64Map()
{
    return readMap<QString>(*this, &Reader::readText);
}

TextInt64Entries<std::string> Reader::readUtf8Int64Map()
{
    return readMap<std::string>(*this, &Reader::readUtf8);
}

std::pair<int32_t, int32_t> Reader::readInt32Pair()
{
    const int32_t first = readI32();
    const int32_t second = readI32();
    return {first, second};
}

int64_t Reader::readStreamSink()
{
    const std::string text = readUtf8();
    int64_t port = 0;
    // from_chars stops at the first character it cannot use, so end is checked as well: "42" gives
    // 42, while "42x" also parses 42 but is rejected. A number outside int64 sets error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw WireFormatError("stream sink \"" + text + "\" is not a port number");
    }
    return port;
}

void Reader::expectEnd() const
{
    // If 5 of 9 bytes were decoded, the error reports 4 unexpected bytes.
    if (!atEnd()) {
        throw WireFormatError(std::to_string(remaining()) + " unexpected bytes after the value (" +
                              std::to_string(m_size) + " bytes in all)");
    }
}

} // namespace vesko::wire
