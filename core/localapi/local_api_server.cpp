/*
 * Puts the notes store's JSON routes behind a loopback HTTP server and a random bearer token. The
 * constructor makes the token, starts the server with callbacks bound to this object, and then
 * publishes token and address as two files in the data directory; the destructor stops the server
 * before it removes them. A request's head goes through refuseWithoutToken on the reading thread,
 * and one that passes reaches answer on a worker, which fetches the store and hands both to
 * LocalApiRoutes. Both callbacks are const and read members set before the server starts, so they
 * share no lock.
 */
#include "localapi/local_api_server.h"

#include "localapi/http_request.h"
#include "localapi/local_api_routes.h"
#include "store/notes_store.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace vesko::localapi {

namespace {

std::string randomToken()
{
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw std::runtime_error("cannot make a random token for the local API");
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    // High half first, so the byte 0xA7 gives "a7" and 32 bytes give 64 characters.
    for (const unsigned char b : bytes) {
        token.push_back(kHex[b >> 4]);
        token.push_back(kHex[b & 0x0F]);
    }
    return token;
}

// Writes a file that only the user can read, replacing what was there in one step: a reader
// sees the old content or the new, never a half-written token or address.
void writePrivateFile(const std::filesystem::path& file, const std::string& content)
{
    // The temporary file sits beside its target because rename cannot cross file systems.
    std::string pattern = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX"));
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
    }
    // Mode, content and fsync come before the rename that gives the file its final name; a short
    // write counts as failure.
    const bool written = ::fchmod(fd, 0600) == 0 &&
                         ::write(fd, content.data(), content.size()) ==
                             static_cast<ssize_t>(content.size()) &&
                         ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(pattern.c_str(), file.c_str()) != 0) {
        // Saved before unlink, which may change errno.
        const std::string why = std::strerror(errno);
        ::unlink(pattern.c_str());
        throw std::runtime_error("cannot write " + file.string() + ": " + why);
    }
}

ServerReply jsonReply(const HttpResponse& response)
{
    return {response.status, "application/json; charset=utf-8", response.body, {}, false};
}

ServerReply errorReply(int status, const std::string& message)
{
    // Failure texts can quote bytes from the request; they must not break the answer.
    return jsonReply({status, nlohmann::json{{"error", message}}.dump(
                                  -1, ' ', false, nlohmann::json::error_handler_t::replace)});
}

} // namespace

LocalApiServer::LocalApiServer(const std::filesystem::path& dataDir, StoreProvider store,
                               ServerLimits limits)
    : m_dataDir(dataDir), m_tokenFile(dataDir / "local-api-token"), m_store(std::move(store)),
      m_token(randomToken())
{
    std::filesystem::create_directories(m_dataDir);
    LoopbackHttpServer::Callbacks callbacks;
    callbacks.check = [this](const HttpRequest& head) { return refuseWithoutToken(head); };
    callbacks.handler = [this](const HttpRequest& request) { return answer(request); };
    callbacks.error = errorReply;
    m_http = std::make_unique<LoopbackHttpServer>(std::move(callbacks), limits);
    writePrivateFile(m_tokenFile, m_token);
    // Written last, so whoever finds this file can already read the token file it names.
    writePrivateFile(m_dataDir / "local-api.json",
                     nlohmann::json{{"url", url()}, {"tokenFile", m_tokenFile.string()}}.dump());
}

LocalApiServer::~LocalApiServer()
{
    // Waits for the threads whose callbacks use this object.
    m_http.reset();
    std::error_code ignored;
    std::filesystem::remove(m_dataDir / "local-api.json", ignored);
    std::filesystem::remove(m_tokenFile, ignored);
}

std::string LocalApiServer::url() const
{
    return "http://127.0.0.1:" + std::to_string(port());
}

std::string LocalApiServer::description() const
{
    return "local API listening on " + url() + " (loopback only); send the token from " +
           m_tokenFile.string() + " as \"Authorization: Bearer <token>\"";
}

std::optional<ServerReply> LocalApiServer::refuseWithoutToken(const HttpRequest& head) const
{
    const std::string authorization = head.header("authorization").value_or("");
    const std::string expected = "Bearer " + m_token;
    // CRYPTO_memcmp reads expected.size() bytes from both sides, so the sizes must match first;
    // its time does not depend on where they differ.
    if (authorization.size() != expected.size() ||
        CRYPTO_memcmp(authorization.data(), expected.data(), expected.size()) != 0) {
        return errorReply(401, "missing or wrong token");
    }
    return std::nullopt;
}

ServerReply LocalApiServer::answer(const HttpRequest& request) const
{
    try {
        // The shared_ptr keeps the store alive until the answer is made.
        const auto notes = m_store();
        return jsonReply(LocalApiRoutes::handle(request, *notes));
    } catch (const std::exception& failure) {
        return errorReply(500, failure.what());
    }
}

} // namespace vesko::localapi
