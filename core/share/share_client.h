#pragma once

#include "deploy/https_client.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace vesko::share {

// The note as it is sent to the service.
struct SharedNote {
    std::string title;
    std::string markdown;
};

// A share as the service describes it. The manage key comes only with a new share.
struct RemoteShare {
    std::string id;
    std::string url;
    std::string manageKey;
};

// The sharing service's JSON protocol (see core/README.md, "Sharing") over the deploy part's
// verified HTTPS client. Every call is bounded by one time limit for the whole exchange; the
// note sent and the answer read are both capped. Failures throw ShareError with a text the user
// may see; the manage key never appears in one.
class ShareClient final {
public:
    struct Options {
        // Answers are small JSON: 64 KiB at most. The overall deadline is timeLimit.
        deploy::HttpsClient::Limits limits{.connectTimeout = std::chrono::milliseconds(10000),
                                           .lowSpeedTime = std::chrono::seconds(20),
                                           .maxResponseBytes = 64U * 1024U};
        std::chrono::milliseconds timeLimit{30000};
        std::size_t maxNoteBytes = 4U * 1024U * 1024U;
    };

    // `serviceUrl` as ShareServiceSettings answers it.
    explicit ShareClient(std::string serviceUrl);
    ShareClient(std::string serviceUrl, Options options);

    [[nodiscard]] RemoteShare create(const SharedNote& note) const;
    // Absent when the service no longer has the share.
    [[nodiscard]] std::optional<RemoteShare> update(const std::string& shareId,
                                                    const std::string& manageKey,
                                                    const SharedNote& note) const;
    [[nodiscard]] std::optional<RemoteShare> fetch(const std::string& shareId,
                                                   const std::string& manageKey) const;
    // A share the service no longer has counts as removed.
    void remove(const std::string& shareId, const std::string& manageKey) const;

    // Share ids name a path segment: 1 to 128 of A-Z, a-z, 0-9, "-" and "_".
    [[nodiscard]] static bool isValidShareId(const std::string& id);

private:
    [[nodiscard]] deploy::HttpsResponse send(const std::string& method, const std::string& path,
                                             const std::string& manageKey,
                                             const std::string& body) const;
    [[nodiscard]] std::string noteBody(const SharedNote& note) const;
    [[nodiscard]] RemoteShare readShare(const deploy::HttpsResponse& response,
                                        bool withManageKey) const;
    [[noreturn]] void throwStatus(const deploy::HttpsResponse& response,
                                  const std::string& manageKey) const;

    std::string m_serviceUrl;
    Options m_options;
};

} // namespace vesko::share
