#pragma once

#include "share/share_client.h"
#include "share/share_records.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vesko::store {
class NotesStore;
}

namespace vesko::share {

// A note's share on the configured sharing service: created or updated from the note's stored
// text, looked up, removed. This device remembers its shares (ShareRegistry) under the
// service's address, so a share made with another service counts as none. Operations are
// serialised in the process: two quick "Share" presses never make two shares.
class ShareService final {
public:
    ShareService(std::shared_ptr<store::NotesStore> store, std::filesystem::path documentsRoot,
                 ShareClient::Options options = {}, std::function<std::int64_t()> nowMs = {});

    // Sends the note's title and text: a new share, or the existing one updated (a share the
    // service no longer has is made again).
    [[nodiscard]] ShareResult post(const std::string& noteId);
    // Asks the service whether the note's share still exists; absent when the note has none.
    [[nodiscard]] std::optional<ShareResult> get(const std::string& noteId);
    void remove(const std::string& noteId);

private:
    std::shared_ptr<store::NotesStore> m_store;
    std::filesystem::path m_root;
    ShareClient::Options m_options;
    std::function<std::int64_t()> m_now;
};

} // namespace vesko::share
