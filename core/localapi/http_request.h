#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vesko::localapi {

// One HTTP/1.1 request as the local API reads it: method, decoded path and query, the headers
// (names in lower case) and the body.
struct HttpRequest {
    std::string method;
    std::string path;
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;
    std::string body;

    [[nodiscard]] std::optional<std::string> header(const std::string& lowerName) const;
    [[nodiscard]] std::optional<std::string> queryValue(const std::string& name) const;
};

// Parses a request from the bytes received so far. Limits keep a hostile client from making
// the server hold much memory.
class HttpRequestParser final {
public:
    static constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
    static constexpr std::size_t kMaxBodyBytes = 16 * 1024 * 1024;

    enum class State { NeedMore, Done, Bad, TooLarge };

    // Done fills `request`; Bad and TooLarge say why the connection is answered with an error.
    [[nodiscard]] static State parse(std::string_view bytes, HttpRequest& request);
    // The head alone: Done as soon as it is complete, whatever of the body has arrived; fills
    // everything but the body and says where the body starts and how long it is.
    [[nodiscard]] static State parseHead(std::string_view bytes, HttpRequest& request,
                                         std::size_t& bodyStart, std::size_t& bodyLength);
    // Percent-decoding of a path or query part; "+" is a space in query parts.
    [[nodiscard]] static std::optional<std::string> decode(std::string_view text, bool query);
};

// Well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF). Decoded paths and
// queries are bytes; whatever of them goes back out as JSON text must pass this first.
[[nodiscard]] bool isValidUtf8(std::string_view text);

} // namespace vesko::localapi
