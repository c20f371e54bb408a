/*
 * Keeps at most one server for the process; the mutex covers its start, replacement and stop, so
 * these cannot overlap.
 */
#include "localapi/local_api.h"

#include "localapi/local_api_server.h"
#include "store/library.h"
#include "store/notes_store.h"

namespace vesko::localapi {

std::mutex LocalApi::s_mutex;
std::unique_ptr<LocalApiServer> LocalApi::s_server;

std::string LocalApi::start()
{
    const auto store = store::Library::store();
    const auto dataDir = store::NotesStore::databaseFile(store->documentsRoot()).parent_path();
    std::lock_guard lock(s_mutex);
    if (!s_server || s_server->dataDir() != dataDir) {
        // The old server is destroyed before its successor is built, so the two never exist
        // together. The new one gets a function that looks the store up when called, not the store
        // itself.
        s_server.reset();
        s_server =
            std::make_unique<LocalApiServer>(dataDir, [] { return store::Library::store(); });
    }
    return s_server->description();
}

void LocalApi::stop()
{
    std::lock_guard lock(s_mutex);
    s_server.reset();
}

} // namespace vesko::localapi
