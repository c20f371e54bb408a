/*
 * Copies a site served on the local machine into a folder, breadth first from "/". Each fetched
 * page is saved under a file name derived from its decoded path, and HTML and CSS bodies are
 * scanned for further addresses on the same origin. A set of file names already claimed keeps an
 * address from being queued twice, so the crawl ends even when pages link in circles. The page and
 * byte limits are tested before each fetch, and what is still queued then counts as failed.
 */
#include "net/site_crawler.h"

#include <QString>
#include <QUrl>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cctype>
#include <deque>
#include <fstream>
#include <set>
#include <string_view>

namespace vesko::net {

namespace {

// Maps a decoded URL path to a relative file path: "/" gives "index.html", "/a//b/" gives
// "a/b/index.html" and "/a.css" gives "a.css". Empty pieces are dropped, so the result never
// starts with a slash; that matters because joining an absolute path to the crawl folder would
// discard the folder.
std::optional<std::string> crawlFilePath(const std::string& urlPath)
{
    std::string out;
    std::size_t start = urlPath.empty() || urlPath.front() != '/' ? 0 : 1;
    while (start <= urlPath.size()) {
        const std::size_t end = std::min(urlPath.find('/', start), urlPath.size());
        const std::string part = urlPath.substr(start, end - start);
        // Decoding can bring these characters in, for instance a zero byte from "%00", so the
        // caller must decode before this check and not after it.
        if (part == ".." || part.find('\\') != std::string::npos ||
            part.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            out += out.empty() ? "" : "/";
            out += part;
        }
        start = end + 1;
    }
    // An empty `out` is tested first, which also keeps back() from being called on an empty
    // string.
    if (out.empty() || urlPath.back() == '/') {
        out += out.empty() ? "index.html" : "/index.html";
    }
    return out;
}

// Only the text is lowered, so `word` must be given in lower case. `at` must not exceed the text
// size, or the unsigned subtraction would wrap.
bool startsWithIgnoringCase(const std::string& text, std::size_t at, std::string_view word)
{
    if (text.size() - at < word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) {
            return false;
        }
    }
    return true;
}

std::size_t skipSpaces(const std::string& text, std::size_t at)
{
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0) {
        ++at;
    }
    return at;
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// The first of `chars` at or after a position. The scan moves forward through the page, so the
// last answer serves every later position up to it, and a page full of openings that never close
// ("url(url(url(…") is still searched once, not once per opening.
class NextOf final {
public:
    // Keeps a reference to the text and the bare pointer, so both must outlive the object.
    NextOf(const std::string& text, const char* chars) : m_text(text), m_chars(chars) {}

    std::size_t operator()(std::size_t at)
    {
        // Searches again only when asked before the last start or past the last hit. After a
        // search that found nothing, m_found is npos and no later position exceeds it, so "none"
        // is remembered as well.
        if (m_from == std::string::npos || at < m_from || at > m_found) {
            m_from = at;
            m_found = m_text.find_first_of(m_chars, at);
        }
        return m_found;
    }

private:
    const std::string& m_text;
    const char* m_chars;
    std::size_t m_from = std::string::npos;
    std::size_t m_found = 0;
};

// Addresses in href="…" and src="…" (either quote; an address holding a quote or an angle
// bracket is not one). A plain forward scan: a page may hold a megabyte-long data: picture, and
// a backtracking matcher recursed once per character of it.
std::vector<std::string> htmlLinks(const std::string& body)
{
    std::vector<std::string> links;
    NextOf valueEnd(body, "\"'<>");
    std::size_t at = 0;
    while (at < body.size()) {
        std::size_t after = std::string::npos;
        if (startsWithIgnoringCase(body, at, "href")) {
            after = at + 4;
        } else if (startsWithIgnoringCase(body, at, "src")) {
            // No word boundary is looked for, so the end of "data-src" matches too. In "srcset"
            // the next character is not "=", and the scan moves on.
            after = at + 3;
        }
        if (after == std::string::npos) {
            ++at;
            continue;
        }
        std::size_t next = skipSpaces(body, after);
        if (next >= body.size() || body[next] != '=') {
            at = after;
            continue;
        }
        next = skipSpaces(body, next + 1);
        if (next >= body.size() || !isQuote(body[next])) {
            at = next;
            continue;
        }
        const std::size_t start = next + 1;
        // In href="a.css" starting at 0, the value starts at 6 and ends at 11, which gives
        // "a.css"; the scan goes on at 12. Meeting an angle bracket first means the quote was not
        // closed within the tag, and the scan resumes at the value's start.
        const std::size_t end = valueEnd(start);
        if (end == std::string::npos || !isQuote(body[end])) {
            at = start;
            continue;
        }
        // An empty value such as href="" is passed over, since it names nothing new.
        if (end > start) {
            links.push_back(body.substr(start, end - start));
        }
        at = end + 1;
    }
    return links;
}

// Addresses in url(…) (quoted or not) and @import "…" (spaces before the quote optional).
std::vector<std::string> cssLinks(const std::string& body)
{
    std::vector<std::string> links;
    NextOf urlEnd(body, "\"')");
    NextOf importEnd(body, "\"'");
    std::size_t at = 0;
    while (at < body.size()) {
        if (startsWithIgnoringCase(body, at, "url(")) {
            std::size_t start = skipSpaces(body, at + 4);
            if (start < body.size() && isQuote(body[start])) {
                ++start;
            }
            // In url( 'a.png' ) the value starts at 6 and ends at the quote at 11; the closing
            // bracket is then found at 13, past the space, and the scan resumes at 14.
            const std::size_t end = urlEnd(start);
            if (end == std::string::npos) {
                at += 4;
                continue;
            }
            const std::size_t close = skipSpaces(body, isQuote(body[end]) ? end + 1 : end);
            if (close < body.size() && body[close] == ')') {
                // Trims the spaces an unquoted address may have before the bracket: url(a.png )
                // gives "a.png".
                std::size_t last = end;
                while (last > start && std::isspace(static_cast<unsigned char>(body[last - 1])) != 0) {
                    --last;
                }
                if (last > start) {
                    links.push_back(body.substr(start, last - start));
                }
                at = close + 1;
            } else {
                // Steps over just the opening, not the whole value, so that an address further
                // inside is still found.
                at += 4;
            }
            continue;
        }
        if (startsWithIgnoringCase(body, at, "@import")) {
            const std::size_t quote = skipSpaces(body, at + 7);
            if (quote < body.size() && isQuote(body[quote])) {
                const std::size_t end = importEnd(quote + 1);
                if (end != std::string::npos) {
                    if (end > quote + 1) {
                        links.push_back(body.substr(quote + 1, end - quote - 1));
                    }
                    at = end + 1;
                    continue;
                }
            }
            // Also taken for @import url(...): the scan goes on right after the keyword, and the
            // url( branch picks the address up.
            at += 7;
            continue;
        }
        ++at;
    }
    return links;
}

std::vector<std::string> linksIn(const std::string& body, bool css)
{
    return css ? cssLinks(body) : htmlLinks(body);
}

} // namespace

SiteCrawler::SiteCrawler(std::uint16_t port, std::filesystem::path folder, Limits limits)
    : m_port(port), m_folder(std::move(folder)), m_limits(limits)
{
}

// Makes one blocking HTTP request on a fresh connection. `target` goes into the request line as it
// is, so it must already be percent-encoded. A failure before a status line has been recognised
// returns the response with its initial status; an answer over the size bound returns -1.
SiteCrawler::Response SiteCrawler::get(std::uint16_t port, const std::string& target,
                                       std::uint64_t maxBytes)
{
    Response response;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return response;
    }
    // Ten seconds for each single send or receive, not for the whole exchange.
    const timeval limit{10, 0};
    (void)::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    (void)::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return response;
    }
    // "Connection: close" makes the end of the stream mark the end of the body, which is why the
    // loop below reads until recv has nothing more and needs no length.
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                                std::to_string(port) + "\r\nConnection: close\r\n\r\n";
    // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would end
    // the process. A partly sent request counts as a failure.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
        ::close(fd);
        return response;
    }
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
        // The extra 16384 bytes leave room for the response head, which is counted here together
        // with the body. Testing after each chunk keeps the buffer from growing more than one
        // chunk past the bound.
        if (bytes.size() > maxBytes + 16384) {
            ::close(fd);
            response.status = -1;
            return response;
        }
    }
    ::close(fd);
    const auto headEnd = bytes.find("\r\n\r\n");
    if (headEnd == std::string::npos || bytes.compare(0, 9, "HTTP/1.1 ") != 0) {
        return response;
    }
    // Nine is the length of "HTTP/1.1 ", so atoi starts at the status digits and stops at the
    // space after them.
    response.status = std::atoi(bytes.c_str() + 9);
    const std::string head = bytes.substr(0, headEnd);
    const auto type = head.find("\r\nContent-Type: ");
    if (type != std::string::npos) {
        const auto lineEnd = head.find("\r\n", type + 2);
        // The searched text is 16 characters long, counting its leading line break. When this is
        // the last header line, lineEnd is npos and substr simply runs to the end of the head.
        response.contentType = head.substr(type + 16, lineEnd - type - 16);
    }
    response.body = bytes.substr(headEnd + 4);
    return response;
}

// `cancelled` and `progress` may be empty functions, but `log` is called without a test and must
// be set. Cancelling takes effect between two fetches; files already written stay.
CrawlOutcome SiteCrawler::run(const Cancelled& cancelled, const Progress& progress, const Log& log)
{
    const QUrl origin(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
    // Addresses are told apart by the file they become, so "/" and "/index.html" are one page
    // (fetched once and counted once); an address that maps to no file is its own key.
    const auto fileKey = [](const std::string& target) {
        return crawlFilePath(
                   QUrl::fromPercentEncoding(QByteArray::fromStdString(target)).toStdString())
            .value_or(target);
    };
    std::deque<std::string> queue{"/"};
    std::set<std::string> seen{fileKey("/")};
    CrawlOutcome outcome;
    CrawlProgress counts;
    counts.discovered = 1;
    counts.pending = 1;
    while (!queue.empty()) {
        if (cancelled && cancelled()) {
            outcome.cancelled = true;
            break;
        }
        const std::string target = queue.front();
        queue.pop_front();
        counts.pending = static_cast<std::uint32_t>(queue.size());
        // Tested before the fetch, so the last response may carry the total past maxBytes. Once a
        // cap is reached nothing is fetched and no link is added, so the loop just drains the
        // queue and counts each remaining address as failed, without progress calls.
        if (outcome.pages >= m_limits.maxPages || outcome.bytes >= m_limits.maxBytes) {
            log("WARN", "export cap reached; skipped " + target);
            ++counts.failed;
            continue;
        }
        const Response response = get(m_port, target, m_limits.maxResponseBytes);
        // The server is asked for the encoded address, while the file gets the decoded name:
        // "/a%20b.css" is saved as "a b.css".
        const auto file = crawlFilePath(QUrl::fromPercentEncoding(QByteArray::fromStdString(target))
                                            .toStdString());
        if (response.status != 200 || !file) {
            ++counts.failed;
            log("WARN", "GET " + target + " failed (" + std::to_string(response.status) + ")");
        } else {
            const std::filesystem::path out = m_folder / *file;
            std::filesystem::create_directories(out.parent_path());
            std::ofstream(out, std::ios::binary | std::ios::trunc) << response.body;
            ++outcome.pages;
            ++counts.downloaded;
            outcome.bytes += response.body.size();
            log("DEBUG", "GET " + target + " " + std::to_string(response.body.size()) + " bytes");
            const bool html = response.contentType.find("text/html") != std::string::npos;
            const bool css = response.contentType.find("text/css") != std::string::npos;
            if (html || css) {
                // Relative links count from the page that holds them: "c.css" in "/a/b.html"
                // becomes "/a/c.css", not "/c.css".
                const QUrl base = origin.resolved(QUrl(QString::fromStdString(target)));
                for (const std::string& link : linksIn(response.body, css)) {
                    QUrl resolved = base.resolved(QUrl(QString::fromStdString(link)));
                    // The origin only: same scheme, host and port.
                    if (resolved.scheme() != QLatin1String("http") ||
                        resolved.host() != QLatin1String("127.0.0.1") ||
                        resolved.port() != m_port) {
                        continue;
                    }
                    resolved.setFragment(QString());
                    // Fragment and query are dropped, so "/a.css?v=2" and "/a.css#x" both become
                    // "/a.css" and are fetched once, without the query.
                    resolved.setQuery(QString());
                    const std::string next =
                        resolved.path(QUrl::FullyEncoded).toStdString();
                    // Marked as seen when queued, not when fetched; otherwise two pages linking to
                    // one address would both queue it before its turn came.
                    if (!next.empty() && seen.insert(fileKey(next)).second) {
                        queue.push_back(next);
                        ++counts.discovered;
                    }
                }
            }
        }
        counts.pending = static_cast<std::uint32_t>(queue.size());
        if (progress) {
            progress(counts);
        }
    }
    outcome.failed = counts.failed;
    return outcome;
}

} // namespace vesko::net
