/*
 * Turns the raw bytes of one HTTP request into an HttpRequest and tests text for well-formed
 * UTF-8. No state is kept between calls: parse runs parseHead from the first byte each time, then
 * checks that the announced body has arrived in full. parseHead splits the target at its
 * separators first and decodes the pieces afterwards. Decoding yields plain bytes, so isValidUtf8
 * is a separate step for text that needs it.
 */
#include "localapi/http_request.h"

#include <charconv>

namespace vesko::localapi {

namespace {

// Changes ASCII letters only, independent of the locale; other bytes pass through as they are.
std::string lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// Strips spaces and tabs only. The result is a view into the same characters, so the text behind
// it must outlive it.
std::string_view trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

// Answers 0 to 15, or -1 for a character that is no hex digit.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

// The lookup is exact and parseHead stores names in lower case, so a name with a capital letter
// finds nothing.
std::optional<std::string> HttpRequest::header(const std::string& lowerName) const
{
    const auto it = headers.find(lowerName);
    return it == headers.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::string> HttpRequest::queryValue(const std::string& name) const
{
    const auto it = query.find(name);
    return it == query.end() ? std::nullopt : std::optional(it->second);
}

// A cut-off or non-hex escape gives nullopt, not a partial result. The text is read once, so
// "%2541" becomes "%41" and not "A".
std::optional<std::string> HttpRequestParser::decode(std::string_view text, bool query)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must lie inside the text: "%41" at index 0 has size 3 and passes, "%4"
            // has size 2 and fails.
            if (i + 2 >= text.size()) {
                return std::nullopt;
            }
            const int high = hexValue(text[i + 1]);
            const int low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) {
                return std::nullopt;
            }
            // "%C3" gives 12 * 16 + 3 = 195, the single byte 0xC3.
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else if (c == '+' && query) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

// Rebuilds each code point and tests its range afterwards. C3 A9 starts with value 3, then 3 << 6
// | 0x29 gives 0xE9. Empty text is valid.
bool isValidUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned min = 0;
        unsigned value = 0;
        // C0 and C1 could only start overlong forms, 80 to BF are continuation bytes, and F5 and
        // above would pass U+10FFFF, so none of them is accepted as a lead.
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            min = 0x80;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            min = 0x800;
            value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            min = 0x10000;
            value = lead & 0x07u;
        } else {
            return false;
        }
        // A sequence needs more + 1 bytes, so the loop below never reads past the end.
        if (text.size() - i <= static_cast<std::size_t>(more)) {
            return false;
        }
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((next & 0xC0u) != 0x80u) {
                return false;
            }
            value = (value << 6) | (next & 0x3Fu);
        }
        // The minimum catches overlong forms: E0 80 AF yields 0x2F, below 0x800. ED A0 80 yields
        // the surrogate 0xD800, and F4 90 80 80 yields 0x110000.
        if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            return false;
        }
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

HttpRequestParser::State HttpRequestParser::parse(std::string_view bytes, HttpRequest& request)
{
    // Filled locally, so the caller's request stays unchanged unless the answer is Done.
    HttpRequest parsed;
    std::size_t bodyStart = 0;
    std::size_t length = 0;
    const State state = parseHead(bytes, parsed, bodyStart, length);
    if (state != State::Done) {
        return state;
    }
    if (bytes.size() < bodyStart + length) {
        return State::NeedMore;
    }
    parsed.body = std::string(bytes.substr(bodyStart, length));
    request = std::move(parsed);
    return State::Done;
}

HttpRequestParser::State HttpRequestParser::parseHead(std::string_view bytes, HttpRequest& request,
                                                      std::size_t& bodyStart,
                                                      std::size_t& bodyLength)
{
    // The blank line ends the head. Until it arrives, the size received so far is held against the
    // limit, so an endless head is refused too.
    const auto headerEnd = bytes.find("\r\n\r\n");
    if (headerEnd == std::string_view::npos) {
        return bytes.size() > kMaxHeaderBytes ? State::TooLarge : State::NeedMore;
    }
    if (headerEnd > kMaxHeaderBytes) {
        return State::TooLarge;
    }
    std::string_view head = bytes.substr(0, headerEnd);
    const auto lineEnd = head.find("\r\n");
    const std::string_view requestLine = head.substr(0, lineEnd);
    head = lineEnd == std::string_view::npos ? std::string_view() : head.substr(lineEnd + 2);

    const auto firstSpace = requestLine.find(' ');
    const auto secondSpace = requestLine.rfind(' ');
    // Equal positions mean a single space, as in "GET /notes", so the version is absent.
    if (firstSpace == std::string_view::npos || secondSpace == firstSpace) {
        return State::Bad;
    }
    const std::string_view version = requestLine.substr(secondSpace + 1);
    if (version != "HTTP/1.1" && version != "HTTP/1.0") {
        return State::Bad;
    }
    HttpRequest parsed;
    parsed.method = std::string(requestLine.substr(0, firstSpace));
    const std::string_view target =
        requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    if (target.empty() || target.front() != '/') {
        return State::Bad;
    }
    // The split comes before decoding, so an escaped question mark stays in the path:
    // "/notes/a%3Fb" has the path "/notes/a?b" and no query.
    const auto question = target.find('?');
    const auto path = decode(target.substr(0, question), false);
    if (!path) {
        return State::Bad;
    }
    parsed.path = *path;
    if (question != std::string_view::npos) {
        std::string_view rest = target.substr(question + 1);
        while (!rest.empty()) {
            const auto amp = rest.find('&');
            const std::string_view pair = rest.substr(0, amp);
            rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
            if (pair.empty()) {
                continue;
            }
            // Only the first equals sign separates: "a=b=c" gives a the value "b=c", and a bare
            // "a" gets an empty value.
            const auto equals = pair.find('=');
            const auto name = decode(pair.substr(0, equals), true);
            const auto value = decode(equals == std::string_view::npos ? std::string_view()
                                                                       : pair.substr(equals + 1),
                                      true);
            if (!name || !value) {
                return State::Bad;
            }
            // A name given twice keeps its last value.
            parsed.query[*name] = *value;
        }
    }
    while (!head.empty()) {
        const auto end = head.find("\r\n");
        const std::string_view line = head.substr(0, end);
        head = end == std::string_view::npos ? std::string_view() : head.substr(end + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) {
            return State::Bad;
        }
        parsed.headers[lower(line.substr(0, colon))] = std::string(trim(line.substr(colon + 1)));
    }
    if (parsed.header("transfer-encoding")) {
        return State::Bad; // chunked bodies are not needed by any client of this API
    }
    std::size_t length = 0;
    if (const auto text = parsed.header("content-length")) {
        // The whole value must be digits that fit: "12x" stops early, while an empty, negative or
        // overflowing value sets ec.
        const auto [ptr, ec] = std::from_chars(text->data(), text->data() + text->size(), length);
        if (ec != std::errc() || ptr != text->data() + text->size()) {
            return State::Bad;
        }
        if (length > kMaxBodyBytes) {
            return State::TooLarge;
        }
    }
    // Skips the four bytes of the blank line: with headerEnd at 20 the body starts at 24. Without
    // a content-length header the length is 0.
    bodyStart = headerEnd + 4;
    bodyLength = length;
    request = std::move(parsed);
    return State::Done;
}

} // namespace vesko::localapi
