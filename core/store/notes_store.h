#pragma once

#include "store/store_records.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vesko::store {

class SqliteConnection;
class StoreMaintenance;

struct NotesStoreOptions {
    // FULL waits for the disk at every commit, so an acknowledged save survives a power cut;
    // NORMAL still survives a crash of the process.
    bool durableCommits = true;
    // Milliseconds since the epoch; tests pass a clock they move by hand.
    std::function<std::int64_t()> clock;
    // Saves continuing one version within this window replace it (see HistoryRepository).
    std::int64_t historyWindowMs = 10 * 60 * 1000;
    // A search the index can narrow first walks this many notes in list order (about 4 MB of
    // text at 2 KB a note): common terms find their page there, and only rarer ones go on to
    // the index. 0 goes straight to the index.
    std::int64_t searchWalkNotes = 2000;
    std::uint32_t notePageSize = 50;
    std::uint32_t tagPageSize = 100;
    // A new or part-filled search index is filled in the background after opening; tests turn
    // this off to search one that stays part-filled.
    bool fillSearchIndex = true;
};

// The notes database of one documents root: notes, their history, spaces, tags and the
// full-text index. Thread-safe: one writer connection serialises every change (one transaction
// per operation), and reads run on pooled connections that never wait for the writer (WAL).
//
// Listing order: pinned first, then the most recently changed, ties broken by creation order;
// the trash lists the most recently deleted first. A page cursor is either a decimal offset or
// the id of the last note received; the page size is notePageSize.
class NotesStore final {
public:
    // "<documents root>/data/notes.db": outside "cache", which is wiped on version changes.
    [[nodiscard]] static std::filesystem::path databaseFile(const std::filesystem::path& root);

    explicit NotesStore(const std::filesystem::path& documentsRoot, NotesStoreOptions options = {});
    ~NotesStore();
    NotesStore(const NotesStore&) = delete;
    NotesStore& operator=(const NotesStore&) = delete;

    [[nodiscard]] const std::filesystem::path& documentsRoot() const { return m_root; }

    // Notes.
    [[nodiscard]] NoteListOut noteList(const NoteListQuery& query) const;
    [[nodiscard]] NoteListOut noteSearch(const NoteListQuery& query, std::string_view text) const;
    [[nodiscard]] NoteListOut noteListDeleted(const std::optional<std::string>& cursor) const;
    [[nodiscard]] NoteCreateOut noteCreate(const NoteCreateIn& in);
    // Creates every note or, when one is refused, none (imports use it).
    [[nodiscard]] std::vector<NoteCreateOut> noteCreateMany(const std::vector<NoteCreateIn>& notes);
    [[nodiscard]] NoteUpdateOut noteUpdate(const NoteUpdateIn& in);
    [[nodiscard]] NoteDetail noteDetail(std::string_view noteId) const;
    void noteDelete(const std::vector<std::string>& noteIds);
    // Only notes in the trash; a call naming any other note changes nothing.
    void noteDeletePermanent(const std::vector<std::string>& noteIds);
    void noteRestoreDelete(const std::vector<std::string>& noteIds);
    void noteMaskAsPinned(std::string_view noteId, bool pinned);
    [[nodiscard]] NoteCount noteCount() const;

    // History.
    [[nodiscard]] std::vector<NoteVersion> noteHistory(std::string_view noteId) const;
    [[nodiscard]] std::string noteVersionContent(std::string_view historyId) const;

    // Search index. A rebuild empties the index and fills it again step by step, saves going
    // on between steps and searches staying exact (they walk the notes not indexed yet).
    std::uint32_t rebuildSearchIndex();
    [[nodiscard]] bool searchIndexRebuildInProgress() const { return m_rebuilding.load(); }

    // Spaces.
    [[nodiscard]] std::vector<SpaceItem> spaceList() const;
    std::string spaceCreate(std::string_view name);
    void spaceUpdate(std::string_view id, std::string_view name);
    void spaceDelete(std::string_view id);
    void spaceUpdateOrder(std::string_view movedId, const std::optional<std::string>& prevId,
                          const std::optional<std::string>& nextId);

    // Tags.
    [[nodiscard]] std::vector<TagListItem>
    tagListWithNoteCount(const std::optional<std::string>& parentId,
                         const std::optional<std::string>& spaceId, bool isDeleted) const;
    [[nodiscard]] TagFlatListOut tagFlatListWithNoteCount(const std::optional<std::string>& spaceId,
                                                          bool isDeleted, std::uint32_t page) const;

    // Publish sites (see PublishSiteRepository).
    [[nodiscard]] std::vector<PublishSite> publishSiteList() const;
    [[nodiscard]] PublishSite publishSiteGet(std::int64_t id) const;
    PublishSite publishSiteCreate(const PublishSiteIn& in);
    PublishSite publishSiteUpdate(std::int64_t id, const PublishSiteIn& in);
    void publishSiteDelete(std::int64_t id);
    [[nodiscard]] std::vector<PublishNote> publishNotes(const std::string& spaceId) const;
    [[nodiscard]] std::optional<PublishNote> publishNote(const std::string& spaceId,
                                                         const std::string& noteId) const;

private:
    class ReaderLease;
    template <typename Fn> auto read(Fn&& fn) const;
    template <typename Fn> auto write(Fn&& fn);
    [[nodiscard]] std::int64_t now() const;
    void fillSearchIndexSteps();

    std::filesystem::path m_root;
    std::filesystem::path m_file;
    NotesStoreOptions m_options;
    mutable std::mutex m_writeMutex;
    std::unique_ptr<SqliteConnection> m_writer;
    mutable std::mutex m_readersMutex;
    mutable std::vector<std::unique_ptr<SqliteConnection>> m_idleReaders;
    std::atomic<bool> m_rebuilding{false};
    std::atomic<bool> m_closing{false};
    std::thread m_indexFiller;
    // Declared last: its thread uses the writer and the write mutex, so it stops first.
    std::unique_ptr<StoreMaintenance> m_maintenance;
};

} // namespace vesko::store
