#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace vesko::net {

struct CrawlProgress {
    std::uint32_t downloaded = 0;
    std::uint32_t pending = 0;
    std::uint32_t discovered = 0;
    std::uint32_t failed = 0;
};

struct CrawlOutcome {
    std::uint32_t pages = 0;
    std::uint32_t failed = 0;
    std::uint64_t bytes = 0;
    bool cancelled = false;
};

// Downloads a site from a loopback origin into a folder by following the links found in its
// HTML (href, src) and CSS (url(), @import). Only addresses of that one origin are ever
// requested; anything else (another host, another loopback port, another scheme) is skipped.
// Capped in pages and bytes; paths are kept inside the folder.
class SiteCrawler final {
public:
    struct Limits {
        std::uint32_t maxPages = 10000;
        std::uint64_t maxBytes = 512ULL * 1024 * 1024;
        std::uint64_t maxResponseBytes = 32ULL * 1024 * 1024;
    };
    using Cancelled = std::function<bool()>;
    using Progress = std::function<void(const CrawlProgress&)>;
    using Log = std::function<void(const char* level, const std::string& message)>;

    SiteCrawler(std::uint16_t port, std::filesystem::path folder, Limits limits);

    [[nodiscard]] CrawlOutcome run(const Cancelled& cancelled, const Progress& progress,
                                   const Log& log);

    struct Response {
        int status = 0;
        std::string contentType;
        std::string body;
    };
    // One GET of a path on 127.0.0.1:port; status 0 when the connection failed.
    [[nodiscard]] static Response get(std::uint16_t port, const std::string& target,
                                      std::uint64_t maxBytes);

private:
    std::uint16_t m_port;
    std::filesystem::path m_folder;
    Limits m_limits;
};

} // namespace vesko::net
