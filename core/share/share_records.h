#pragma once

#include <cstdint>
#include <string>

namespace vesko::share {

// What the application receives for a note's share: the share's id on the service, when it
// was created and last sent (milliseconds since the epoch, this device's clock) and its
// public address.
struct ShareResult {
    std::string shareId;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::string shareUrl;

    bool operator==(const ShareResult&) const = default;
};

// A note's share as this device remembers it. The manage key is the service's proof that this
// device made the share; it only ever travels in the Authorization header to that service.
struct ShareRecord {
    std::string noteId;
    std::string serviceUrl;
    std::string shareId;
    std::string shareUrl;
    std::string manageKey;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    [[nodiscard]] ShareResult result() const { return {shareId, createdAt, updatedAt, shareUrl}; }
    bool operator==(const ShareRecord&) const = default;
};

} // namespace vesko::share
