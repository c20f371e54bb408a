/*
 * Pins the bytes that Writer produces and Reader accepts: little-endian integers, a four-byte
 * length or count before texts, byte arrays and lists, and one byte before an option. Encode cases
 * compare exact bytes, reader tests decode written or hand-made input, and bad-input cases require
 * a WireError with a given text. The bytes carry no type marks, so values must be read in the
 * order they were written. A recording allocator shows when the writer's buffer grows and who
 * releases it.
 */
#include "vesko/wire/errors.h"
#include "vesko/wire/reader.h"
#include "vesko/wire/writer.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <vector>

using namespace vesko::wire;

namespace {

// Spaces are removed first, so expected bytes can be written in readable groups.
QByteArray hex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

struct EncodeCase {
    const char* name;
    std::function<void(Writer&)> write;
    const char* expectedHex;
};
// Cases print as their names, which keeps CTest's test names short.
inline void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }


class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, WritesExactBytes)
{
    Writer writer;
    GetParam().write(writer);
    // Both sides are turned back into spaced hex, so a failure prints readable bytes.
    EXPECT_EQ(writer.toByteArray().toHex(' '), hex(GetParam().expectedHex).toHex(' '));
}

// Writes one element; the list and option cases pass it in, as the container adds only its own
// count or presence byte.
const auto writeU32Item = [](Writer& w, uint32_t v) { w.writeU32(v); };

INSTANTIATE_TEST_SUITE_P(
    Wire, EncodeTest,
    testing::Values(
        EncodeCase{"noteMaskAsPinnedArguments",
                   [](Writer& w) {
                       // The text gives its length 3 in four bytes and then 61 62 63, and the bool
                       // follows directly as 01, with no padding.
                       w.writeText(QStringLiteral("abc"));
                       w.writeBool(true);
                   },
                   "03 00 00 00 61 62 63 01"},
        EncodeCase{"emptyListIsFourZeroBytes",
                   [](Writer& w) { w.writeList(std::vector<uint32_t>{}, writeU32Item); },
                   "00 00 00 00"},
        EncodeCase{"listOfU32",
                   [](Writer& w) {
                       // The count 2 comes first, then the elements 1 and 2 in four bytes each, 12
                       // bytes in all.
                       w.writeList(std::vector<uint32_t>{1, 2}, writeU32Item);
                   },
                   "02 00 00 00 01 00 00 00 02 00 00 00"},
        EncodeCase{"absentOptionIsOneZeroByte",
                   [](Writer& w) { w.writeOption(std::optional<uint32_t>{}, writeU32Item); }, "00"},
        EncodeCase{"constantAbsentOption", [](Writer& w) { w.writeAbsent(); }, "00"},
        EncodeCase{"presentOption",
                   [](Writer& w) { w.writeOption(std::optional<uint32_t>{7}, writeU32Item); },
                   "01 07 00 00 00"},
        EncodeCase{"presentEmptyText", [](Writer& w) { w.writeText(QString()); }, "00 00 00 00"},
        EncodeCase{"chineseTextIsUtf8", [](Writer& w) { w.writeText(QStringLiteral("中")); },
                   "03 00 00 00 e4 b8 ad"},
        EncodeCase{"signedIntegersAreTwosComplement",
                   [](Writer& w) {
                       // In 16 bits -2 is fe ff, in 32 bits -1 is four times ff, and in 64 bits -2
                       // is fe followed by seven ff, which makes 14 bytes.
                       w.writeI16(-2);
                       w.writeI32(-1);
                       w.writeI64(-2);
                   },
                   "fe ff ff ff ff ff fe ff ff ff ff ff ff ff"},
        EncodeCase{"unsignedIntegersAreLittleEndian",
                   [](Writer& w) {
                       // The digits count up from the highest byte, so the reversed order is easy
                       // to see: 0x0102 is written as 02 01.
                       w.writeU16(0x0102);
                       w.writeU32(0x01020304);
                       w.writeU64(0x0102030405060708ull);
                   },
                   "02 01 04 03 02 01 08 07 06 05 04 03 02 01"},
        EncodeCase{"f32IsIeeeSingle", [](Writer& w) { w.writeF32(1.0f); }, "00 00 80 3f"},
        EncodeCase{"bytesHaveLengthPrefix",
                   [](Writer& w) { w.writeBytes(QByteArrayView("\x00\xff", 2)); },
                   "02 00 00 00 00 ff"},
        EncodeCase{"enumIsItsPosition",
                   [](Writer& w) {
                       // newCopy is the third enumerator, so its position is 2, written in four
                       // bytes.
                       enum class Conflict { overwrite, skip, newCopy };
                       w.writeEnum(Conflict::newCopy);
                   },
                   "02 00 00 00"},
        EncodeCase{"mapIsListOfPairs",
                   [](Writer& w) {
                       // The count 1 is followed by the key, as length 1 and the byte 61, and then
                       // by the value 1 in eight bytes.
                       w.writeTextInt64Map(std::map<std::string, int64_t>{{"a", 1}});
                   },
                   "01 00 00 00 01 00 00 00 61 01 00 00 00 00 00 00 00"},
        EncodeCase{"int32Pair",
                   [](Writer& w) {
                       // A pair has a fixed size, so no count is written before its two numbers.
                       w.writeInt32Pair({1, -1});
                   },
                   "01 00 00 00 ff ff ff ff"},
        EncodeCase{"unitWritesNothing", [](Writer&) {}, ""},
        EncodeCase{"functionHandleIsInt64", [](Writer& w) { w.writeFunctionHandle(5); },
                   "05 00 00 00 00 00 00 00"},
        EncodeCase{"streamSinkIsDecimalText", [](Writer& w) { w.writeStreamSink(42); },
                   "02 00 00 00 34 32"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WriterTest, RejectsMalformedUtf8)
{
    Writer writer;
    // c0 80 is an overlong form of U+0000, which UTF-8 forbids. The writer refuses it, so such
    // bytes do not get as far as a reader.
    EXPECT_THROW(writer.writeUtf8("\xc0\x80"), WireFormatError);
}

// Records the capacities the writer asks for, so the growth rule is visible.
class RecordingAllocator final : public BufferAllocator {
public:
    // Holds the first allocation and each later resize, in the order they were asked for.
    std::vector<int32_t> capacities;
    int released = 0;

    // The memory really comes from the heap allocator, which is why a buffer taken from the writer
    // can be handed back to HeapAllocator directly.
    uint8_t* allocate(int32_t capacity) override
    {
        capacities.push_back(capacity);
        return HeapAllocator::instance().allocate(capacity);
    }
    uint8_t* resize(uint8_t* data, int32_t oldCapacity, int32_t newCapacity) override
    {
        capacities.push_back(newCapacity);
        return HeapAllocator::instance().resize(data, oldCapacity, newCapacity);
    }
    void release(uint8_t* data, int32_t capacity) noexcept override
    {
        // Counts releases, so a test can tell whether the writer gave its buffer back or left it
        // to the caller.
        ++released;
        HeapAllocator::instance().release(data, capacity);
    }
};

TEST(WriterTest, GrowsToTwiceTheCapacityOrWhatIsNeeded)
{
    RecordingAllocator allocator;
    {
        // The inner scope ends the writer's life before the release count is checked.
        Writer writer(allocator);
        writer.writeI64(1);                     // fits in 8
        writer.writeU8(1);                      // 9 > 8: doubles to 16
        // Nine bytes are in use, and a four-byte length plus 40 bytes bring that to 53. Doubling
        // 16 gives only 32, so the needed size wins.
        writer.writeBytes(QByteArray(40, 'x')); // 53 > 32: grows to exactly 53
        EXPECT_EQ(writer.size(), 53);
    }
    EXPECT_THAT(allocator.capacities, testing::ElementsAre(8, 16, 53));
    EXPECT_EQ(allocator.released, 1);
}

TEST(WriterTest, TakenBufferIsNotReleasedByTheWriter)
{
    RecordingAllocator allocator;
    TakenBuffer taken;
    {
        Writer writer(allocator);
        writer.writeU32(3);
        // take() hands the buffer to the caller. The writer is destroyed right after, and the
        // release count of 0 shows that it no longer owns the memory.
        taken = writer.take();
    }
    EXPECT_EQ(allocator.released, 0);
    EXPECT_EQ(taken.used, 4);
    EXPECT_EQ(taken.capacity, 8);
    // The test now owns the buffer and must free it, passing the capacity of 8 and not the 4 bytes
    // in use.
    HeapAllocator::instance().release(taken.data, taken.capacity);
}

TEST(ReaderTest, RoundTripsEveryScalar)
{
    // The extreme values of each integer type are used, since a wrong width or a lost sign would
    // change them on the way back.
    Writer w;
    w.writeBool(true);
    w.writeI16(std::numeric_limits<int16_t>::min());
    w.writeU16(std::numeric_limits<uint16_t>::max());
    w.writeI32(std::numeric_limits<int32_t>::min());
    w.writeU32(std::numeric_limits<uint32_t>::max());
    w.writeI64(std::numeric_limits<int64_t>::min());
    w.writeU64(std::numeric_limits<uint64_t>::max());
    // -0.5 has an exact binary form, so the value read back can be compared for equality.
    w.writeF32(-0.5f);
    w.writeText(QStringLiteral("笔记 note"));
    w.writeInt32Pair({3, 4});
    // A stream sink travels as decimal text, so this one also checks that the minus sign is read
    // back.
    w.writeStreamSink(-7);

    Reader r(w.bytes());
    EXPECT_TRUE(r.readBool());
    EXPECT_EQ(r.readI16(), std::numeric_limits<int16_t>::min());
    EXPECT_EQ(r.readU16(), std::numeric_limits<uint16_t>::max());
    EXPECT_EQ(r.readI32(), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(r.readU32(), std::numeric_limits<uint32_t>::max());
    EXPECT_EQ(r.readI64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(r.readU64(), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(r.readF32(), -0.5f);
    EXPECT_EQ(r.readText(), QStringLiteral("笔记 note"));
    EXPECT_EQ(r.readInt32Pair(), std::make_pair(3, 4));
    EXPECT_EQ(r.readStreamSink(), -7);
    // Being at the end proves that the reads took exactly as many bytes as the writes produced.
    EXPECT_TRUE(r.atEnd());
}

TEST(ReaderTest, AnyNonZeroByteIsTrue)
{
    // 02 and ff both read as true although the writer puts 01 for true; only 00 is false.
    const QByteArray bytes = hex("02 ff 00");
    Reader r{QByteArrayView(bytes)};
    EXPECT_TRUE(r.readBool());
    EXPECT_TRUE(r.readBool());
    EXPECT_FALSE(r.readBool());
}

TEST(ReaderTest, MapKeepsTheLaterValueOfARepeatedKeyInFirstPosition)
{
    Writer w;
    // A vector of pairs is used because a std::map could not hold "inbox" twice. Three pairs are
    // written and two come back: "inbox" stays first but takes the later value 3.
    const std::vector<std::pair<std::string, int64_t>> pairs{{"inbox", 1}, {"s1", 2}, {"inbox", 3}};
    w.writeTextInt64Map(pairs);
    Reader r(w.bytes());
    const auto map = r.readTextInt64Map();
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map[0], std::make_pair(QStringLiteral("inbox"), int64_t{3}));
    EXPECT_EQ(map[1], std::make_pair(QStringLiteral("s1"), int64_t{2}));
}

TEST(ReaderTest, ReadsListsAndOptions)
{
    // The count is 2. The first option has the byte 01 and the value 5 in four bytes, and the
    // second is the single byte 00 for absent.
    const QByteArray bytes = hex("02 00 00 00 01 05 00 00 00 00");
    Reader r{QByteArrayView(bytes)};
    const auto items =
        r.readList([](Reader& in) { return in.readOption([](Reader& x) { return x.readU32(); }); });
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0], std::optional<uint32_t>(5));
    EXPECT_EQ(items[1], std::nullopt);
}

struct BadInputCase {
    const char* name;
    const char* bytesHex;
    std::function<void(Reader&)> read;
    // Only a part of the error text has to match, so the wording around it may change.
    const char* messagePart;
};
// Cases print as their names, which keeps CTest's test names short.
inline void PrintTo(const BadInputCase& c, std::ostream* os) { *os << c.name; }


class BadInputTest : public testing::TestWithParam<BadInputCase> {};

// Only WireError and types derived from it are caught, so any other exception also fails the test.
TEST_P(BadInputTest, FailsWithAWireError)
{
    const QByteArray bytes = hex(GetParam().bytesHex);
    Reader reader{QByteArrayView(bytes)};
    try {
        GetParam().read(reader);
        FAIL() << "no error raised";
    } catch (const WireError& error) {
        EXPECT_THAT(error.what(), testing::HasSubstr(GetParam().messagePart));
    }
}

// The inputs sit just beyond a limit. Hex 42 is 66, one more than the last index of 66 values. The
// text of length 5 has a single byte behind it. ed a0 80 would be the surrogate U+D800, f4 90 80
// 80 would be U+110000, just above the highest code point, and e4 b8 lacks the third byte of its
// character. 34 78 is "4x", which starts like a number but is none.
INSTANTIATE_TEST_SUITE_P(
    Wire, BadInputTest,
    testing::Values(BadInputCase{"readingPastTheEnd", "01 02 03",
                                 [](Reader& r) { (void)r.readI32(); }, "past the end"},
                    BadInputCase{"textLongerThanTheBuffer", "05 00 00 00 61",
                                 [](Reader& r) { (void)r.readText(); }, "past the end"},
                    BadInputCase{
                        "listItemsPastTheEnd", "03 00 00 00 01 00 00 00",
                        [](Reader& r) { (void)r.readList([](Reader& x) { return x.readU32(); }); },
                        "past the end"},
                    BadInputCase{"enumIndex66Of66Values", "42 00 00 00",
                                 [](Reader& r) { (void)r.readEnumIndex(66); }, "enum index 66"},
                    BadInputCase{"negativeEnumIndex", "ff ff ff ff",
                                 [](Reader& r) { (void)r.readEnumIndex(3); }, "enum index -1"},
                    BadInputCase{"unionTagNamingNoVariant", "02 00 00 00",
                                 [](Reader& r) { (void)r.readUnionTag(2); }, "union tag 2"},
                    BadInputCase{"overlongUtf8", "02 00 00 00 c0 80",
                                 [](Reader& r) { (void)r.readText(); }, "malformed UTF-8"},
                    BadInputCase{"utf8Surrogate", "03 00 00 00 ed a0 80",
                                 [](Reader& r) { (void)r.readUtf8(); }, "malformed UTF-8"},
                    BadInputCase{"truncatedUtf8Sequence", "02 00 00 00 e4 b8",
                                 [](Reader& r) { (void)r.readText(); }, "malformed UTF-8"},
                    BadInputCase{"loneContinuationByte", "01 00 00 00 80",
                                 [](Reader& r) { (void)r.readText(); }, "malformed UTF-8"},
                    BadInputCase{"beyondUnicode", "04 00 00 00 f4 90 80 80",
                                 [](Reader& r) { (void)r.readText(); }, "malformed UTF-8"},
                    BadInputCase{"sinkThatIsNoNumber", "02 00 00 00 34 78",
                                 [](Reader& r) { (void)r.readStreamSink(); }, "not a port number"},
                    BadInputCase{"leftOverBytes", "01 02",
                                 [](Reader& r) {
                                     (void)r.readU8();
                                     // readU8() has taken 01, so the byte 02 is left and is
                                     // reported as the one unexpected byte.
                                     r.expectEnd();
                                 },
                                 "1 unexpected bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
