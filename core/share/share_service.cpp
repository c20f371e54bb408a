/*
 * Ties a note to its share on the remote service and to the row that remembers it on this device.
 * Each operation checks the service address and the note id, takes one process-wide lock, reads
 * the note's registry row and then talks to the service. The row supplies the share id and manage
 * key for later requests, and counts only while its stored address equals the configured one.
 * Registry writes come after the service has answered, so a request that throws leaves the row as
 * it was.
 */
#include "share/share_service.h"

#include "share/share_error.h"
#include "share/share_registry.h"
#include "share/share_service_settings.h"
#include "store/notes_store.h"

#include <chrono>
#include <mutex>

namespace vesko::share {

namespace {

// A function-local static is initialised once even under concurrent first calls, and sharing it
// makes separate ShareService objects wait for each other too.
std::mutex& shareOperationMutex()
{
    static std::mutex mutex;
    return mutex;
}

void requireNoteId(const std::string& noteId)
{
    if (noteId.empty()) {
        throw ShareError("A note without an id cannot be shared");
    }
}

} // namespace

ShareService::ShareService(std::shared_ptr<store::NotesStore> store,
                           std::filesystem::path documentsRoot, ShareClient::Options options,
                           std::function<std::int64_t()> nowMs)
    : m_store(std::move(store)), m_root(std::move(documentsRoot)), m_options(options),
      m_now(std::move(nowMs))
{
    if (!m_now) {
        m_now = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::system_clock::now().time_since_epoch())
                .count();
        };
    }
}

ShareResult ShareService::post(const std::string& noteId)
{
    const std::string serviceUrl = ShareServiceSettings::serviceUrl(m_root);
    requireNoteId(noteId);
    const std::lock_guard lock(shareOperationMutex());
    const auto note = m_store->noteDetail(noteId);
    if (note.deletedAt) {
        throw ShareError("A note in the trash cannot be shared");
    }
    const SharedNote sent{note.title, note.content};
    const ShareClient client(serviceUrl, m_options);
    ShareRegistry registry(store::NotesStore::databaseFile(m_root));
    // Read once, so a new record's two times are equal.
    const std::int64_t now = m_now();
    auto record = registry.find(noteId);
    if (record && record->serviceUrl == serviceUrl) {
        // An empty answer falls through to create(), whose new id and manage key then replace the
        // old ones in the row.
        if (const auto updated = client.update(record->shareId, record->manageKey, sent)) {
            record->shareUrl = updated->url;
            record->updatedAt = now;
            registry.put(*record);
            return record->result();
        }
    }
    // Also reached when the row belongs to another service. The table holds one row per note, so
    // the put below overwrites that record.
    const RemoteShare made = client.create(sent);
    const ShareRecord fresh{noteId, serviceUrl, made.id, made.url, made.manageKey, now, now};
    registry.put(fresh);
    return fresh.result();
}

std::optional<ShareResult> ShareService::get(const std::string& noteId)
{
    const std::string serviceUrl = ShareServiceSettings::serviceUrl(m_root);
    requireNoteId(noteId);
    const std::lock_guard lock(shareOperationMutex());
    ShareRegistry registry(store::NotesStore::databaseFile(m_root));
    auto record = registry.find(noteId);
    // A row made with another address is left in place, so switching the setting back finds that
    // share again.
    if (!record || record->serviceUrl != serviceUrl) {
        return std::nullopt;
    }
    const auto remote = ShareClient(serviceUrl, m_options).fetch(record->shareId, record->manageKey);
    if (!remote) {
        registry.remove(noteId); // removed or expired on the service
        return std::nullopt;
    }
    if (remote->url != record->shareUrl) {
        record->shareUrl = remote->url;
        registry.put(*record);
    }
    return record->result();
}

void ShareService::remove(const std::string& noteId)
{
    const std::string serviceUrl = ShareServiceSettings::serviceUrl(m_root);
    requireNoteId(noteId);
    const std::lock_guard lock(shareOperationMutex());
    ShareRegistry registry(store::NotesStore::databaseFile(m_root));
    const auto record = registry.find(noteId);
    if (!record) {
        return;
    }
    if (record->serviceUrl == serviceUrl) {
        // The service goes first: if this throws, the row keeps the manage key and the removal can
        // be tried again. A share made with another address only has its local row dropped.
        ShareClient(serviceUrl, m_options).remove(record->shareId, record->manageKey);
    }
    registry.remove(noteId);
}

} // namespace vesko::share
