#pragma once

#include <QStringList>
#include <functional>
#include <memory>

namespace mirt::platform {
class HttpClient;
} // namespace mirt::platform

namespace mirt::fonts {

// How the font services reach the network: the catalogue mirrors and a maker of HTTP clients.
// A client is made on the thread that uses it, so a worker never shares one with the
// interface thread.
struct RemoteFontsNetwork {
    QStringList mirrors;
    std::function<std::shared_ptr<platform::HttpClient>()> makeClient;

    // The build's mirrors and the platform's client.
    [[nodiscard]] static RemoteFontsNetwork standard();
    [[nodiscard]] std::shared_ptr<platform::HttpClient> client() const;
};

} // namespace mirt::fonts
