/*
 * Creates, updates, fetches and deletes shares on the sharing service over HTTP. Each of these
 * calls builds a path and, where a note is sent, a JSON body, hands them to send() and sorts the
 * answer by its status. A success with a share goes through readShare(), which checks the fields
 * before they reach the caller; a missing share is an ordinary result for calls on an existing
 * one; other statuses end in throwStatus(). The object holds only the service address and its
 * options, and no call changes them.
 */
#include "share/share_client.h"

#include "share/share_error.h"

#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>

#include <algorithm>

namespace vesko::share {

namespace {

// In bytes, before the ellipsis is added.
constexpr std::size_t kMaxServiceMessage = 200;
constexpr std::size_t kMaxManageKey = 512;

bool isGone(int status)
{
    return status == 404 || status == 410;
}

// The service's own words about a failure, made safe to show: one line, bounded, and without
// the key the request carried.
std::string serviceMessage(const std::string& body, const std::string& manageKey)
{
    // With exceptions turned off, a body that is not JSON comes back as discarded. The message is
    // then empty and the user sees the status alone.
    const nlohmann::json parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) {
        return {};
    }
    const auto error = parsed.find("error");
    if (error == parsed.end() || !error->is_string()) {
        return {};
    }
    std::string text = error->get<std::string>();
    // Done before the text is cut: a cut through the key would leave a part that no longer
    // matches.
    if (!manageKey.empty()) {
        for (std::size_t at = text.find(manageKey); at != std::string::npos;
             at = text.find(manageKey, at)) {
            text.replace(at, manageKey.size(), "<redacted>");
        }
    }
    // The cast matters where char is signed: bytes of multi-byte UTF-8 characters are negative
    // there and would be blanked too.
    std::replace_if(
        text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, ' ');
    if (text.size() > kMaxServiceMessage) {
        // Steps back while the first dropped byte continues a character. A two-byte letter at
        // bytes 199 and 200 moves the cut from 200 to 199, so the whole letter goes.
        std::size_t cut = kMaxServiceMessage;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0U) == 0x80U) {
            --cut; // never split a UTF-8 sequence
        }
        text = text.substr(0, cut) + "…";
    }
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed().toStdString();
}

// The id becomes a path segment of the request.
std::string sharePath(const std::string& shareId)
{
    // Checked before any request is made: an id with `/` or `?` in it would address something else
    // on the service.
    if (!ShareClient::isValidShareId(shareId)) {
        throw ShareError("The share's id is not valid");
    }
    return "/v1/shares/" + shareId;
}

// Accepts 1 to 512 bytes from 0x21 to 0x7E. The key is placed in a header line, where a space or
// line break would change the header's meaning.
bool isPrintableToken(const std::string& text)
{
    return !text.empty() && text.size() <= kMaxManageKey &&
           std::all_of(text.begin(), text.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

} // namespace

ShareClient::ShareClient(std::string serviceUrl) : ShareClient(std::move(serviceUrl), Options{}) {}

ShareClient::ShareClient(std::string serviceUrl, Options options)
    : m_serviceUrl(std::move(serviceUrl)), m_options(options)
{
}

bool ShareClient::isValidShareId(const std::string& id)
{
    return !id.empty() && id.size() <= 128 && std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

// A new share has no key yet, so none is sent, and this is the one call that reads a key from the
// answer. A 404 here is a failure, not a missing share.
RemoteShare ShareClient::create(const SharedNote& note) const
{
    const auto response = send("POST", "/v1/shares", {}, noteBody(note));
    if (response.status != 200 && response.status != 201) {
        throwStatus(response, {});
    }
    return readShare(response, true);
}

// The returned share has an empty manageKey, so the caller must keep the key it already holds.
std::optional<RemoteShare> ShareClient::update(const std::string& shareId,
                                               const std::string& manageKey,
                                               const SharedNote& note) const
{
    const auto response = send("PUT", sharePath(shareId), manageKey, noteBody(note));
    if (isGone(response.status)) {
        return std::nullopt;
    }
    if (response.status != 200) {
        throwStatus(response, manageKey);
    }
    return readShare(response, false);
}

std::optional<RemoteShare> ShareClient::fetch(const std::string& shareId,
                                              const std::string& manageKey) const
{
    const auto response = send("GET", sharePath(shareId), manageKey, {});
    if (isGone(response.status)) {
        return std::nullopt;
    }
    if (response.status != 200) {
        throwStatus(response, manageKey);
    }
    return readShare(response, false);
}

// Can be repeated: a second call that meets 404 or 410 returns normally.
void ShareClient::remove(const std::string& shareId, const std::string& manageKey) const
{
    const auto response = send("DELETE", sharePath(shareId), manageKey, {});
    if (isGone(response.status) || response.status == 200 || response.status == 204) {
        return;
    }
    throwStatus(response, manageKey);
}

// Returns the answer whatever its status; judging that is left to the caller. An empty manageKey
// or body leaves out its header. The path starts with a slash and is appended to the service
// address as it stands.
deploy::HttpsResponse ShareClient::send(const std::string& method, const std::string& path,
                                        const std::string& manageKey,
                                        const std::string& body) const
{
    deploy::HttpsRequest request;
    request.method = method;
    request.url = m_serviceUrl + path;
    request.headers.emplace_back("Accept", "application/json");
    request.headers.emplace_back("User-Agent", "vesko-core");
    if (!body.empty()) {
        request.headers.emplace_back("Content-Type", "application/json; charset=utf-8");
    }
    if (!manageKey.empty()) {
        request.headers.emplace_back("Authorization", "Bearer " + manageKey);
    }
    request.body = body;
    deploy::HttpsClient::Limits limits = m_options.limits;
    limits.totalTimeout = m_options.timeLimit;
    limits.bodyBytesPerSecond = 0; // the note is small: one deadline for the whole exchange
    try {
        return deploy::HttpsClient(limits).send(request);
    } catch (const deploy::HttpsTimedOut&) {
        // Whole seconds, rounded down: 30000 ms reads "30 seconds", 1500 ms reads "1 second".
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(m_options.timeLimit).count();
        throw ShareError("Sharing service did not answer within " + std::to_string(seconds) +
                         (seconds == 1 ? " second" : " seconds"));
    } catch (const deploy::HttpsTransportError& error) {
        throw ShareError(std::string("Could not reach the sharing service: ") + error.what());
    }
}

// The cap applies to the raw title and markdown together; JSON escaping can make the body sent
// larger than that.
std::string ShareClient::noteBody(const SharedNote& note) const
{
    if (note.title.size() + note.markdown.size() > m_options.maxNoteBytes) {
        // From 1 MiB up the cap is shown in whole MB, below that in KB rounded up: 4194304 reads
        // "4 MB", 1500 reads "2 KB".
        const std::size_t cap = m_options.maxNoteBytes;
        throw ShareError("Note is too large to share (at most " +
                         (cap >= 1024U * 1024U ? std::to_string(cap / (1024U * 1024U)) + " MB"
                                               : std::to_string((cap + 1023U) / 1024U) + " KB") +
                         ")");
    }
    const nlohmann::json body{{"title", note.title}, {"markdown", note.markdown}};
    // Invalid UTF-8 in a note becomes replacement characters; the default handler would throw
    // instead.
    return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

RemoteShare ShareClient::readShare(const deploy::HttpsResponse& response, bool withManageKey) const
{
    const nlohmann::json parsed = nlohmann::json::parse(response.body, nullptr, false);
    // A missing field and one that is not a string both read as empty, which the checks below
    // refuse for the id, the address and a new share's key.
    const auto text = [&parsed](const char* key) -> std::string {
        const auto found = parsed.find(key);
        return found != parsed.end() && found->is_string() ? found->get<std::string>()
                                                           : std::string();
    };
    if (parsed.is_discarded() || !parsed.is_object()) {
        throw ShareError("Sharing service sent an answer that is not a share");
    }
    RemoteShare share{text("id"), text("url"), withManageKey ? text("manageKey") : std::string()};
    if (!isValidShareId(share.id)) {
        throw ShareError("Sharing service sent a share without a valid id");
    }
    // The address opens in the in-app browser and is copied for others: only a web address.
    const QUrl url(QString::fromStdString(share.url), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Plain http passes only for a loopback host, so a service on this machine can be used without
    // a certificate.
    const bool plainAllowed = scheme == QLatin1String("http") &&
                              deploy::HttpsClient::isLoopbackHost(url.host().toStdString());
    // User info is refused because the part before `@` can read like a host while the browser
    // opens another one.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() ||
        (scheme != QLatin1String("https") && !plainAllowed)) {
        throw ShareError("Sharing service sent a share address that is not an https address");
    }
    if (withManageKey && !isPrintableToken(share.manageKey)) {
        throw ShareError("Sharing service sent a share without a valid manage key");
    }
    return share;
}

// Statuses 401, 403 and 413 get fixed texts and ignore the body. Otherwise the service's message
// is added if there is one: status 500 with {"error": "busy"} gives "Sharing service request
// failed (HTTP 500): busy".
void ShareClient::throwStatus(const deploy::HttpsResponse& response,
                              const std::string& manageKey) const
{
    const std::string status = "(HTTP " + std::to_string(response.status) + ")";
    if (response.status == 401 || response.status == 403) {
        throw ShareError("Sharing service refused this device's key for the share " + status);
    }
    if (response.status == 413) {
        throw ShareError("Note is too large for the sharing service " + status);
    }
    const std::string message = serviceMessage(response.body, manageKey);
    throw ShareError("Sharing service request failed " + status +
                     (message.empty() ? std::string() : ": " + message));
}

} // namespace vesko::share
