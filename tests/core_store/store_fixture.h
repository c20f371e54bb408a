/*
 * Gives each store test its own folder on disk and, for fixtures built on StoreTest, an open
 * NotesStore with a clock under the test's control. The folder is made first and the store opens
 * on it in the constructor; a test may change the option members and call reopen() to apply them
 * to the same data. The create and update helpers fill in the request fields that a test usually
 * does not care about.
 */
#pragma once

#include "store/notes_store.h"
#include "store/uuid.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace vesko::store::test {

// A fresh documents root under the harness's temporary documents folder.
class TempRoot final {
public:
    TempRoot()
    {
        // Without the variable the system's temporary folder is used. The random name keeps tests
        // that run at the same time apart.
        const char* base = std::getenv("MIRT_DOCUMENTS_ROOT");
        const std::filesystem::path parent =
            base != nullptr ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
        m_path = parent / ("store-" + Uuid::v4());
        std::filesystem::create_directories(m_path);
    }
    ~TempRoot()
    {
        // The overload with an error code does not throw for file system errors, which matters in
        // a destructor; a folder that cannot be removed is left behind.
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    // A copy would delete the folder when it goes away while the other object still uses it.
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// A store on a temporary root with a clock that tests move by hand; every reading of the
// clock advances it by one millisecond so changes keep a strict order.
class StoreTest : public ::testing::Test {
protected:
    StoreTest() { reopen(); }

    void reopen()
    {
        // Closes the old store first. Assigning over it would open the second store while the
        // first still had the file open.
        m_store.reset();
        NotesStoreOptions options;
        options.durableCommits = false;
        // fetch_add returns the value before the step, so successive readings give 1700000000000,
        // 1700000000001 and so on. Being atomic, it never hands two threads the same reading.
        options.clock = [this] { return m_clock.fetch_add(1); };
        options.searchWalkNotes = m_searchWalkNotes;
        options.notePageSize = m_notePageSize;
        options.fillSearchIndex = m_fillSearchIndex;
        m_store = std::make_unique<NotesStore>(m_root.path(), options);
    }

    NotesStore& store() { return *m_store; }
    void advance(std::int64_t ms) { m_clock.fetch_add(ms); }

    std::string create(const std::string& content, std::optional<std::string> space = std::nullopt,
                       std::vector<std::string> tags = {})
    {
        NoteCreateIn in;
        in.content = content;
        in.spaceId = std::move(space);
        in.tags = std::move(tags);
        in.deviceName = "test-device";
        return store().noteCreate(in).noteId;
    }

    NoteUpdateOut update(const std::string& id, const std::string& content,
                         const std::string& parent, const std::string& device = "test-device")
    {
        // The current space, tags, meta and branch are sent back unchanged, so that an update
        // changes just the text. The parent comes from the caller, who can therefore pass an
        // outdated one.
        const NoteDetail detail = store().noteDetail(id);
        NoteUpdateIn in;
        in.noteId = id;
        in.content = content;
        in.spaceId = detail.spaceId;
        in.tags = detail.tags;
        in.meta = detail.meta;
        in.deviceName = device;
        in.parentHistoryId = parent;
        in.branch = detail.branch;
        return store().noteUpdate(in);
    }

    std::vector<std::string> ids(const NoteListOut& page)
    {
        std::vector<std::string> result;
        for (const NoteItem& item : page.items) {
            result.push_back(item.id);
        }
        return result;
    }

    TempRoot m_root;
    std::atomic<std::int64_t> m_clock{1'700'000'000'000};
    std::int64_t m_searchWalkNotes = 2000;
    std::uint32_t m_notePageSize = 50;
    bool m_fillSearchIndex = true;
    // Declared last so that it is destroyed first: the store closes before the clock it reads and
    // the folder it lives in are gone.
    std::unique_ptr<NotesStore> m_store;
};

} // namespace vesko::store::test
