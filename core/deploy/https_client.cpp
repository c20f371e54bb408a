/*
 * Sends a request through libcurl and answers with the complete response or throws. send() sets
 * one deadline for the whole exchange and follows redirects itself, running transfer() once per
 * hop, and each address passes parseUrl before curl sees it. transfer() uses new curl handles
 * every time and drives them in short slices, so that cancellation and the deadline are noticed
 * while the network is silent. The curl callbacks collect headers and body in an Exchange and note
 * there why they stopped a transfer, which transfer() turns into an exception afterwards.
 */
#include "deploy/https_client.h"

#include <QUrl>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace vesko::deploy {

namespace {

using Clock = std::chrono::steady_clock;

// The longest wait between two looks at the cancel function and the deadline.
constexpr int kPollSliceMs = 100;

std::string lowerAscii(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The end also loses the line break that curl leaves on header lines. Text of nothing but blanks
// becomes empty: the last search then finds nothing, and npos + 1 wraps to 0.
std::string trimmed(std::string text)
{
    text.erase(0, text.find_first_not_of(" \t"));
    text.erase(text.find_last_not_of(" \t\r\n") + 1);
    return text;
}

// The static runs the global set-up once, even with several threads arriving together, and keeps
// the outcome: if it failed, each later call throws too.
void initialiseCurl()
{
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ready) {
        throw HttpsTransportError("secure connections are unavailable");
    }
}

struct ParsedUrl {
    bool tls = true;
    std::string host; // as connected to: lower-case ASCII, IPv6 without brackets
    int port = 443;
    std::string target; // path and query
    // Put together from the checked parts. curl gets this instead of the caller's text, so it
    // cannot read a different host out of the address than the one checked here.
    std::string rebuilt;
};

ParsedUrl parseUrl(const std::string& text)
{
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) {
        throw HttpsTransportError("invalid address");
    }
    ParsedUrl parsed;
    const QString scheme = url.scheme().toLower();
    if (scheme == "https") {
        parsed.tls = true;
    } else if (scheme == "http") {
        parsed.tls = false;
    } else {
        throw HttpsTransportError("unsupported address scheme");
    }
    if (!url.userInfo().isEmpty()) {
        throw HttpsTransportError("addresses with user information are refused");
    }
    parsed.host = url.host(QUrl::FullyEncoded).toLower().toStdString();
    // These characters would end or split the host once it is pasted into the rebuilt address.
    if (parsed.host.empty() ||
        parsed.host.find_first_of("/@?#%\\ \t\r\n") != std::string::npos) {
        throw HttpsTransportError("invalid address");
    }
    // The default port is filled in, so it is always explicit from here on; port 0 is refused.
    parsed.port = url.port(parsed.tls ? 443 : 80);
    if (parsed.port <= 0 || parsed.port > 65535) {
        throw HttpsTransportError("invalid port");
    }
    QString target = url.path(QUrl::FullyEncoded);
    if (target.isEmpty()) {
        target = "/";
    }
    if (url.hasQuery()) {
        target += "?" + url.query(QUrl::FullyEncoded);
    }
    parsed.target = target.toStdString();
    if (!parsed.tls && !HttpsClient::isLoopbackHost(parsed.host)) {
        throw HttpsTransportError("plain http is only allowed to loopback addresses");
    }
    // Only an IPv6 host contains a colon; it needs its brackets back to keep the address apart
    // from the port.
    const bool ipv6 = parsed.host.find(':') != std::string::npos;
    parsed.rebuilt = (parsed.tls ? "https://" : "http://") +
                     (ipv6 ? "[" + parsed.host + "]" : parsed.host) + ":" +
                     std::to_string(parsed.port) + parsed.target;
    return parsed;
}

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlMultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct CurlListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// What the callbacks collect, and why they stopped the transfer.
struct Exchange {
    const HttpsClient::Limits* limits = nullptr;
    HttpsResponse response;
    // Both counts run over the whole transfer, including interim answers; a new status line clears
    // the headers but not these.
    std::size_t headerBytes = 0;
    std::size_t headerLines = 0;
    std::string refusal; // set when a callback refused the answer
};

// curl calls this once per header line. Returning fewer bytes than were given makes curl abort, so
// 0 is the way to refuse, with the reason left in refusal.
std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    exchange->headerBytes += length;
    ++exchange->headerLines;
    if (exchange->headerBytes > exchange->limits->maxHeaderBytes ||
        exchange->headerLines > exchange->limits->maxHeaderLines) {
        exchange->refusal = "the server sent too many header lines";
        return 0;
    }
    const std::string line(data, length);
    if (line.rfind("HTTP/", 0) == 0) {
        exchange->response.headers.clear(); // a new answer, interim or final
        return length;
    }
    const auto colon = line.find(':');
    if (colon != std::string::npos) {
        // Names are stored in lower case, so send() can look up "location" however the server
        // spelt it. The split is at the first colon, which keeps those inside a value, and a
        // repeated header replaces the earlier one.
        exchange->response.headers[lowerAscii(trimmed(line.substr(0, colon)))] =
            trimmed(line.substr(colon + 1));
    }
    return length;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* exchange = static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    // Checked before appending, so the body never grows past the limit; an answer of exactly the
    // limit passes. This also covers a server that announces no length, which a limit on the
    // declared size cannot catch.
    if (exchange->response.body.size() + length > exchange->limits->maxResponseBytes) {
        exchange->refusal = "the server's answer is too large";
        return 0;
    }
    exchange->response.body.append(data, length);
    return length;
}

// Rounds up, so a short limit does not read as 0: 1 ms gives "1 second", 1500 ms gives "2
// seconds".
std::string secondsText(std::chrono::milliseconds length)
{
    const auto seconds = (length.count() + 999) / 1000;
    return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds");
}

std::string failureText(CURLcode code, const char* detail, const ParsedUrl& url,
                        const HttpsClient::Limits& limits)
{
    const std::string said = detail != nullptr && *detail != '\0' ? detail : curl_easy_strerror(code);
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return "could not resolve " + url.host;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "could not resolve the proxy";
    case CURLE_COULDNT_CONNECT:
        return "could not connect to " + url.host;
    case CURLE_PEER_FAILED_VERIFICATION:
        return "the server's certificate was refused: " + said;
    case CURLE_SSL_CONNECT_ERROR:
        return "could not establish a secure connection to " + url.host;
    case CURLE_FILESIZE_EXCEEDED:
        return "the server's answer is too large";
    case CURLE_OPERATION_TIMEDOUT:
        // curl has one code for every kind of timeout, so its message has to tell the low-speed
        // limit from the rest. transfer() sets no overall curl timeout, which leaves the connect
        // limit as the other case.
        if (said.find("too slow") != std::string::npos) {
            return "the server sent too slowly (under " + std::to_string(limits.lowSpeedBytes) +
                   " bytes a second for " +
                   secondsText(std::chrono::duration_cast<std::chrono::milliseconds>(
                       limits.lowSpeedTime)) +
                   ")";
        }
        return "time limit exceeded while connecting to " + url.host;
    case CURLE_TOO_MANY_REDIRECTS:
        return "too many redirects";
    default:
        return "connection failed: " + said;
    }
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const ParsedUrl& a, const ParsedUrl& b)
{
    return a.tls == b.tls && a.host == b.host && a.port == b.port;
}

} // namespace

HttpsClient::HttpsClient() : HttpsClient(Limits{}) {}

HttpsClient::HttpsClient(Limits limits) : m_limits(limits) {}

bool HttpsClient::isLoopbackHost(const std::string& host)
{
    if (lowerAscii(host) == "localhost") {
        return true;
    }
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return ::inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

std::string HttpsClient::checkedUrl(const std::string& url)
{
    return parseUrl(url).rebuilt;
}

HttpsResponse HttpsClient::send(const HttpsRequest& request,
                                const std::function<bool()>& cancelled) const
{
    initialiseCurl();
    // Large bodies get extra time: 1048576 bytes at 131072 bytes a second add 8000 ms. A rate of 0
    // adds nothing and avoids the division.
    const auto allowed =
        m_limits.totalTimeout +
        std::chrono::milliseconds(m_limits.bodyBytesPerSecond == 0
                                      ? 0
                                      : request.body.size() * 1000U / m_limits.bodyBytesPerSecond);
    // Fixed once and shared by all hops, so a chain of redirects cannot stretch the time.
    const auto deadline = Clock::now() + allowed;
    const ParsedUrl first = parseUrl(request.url);
    HttpsRequest current = request;
    for (int hop = 0;; ++hop) {
        HttpsResponse response = transfer(current, deadline, allowed, cancelled);
        const auto location = response.headers.find("location");
        // With redirects switched off, or without a Location header, the redirect answer itself
        // goes back to the caller.
        if (request.maxRedirects <= 0 || !isRedirect(response.status) ||
            location == response.headers.end()) {
            return response;
        }
        // With maxRedirects of 2, hops 0 and 1 are followed and a third redirect throws, after
        // three transfers.
        if (hop >= request.maxRedirects) {
            throw HttpsTransportError("too many redirects");
        }
        const QUrl next = QUrl(QString::fromStdString(current.url))
                              .resolved(QUrl(QString::fromStdString(location->second)));
        current.url = next.toString(QUrl::FullyEncoded).toStdString();
        // Compared with the first address, not the previous hop. The headers are removed from the
        // running request, so they stay gone even if a later redirect leads back to the first
        // origin.
        if (!sameOrigin(first, parseUrl(current.url))) {
            std::erase_if(current.headers, [](const auto& header) {
                const std::string name = lowerAscii(header.first);
                return name == "authorization" || name == "cookie" ||
                       name == "proxy-authorization";
            });
        }
        // A 303 asks for the result by GET, and a POST answered with 301 or 302 is treated
        // likewise; the headers describing the body go with it. With 307 and 308 the method and
        // body are sent again unchanged.
        if (response.status == 303 ||
            ((response.status == 301 || response.status == 302) && current.method == "POST")) {
            current.method = "GET";
            current.body.clear();
            std::erase_if(current.headers, [](const auto& header) {
                const std::string name = lowerAscii(header.first);
                return name == "content-type" || name == "content-length";
            });
        }
    }
}

HttpsResponse HttpsClient::transfer(const HttpsRequest& request, Clock::time_point deadline,
                                    std::chrono::milliseconds allowed,
                                    const std::function<bool()>& cancelled) const
{
    const ParsedUrl url = parseUrl(request.url);
    for (const auto& [name, value] : request.headers) {
        // A line break in a name or value would start another header line in the request.
        if (name.empty() || name.find_first_of("\r\n: \t") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos) {
            throw HttpsTransportError("invalid request header");
        }
    }
    if (request.method.empty() ||
        !std::all_of(request.method.begin(), request.method.end(),
                     [](char c) { return c >= 'A' && c <= 'Z'; })) {
        throw HttpsTransportError("invalid request method");
    }

    // Declared before the handles, which may still reach them while being cleaned up.
    Exchange exchange;
    exchange.limits = &m_limits;
    char detail[CURL_ERROR_SIZE] = {};
    std::unique_ptr<curl_slist, CurlListDeleter> headers;

    const std::unique_ptr<CURL, CurlEasyDeleter> easy(curl_easy_init());
    const std::unique_ptr<CURLM, CurlMultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        throw HttpsTransportError("secure connections are unavailable");
    }
    CURL* const h = easy.get();
    const auto addHeader = [&headers](const std::string& line) {
        // On failure the old list is untouched and still owned by headers. On success the result
        // is the list's head, usually the same pointer as before, so it must be released before
        // the reset, or the reset would free the list it is about to keep.
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown == nullptr) {
            throw HttpsTransportError("out of memory");
        }
        (void)headers.release();
        headers.reset(grown);
    };
    for (const auto& [name, value] : request.headers) {
        // curl reads "Name:" as an order to leave the header out; "Name;" is its way to send one
        // with an empty value.
        addHeader(value.empty() ? name + ";" : name + ": " + value);
    }
    addHeader("Expect:"); // never wait for an interim answer before sending the body

    // POST, PUT and PATCH count as having a body even when it is empty, so that a length of 0 is
    // sent.
    const bool hasBody = !request.body.empty() || request.method == "POST" ||
                         request.method == "PUT" || request.method == "PATCH";
    // The lower bound of 1 ms matters because curl takes 0 as its own, much longer default.
    const long connectMs = static_cast<long>(
        std::min(m_limits.connectTimeout, std::max(allowed, std::chrono::milliseconds(1))).count());
    // Each option is set only if all before it succeeded, so the single check before the transfer
    // covers the whole chain, the certificate settings included.
    bool ok = curl_easy_setopt(h, CURLOPT_URL, url.rebuilt.c_str()) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    // Redirects are left to send(), which checks every target and removes credentials; curl must
    // not follow them on its own.
    ok = ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    // Keeps curl from using signals for timeouts, which would not suit a program with several
    // threads.
    ok = ok && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    // A lookup still running when the request ends is left to finish on its own.
    ok = ok && curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    // The value 2 makes curl require that the certificate names the host.
    ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) ==
                   CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectMs) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT,
                                static_cast<long>(m_limits.lowSpeedBytes)) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME,
                                static_cast<long>(m_limits.lowSpeedTime.count())) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                                static_cast<curl_off_t>(m_limits.maxResponseBytes)) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &onHeader) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HEADERDATA, &exchange) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &exchange) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_ERRORBUFFER, detail) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
    if (isLoopbackHost(url.host)) {
        ok = ok && curl_easy_setopt(h, CURLOPT_PROXY, "") == CURLE_OK;
    }
    if (request.method == "HEAD") {
        ok = ok && curl_easy_setopt(h, CURLOPT_NOBODY, 1L) == CURLE_OK;
    } else if (hasBody) {
        ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                                    static_cast<curl_off_t>(request.body.size())) == CURLE_OK;
        // curl keeps the pointer without copying, so request.body must stay unchanged until the
        // transfer ends. The size is set separately, which lets the body contain zero bytes.
        ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data()) == CURLE_OK;
    } else {
        ok = ok && curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK;
    }
    // Only the method word is replaced here: a PUT travels as curl's POST with another name, and a
    // DELETE without a body as its GET.
    if (request.method != "GET" && request.method != "HEAD" && request.method != "POST") {
        ok = ok && curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str()) == CURLE_OK;
    }
    if (!ok || curl_multi_add_handle(multi.get(), h) != CURLM_OK) {
        throw HttpsTransportError("secure connections are unavailable");
    }
    // The easy handle leaves the multi handle before either is cleaned up.
    struct Detach {
        CURLM* multi;
        CURL* easy;
        ~Detach() { curl_multi_remove_handle(multi, easy); }
    } detach{multi.get(), h};

    for (;;) {
        int running = 0;
        // Runs before the checks below, so a transfer that has just finished is kept even if the
        // deadline passed meanwhile.
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            throw HttpsTransportError("connection failed");
        }
        if (running == 0) {
            break;
        }
        if (cancelled && cancelled()) {
            throw HttpsCancelled();
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            throw HttpsTimedOut("no complete answer within " + secondsText(allowed));
        }
        // Waits no longer than the time left: 30 ms before the deadline the wait is 30 ms,
        // otherwise at most one slice. Network activity ends it sooner.
        const int wait = static_cast<int>(std::min<long long>(left.count(), kPollSliceMs));
        if (curl_multi_poll(multi.get(), nullptr, 0, wait, nullptr) != CURLM_OK) {
            throw HttpsTransportError("connection failed");
        }
    }

    CURLcode result = CURLE_OK;
    int queued = 0;
    // curl_multi_perform reports only on the multi handle; the transfer's own result comes in this
    // message.
    while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == h) {
            result = message->data.result;
        }
    }
    // Must come before the result checks: a refusal by a callback reaches curl as a mere write
    // error, and its real reason would be lost.
    if (!exchange.refusal.empty()) {
        throw HttpsTransportError(exchange.refusal);
    }
    if (result == CURLE_OPERATION_TIMEDOUT) {
        throw HttpsTimedOut(failureText(result, detail, url, m_limits));
    }
    if (result != CURLE_OK) {
        throw HttpsTransportError(failureText(result, detail, url, m_limits));
    }
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    // The status is 0 when no status line was received.
    if (status < 100 || status > 999) {
        throw HttpsTransportError("malformed response from the server");
    }
    exchange.response.status = static_cast<int>(status);
    // The response is a member of a local, which is not moved by itself on return; without the
    // move the body would be copied.
    return std::move(exchange.response);
}

} // namespace vesko::deploy
