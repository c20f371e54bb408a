#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace vesko::store {
class NotesStore;
}

namespace vesko::localapi {

// A small HTTP server on 127.0.0.1 that answers the local API's JSON routes. Every request
// must carry "Authorization: Bearer <token>"; the token is random per start and kept in a file
// that only the user can read, beside a file naming the address. The port is chosen by the
// system, so no other program can sit on a known port and collect tokens.
class LocalApiServer final {
public:
    using StoreProvider = std::function<std::shared_ptr<store::NotesStore>()>;

    // Listens at once; throws std::runtime_error when it cannot.
    LocalApiServer(const std::filesystem::path& dataDir, StoreProvider store);
    ~LocalApiServer();
    LocalApiServer(const LocalApiServer&) = delete;
    LocalApiServer& operator=(const LocalApiServer&) = delete;

    [[nodiscard]] std::uint16_t port() const { return m_port; }
    [[nodiscard]] std::string url() const;
    [[nodiscard]] const std::filesystem::path& tokenFile() const { return m_tokenFile; }
    [[nodiscard]] const std::filesystem::path& dataDir() const { return m_dataDir; }
    // Where the API listens and where its token is; never the token itself.
    [[nodiscard]] std::string description() const;

private:
    void run();
    void serve(int client);

    std::filesystem::path m_dataDir;
    std::filesystem::path m_tokenFile;
    StoreProvider m_store;
    std::string m_token;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::mutex m_connectionsMutex;
    std::condition_variable m_connectionsDone;
    int m_connections = 0;
    std::thread m_thread;
};

} // namespace vesko::localapi
