/*
 * Tests the HTTP request parser and the UTF-8 check on plain byte strings, without a socket. The
 * parser reports one of four states: the request is complete, more bytes are needed, it is
 * malformed, or it is too large. One table goes through the states, and two further tests look at
 * the decoded fields and at a head parsed on its own.
 */
#include "localapi/http_request.h"

#include <gtest/gtest.h>

namespace vesko::localapi {
namespace {

using State = HttpRequestParser::State;

struct ParseCase {
    const char* name;
    std::string bytes;
    State state;
};

void PrintTo(const ParseCase& row, std::ostream* out)
{
    *out << row.name;
}

class RequestParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(RequestParsing, GivesTheState)
{
    HttpRequest request;
    EXPECT_EQ(HttpRequestParser::parse(GetParam().bytes, request), GetParam().state);
}

// NeedMore means the bytes so far are acceptable: a body with 2 of its 10 bytes waits, while a
// missing version can never become right and is Bad. The huge body is refused by its announced
// length before it arrives. The header of 20,000 bytes without a line end must give TooLarge,
// since NeedMore would let it grow without bound.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestParsing,
    ::testing::Values(
        ParseCase{"complete_get", "GET /notes HTTP/1.1\r\nHost: x\r\n\r\n", State::Done},
        ParseCase{"headers_not_finished", "GET /notes HTTP/1.1\r\nHost: x\r\n", State::NeedMore},
        ParseCase{"body_not_finished", "POST /notes HTTP/1.1\r\nContent-Length: 10\r\n\r\n{}",
                  State::NeedMore},
        ParseCase{"no_version", "GET /notes\r\n\r\n", State::Bad},
        ParseCase{"relative_target", "GET notes HTTP/1.1\r\n\r\n", State::Bad},
        ParseCase{"bad_escape", "GET /notes?q=%zz HTTP/1.1\r\n\r\n", State::Bad},
        ParseCase{"chunked_refused", "POST /notes HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
                  State::Bad},
        ParseCase{"bad_length", "POST /notes HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", State::Bad},
        ParseCase{"huge_body", "POST /notes HTTP/1.1\r\nContent-Length: 999999999999\r\n\r\n",
                  State::TooLarge},
        ParseCase{"endless_headers", "GET / HTTP/1.1\r\n" + std::string(20'000, 'a'),
                  State::TooLarge}),
    [](const auto& info) { return std::string(info.param.name); });

// Escapes are decoded in path and query, and a plus in the query becomes a space: %E4%B8%AD+x
// gives "中 x". A query name without a value reads as empty text. Header names match in any case,
// and spaces around values are dropped.
TEST(RequestParsing, DecodesPathQueryHeadersAndBody)
{
    HttpRequest request;
    ASSERT_EQ(HttpRequestParser::parse("PUT /notes/a%20b?q=%E4%B8%AD+x&flag HTTP/1.1\r\n"
                                       "AUTHORIZATION:  Bearer t \r\nContent-Length: 2\r\n\r\n{}",
                                       request),
              State::Done);
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.path, "/notes/a b");
    EXPECT_EQ(request.queryValue("q"), "中 x");
    EXPECT_EQ(request.queryValue("flag"), "");
    EXPECT_EQ(request.header("authorization"), "Bearer t");
    EXPECT_EQ(request.body, "{}");
}

// parseHead is done as soon as the blank line is in, here with 4 of 10 body bytes present. It
// gives the body's offset and announced length, so a caller can judge the head before waiting for
// the rest.
TEST(RequestParsing, HeadIsCompleteBeforeItsBody)
{
    HttpRequest head;
    std::size_t bodyStart = 0;
    std::size_t bodyLength = 0;
    const std::string bytes = "POST /notes HTTP/1.1\r\nContent-Length: 10\r\n\r\n{\"a\"";
    ASSERT_EQ(HttpRequestParser::parseHead(bytes, head, bodyStart, bodyLength), State::Done);
    EXPECT_EQ(head.method, "POST");
    EXPECT_EQ(bodyStart, bytes.find('{'));
    EXPECT_EQ(bodyLength, 10u);
}

struct Utf8Case {
    const char* name;
    std::string bytes;
    bool valid;
};

void PrintTo(const Utf8Case& row, std::ostream* out)
{
    *out << row.name;
}

class Utf8Check : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Check, AcceptsOnlyWellFormedText)
{
    EXPECT_EQ(isValidUtf8(GetParam().bytes), GetParam().valid);
}

// The overlong rows spell a slash in two and three bytes where one is enough. The surrogate row
// encodes U+D800, and the row past Unicode encodes U+110000, one above the highest code point. The
// last row stops after two bytes of a three-byte character.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Check,
    ::testing::Values(Utf8Case{"ascii", "abc", true}, Utf8Case{"chinese", "中文", true},
                      Utf8Case{"four_bytes", "\xF0\x9F\x98\x80", true},
                      Utf8Case{"lone_continuation", "\x80", false},
                      Utf8Case{"invalid_byte", "\xFF", false},
                      Utf8Case{"overlong_slash", "\xC0\xAF", false},
                      Utf8Case{"overlong_three_bytes", "\xE0\x80\xAF", false},
                      Utf8Case{"surrogate", "\xED\xA0\x80", false},
                      Utf8Case{"past_unicode", "\xF4\x90\x80\x80", false},
                      Utf8Case{"cut_short", "\xE4\xB8", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vesko::localapi
