#pragma once

#include <filesystem>
#include <memory>
#include <mutex>

namespace vesko::store {

class NotesStore;

// Narrows the process mask so that every file and folder the core creates is owner-only from
// the start (0600 and 0700): the notes database, thumbnails, logs and caches hold the user's
// text. The hosting program does the same first thing; doing it here keeps the core's files
// private under any host. Idempotent.
void keepNewFilesPrivate();

// The one notes store that the core's operations work on, opened on the documents root by
// the library start-up and kept until the process ends or another root is opened.
class Library final {
public:
    // Opens the store on the root; opening the same root again keeps the open store. First of
    // all it narrows the process mask to owner-only (keepNewFilesPrivate).
    static void open(const std::filesystem::path& documentsRoot);
    // The open store; throws StoreError when the library has not been opened.
    [[nodiscard]] static std::shared_ptr<NotesStore> store();
    [[nodiscard]] static bool isOpen();
    static void close();

private:
    static std::mutex s_mutex;
    static std::shared_ptr<NotesStore> s_store;
};

} // namespace vesko::store
