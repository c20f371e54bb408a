/*
 * Holds the process's single open notes store behind a mutex. store() hands out a shared pointer,
 * so callers go on using their copy after close() or a change of root.
 */
#include "store/library.h"

#include "store/notes_store.h"
#include "store/store_error.h"

#include <sys/stat.h>

namespace vesko::store {

void keepNewFilesPrivate()
{
    ::umask(077);
}

std::mutex Library::s_mutex;
std::shared_ptr<NotesStore> Library::s_store;

void Library::open(const std::filesystem::path& documentsRoot)
{
    if (documentsRoot.empty() || !documentsRoot.is_absolute()) {
        throw StoreError("the documents folder must be an absolute path: " +
                         documentsRoot.string());
    }
    // Must precede the store's construction, because the mask affects only files created
    // afterwards.
    keepNewFilesPrivate();
    // Purely textual: "/a/x/../b" becomes "/a/b", and symbolic links are not resolved.
    const auto root = documentsRoot.lexically_normal();
    std::lock_guard lock(s_mutex);
    if (s_store && s_store->documentsRoot() == root) {
        return;
    }
    // Operations still running on the previous store keep it alive until they finish.
    s_store = std::make_shared<NotesStore>(root);
}

std::shared_ptr<NotesStore> Library::store()
{
    std::lock_guard lock(s_mutex);
    if (!s_store) {
        throw StoreError("the notes library is not open; initLibrary must succeed first");
    }
    return s_store;
}

bool Library::isOpen()
{
    std::lock_guard lock(s_mutex);
    return s_store != nullptr;
}

void Library::close()
{
    std::lock_guard lock(s_mutex);
    s_store.reset();
}

} // namespace vesko::store
