#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace vesko::localapi {

class LocalApiServer;

// The core's one local API server, started by localApiStart on the open library.
class LocalApi final {
public:
    // Starts the server for the open library (again only when the library moved); answers
    // where it listens and where the token is.
    [[nodiscard]] static std::string start();
    static void stop();

private:
    static std::mutex s_mutex;
    static std::unique_ptr<LocalApiServer> s_server;
};

} // namespace vesko::localapi
