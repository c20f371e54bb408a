#pragma once

#include "localapi/loopback_http_server.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace vesko::store {
class NotesStore;
}

namespace vesko::localapi {

// A small HTTP server on 127.0.0.1 that answers the local API's JSON routes. Every request
// must carry "Authorization: Bearer <token>"; the token is random per start and kept in a file
// that only the user can read, beside a file naming the address. The port is chosen by the
// system, so no other program can sit on a known port and collect tokens. The token is checked
// as soon as a request's head is read: a client without it never holds a worker.
class LocalApiServer final {
public:
    using StoreProvider = std::function<std::shared_ptr<store::NotesStore>()>;

    // Listens at once; throws std::runtime_error when it cannot.
    LocalApiServer(const std::filesystem::path& dataDir, StoreProvider store,
                   ServerLimits limits = {});
    ~LocalApiServer();
    LocalApiServer(const LocalApiServer&) = delete;
    LocalApiServer& operator=(const LocalApiServer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return m_http->port(); }
    [[nodiscard]] std::string url() const;
    [[nodiscard]] const std::filesystem::path& tokenFile() const { return m_tokenFile; }
    [[nodiscard]] const std::filesystem::path& dataDir() const { return m_dataDir; }
    // Where the API listens and where its token is; never the token itself.
    [[nodiscard]] std::string description() const;

private:
    [[nodiscard]] std::optional<ServerReply> refuseWithoutToken(const HttpRequest& head) const;
    [[nodiscard]] ServerReply answer(const HttpRequest& request) const;

    std::filesystem::path m_dataDir;
    std::filesystem::path m_tokenFile;
    StoreProvider m_store;
    std::string m_token;
    std::unique_ptr<LoopbackHttpServer> m_http; // last: its threads use the members above
};

} // namespace vesko::localapi
