/*
 * Checks how reply bytes become a value or an exception, and how error and fault replies are
 * written. The first byte picks the outcome: 00 is success, 01 an error read as the ErrorStyle
 * says, 02 the end of a stream and 03 a fault. A text after it is a four-byte little-endian length
 * followed by UTF-8 bytes. The table cases use a decoder that reads nothing, and the single tests
 * cover payloads, the kept raw reply and writing.
 */
#include "vesko/wire/reply.h"

#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace vesko::wire;

namespace {

// Tests keep the result in a named variable while decoding, because the QByteArrayView made from
// it does not own the bytes.
QByteArray replyHex(const char* spaced)
{
    return QByteArray::fromHex(QByteArray(spaced).replace(' ', ""));
}

// What decoding a reply of a unit-result call leads to: success, or an error of one type
// with one text form.
struct ReplyCase {
    const char* name;
    const char* replyHex;
    ErrorStyle style;
    std::function<bool(const std::exception&)> isExpectedType; // null: success expected
    // Compared only when an exception arrives, so the success row leaves it empty.
    const char* expectedWhat;
};
// Cases print as their names, which keeps CTest's test names short.
inline void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }


class ReplyDecodingTest : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyDecodingTest, DecodesAsTheErrorStyleSays)
{
    const ReplyCase& c = GetParam();
    const QByteArray bytes = replyHex(c.replyHex);
    try {
        // The decoder takes no bytes, so anything after a success byte counts as left over: "00
        // 01" fails with 1 unexpected byte.
        decodeReply(Reader{QByteArrayView(bytes)}, c.style, [](Reader&) {});
        EXPECT_FALSE(c.isExpectedType) << "decoded without an error";
    } catch (const std::exception& error) {
        // Must stop the test here: calling the empty function on the next line would itself throw.
        ASSERT_TRUE(c.isExpectedType) << "unexpected error: " << error.what();
        EXPECT_TRUE(c.isExpectedType(error)) << "wrong error type: " << error.what();
        EXPECT_STREQ(error.what(), c.expectedWhat);
    }
}

// Builds a check for type E. The pointer form of dynamic_cast gives null on a mismatch, and it
// also accepts types derived from E, so the text comparison adds precision.
template <class E> std::function<bool(const std::exception&)> is()
{
    return [](const std::exception& e) { return dynamic_cast<const E*>(&e) != nullptr; };
}

// Three rows share the bytes 01 03 00 00 00 61 62 63, which is an error with the three-character
// text "abc". Only the style differs, and it alone decides which exception is raised.
INSTANTIATE_TEST_SUITE_P(
    Wire, ReplyDecodingTest,
    testing::Values(
        ReplyCase{"unitSuccessIsOneZeroByte", "00", ErrorStyle::Message, nullptr, ""},
        ReplyCase{"messageErrorRaisesCoreCallException", "01 03 00 00 00 61 62 63",
                  ErrorStyle::Message, is<CoreCallException>(), "CoreCallException(abc)"},
        ReplyCase{"textErrorRaisesThePlainText", "01 03 00 00 00 61 62 63", ErrorStyle::Text,
                  is<CoreTextError>(), "abc"},
        ReplyCase{"errorWithoutDecoderIsAProtocolError", "01 03 00 00 00 61 62 63",
                  ErrorStyle::None, is<CoreProtocolError>(),
                  "Core error reply without an error payload (8 bytes: 01 03 00 00 00 61 62 63)"},
        ReplyCase{"faultRaisesCoreFaultException", "03 02 00 00 00 6f 6b", ErrorStyle::None,
                  is<CoreFaultException>(), "CoreFaultException(ok)"},
        ReplyCase{"kind4IsUnsupported", "04", ErrorStyle::Message, is<UnsupportedMessageError>(),
                  "Unsupported message (action=4)"},
        ReplyCase{"emptyReplyIsARangeError", "", ErrorStyle::Message, is<WireRangeError>(),
                  "read of 1 bytes at offset 0 runs past the end (0 bytes)"},
        ReplyCase{"endOfStreamIsNoCallReply", "02", ErrorStyle::Message, is<WireFormatError>(),
                  "end-of-stream reply to a call that is not a stream"},
        ReplyCase{"unitReplyWithLeftOverBytes", "00 01", ErrorStyle::Message, is<WireFormatError>(),
                  "1 unexpected bytes after the value (2 bytes in all)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReplyDecodingTest, ProtocolErrorKeepsTheRawReply)
{
    // 09 is no complete text, yet nothing tries to read it under ErrorStyle::None. The raw reply
    // keeps both bytes, the leading 01 included.
    const QByteArray bytes = replyHex("01 09");
    try {
        decodeReply(Reader{QByteArrayView(bytes)}, ErrorStyle::None, [](Reader&) {});
        FAIL();
    } catch (const CoreProtocolError& error) {
        EXPECT_EQ(error.rawReply(), bytes);
    }
}

TEST(ReplyDecodingTest, CoreCallExceptionKeepsTheBareMessage)
{
    const CoreCallException error(QStringLiteral("笔记不存在"));
    EXPECT_EQ(error.message(), QStringLiteral("笔记不存在"));
    EXPECT_EQ(error.toString(), QStringLiteral("CoreCallException(笔记不存在)"));
}

TEST(ReplyDecodingTest, SuccessPayloadIsDecoded)
{
    // 00 is success, the next four bytes give the length 2, and 55 54 is "UT". The decoder's
    // return value becomes the result of decodeReply().
    const QByteArray bytes = replyHex("00 02 00 00 00 55 54");
    const QString zone = decodeReply(Reader{QByteArrayView(bytes)}, ErrorStyle::None,
                                     [](Reader& r) { return r.readText(); });
    EXPECT_EQ(zone, QStringLiteral("UT"));
}

TEST(ReplyWritingTest, ErrorAndFaultRepliesRoundTrip)
{
    Writer error;
    writeErrorReply(error, "abc");
    EXPECT_EQ(error.toByteArray(), replyHex("01 03 00 00 00 61 62 63"));

    Writer fault;
    // The byte ff cannot occur in UTF-8. The fault is still written, and the reader finds U+FFFD
    // in its place, so a broken message does not stop a fault from being reported.
    writeFaultReply(fault, "bad \xff byte");
    const QByteArray bytes = fault.toByteArray();
    try {
        decodeReply(Reader{QByteArrayView(bytes)}, ErrorStyle::Message, [](Reader&) {});
        FAIL();
    } catch (const CoreFaultException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("bad \uFFFD byte"));
    }
}

} // namespace
