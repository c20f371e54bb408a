#pragma once

#include <filesystem>
#include <string>

namespace vesko::share {

// The sharing service this copy talks to, from "user/share_service.json" under the documents
// root: {"serviceUrl": "https://…", "siteName": "…"}. The core reads only the address; the
// application shows the site name. There is no built-in service: without the file, or with an
// empty address, every share operation fails with kNotConfigured.
class ShareServiceSettings final {
public:
    static constexpr const char* kNotConfigured = "Sharing service is not configured";
    static constexpr const char* kRelativePath = "user/share_service.json";

    // The service's address without a trailing slash. Throws ShareError when it is not
    // configured, the file cannot be read, or the address is not https (plain http only to a
    // loopback host, for local test services).
    [[nodiscard]] static std::string serviceUrl(const std::filesystem::path& documentsRoot);

    // The same check for an address given directly.
    [[nodiscard]] static std::string normalizeServiceUrl(const std::string& address);
};

} // namespace vesko::share
