/*
 * Gives the exchange tests a source and a target note store, each in a new folder, and a scratch
 * folder for archives and loose files. Both stores read one clock, which a test can set and which
 * ticks with each reading. The folders are removed when the test ends.
 */
#pragma once

#include "store/notes_store.h"
#include "store/uuid.h"

#include <QDateTime>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <zip.h>

namespace vesko::exchange::test {

// The random suffix gives each call its own folder, so tests running side by side share none.
inline std::filesystem::path freshFolder(const std::string& prefix)
{
    const char* base = std::getenv("MIRT_DOCUMENTS_ROOT");
    const std::filesystem::path parent =
        base != nullptr ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    const auto path = parent / (prefix + store::Uuid::v4());
    std::filesystem::create_directories(path);
    return path;
}

// Epoch milliseconds of local noon on a day, so a note's local day is that day.
inline std::int64_t localNoon(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(12, 0)).toMSecsSinceEpoch();
}

// Two stores (source and target) on their own roots, with clocks the tests set.
class ExchangeTest : public ::testing::Test {
protected:
    ExchangeTest()
        : m_sourceRoot(freshFolder("exchange-src-")), m_targetRoot(freshFolder("exchange-dst-")),
          m_scratch(freshFolder("exchange-tmp-"))
    {
        m_source = open(m_sourceRoot);
        m_target = open(m_targetRoot);
    }
    ~ExchangeTest() override
    {
        // The stores go first, so neither is still open on a folder being removed. The error_code
        // overload reports a failed removal without throwing; an exception leaving the destructor
        // would end the whole test run.
        m_source.reset();
        m_target.reset();
        std::error_code ignored;
        for (const auto& p : {m_sourceRoot, m_targetRoot, m_scratch}) {
            std::filesystem::remove_all(p, ignored);
        }
    }

    std::unique_ptr<store::NotesStore> open(const std::filesystem::path& root)
    {
        store::NotesStoreOptions options;
        options.durableCommits = false;
        options.historyWindowMs = 0;
        // fetch_add returns the value before the step: after setDay the first reading is exactly
        // noon, the next 1 ms later. The lambda holds this, so a store must not outlive the
        // fixture.
        options.clock = [this] { return m_clock.fetch_add(1); };
        return std::make_unique<store::NotesStore>(root, options);
    }

    void setDay(int year, int month, int day) { m_clock = localNoon(year, month, day); }

    // Writes a zip from name → bytes; a name starting with "@" becomes a symlink entry.
    std::filesystem::path makeZip(const std::string& name,
                                  const std::vector<std::pair<std::string, std::string>>& entries)
    {
        const auto file = m_scratch / name;
        int error = 0;
        zip_t* zip = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        for (const auto& [entryName, bytes] : entries) {
            const bool link = entryName.front() == '@';
            const std::string realName = link ? entryName.substr(1) : entryName;
            // The final 0 leaves ownership with the caller. libzip reads the bytes only in
            // zip_close, so the loop binds to the entries by reference and they must live until
            // then.
            zip_source_t* src = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
            const zip_int64_t index = zip_file_add(zip, realName.c_str(), src, ZIP_FL_ENC_UTF_8);
            if (link) {
                // The upper 16 bits hold the Unix mode, here a symlink with permissions 0777; the
                // entry's bytes are then the link's target.
                zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0,
                                                 ZIP_OPSYS_UNIX, (0120777u) << 16);
            }
        }
        zip_close(zip);
        return file;
    }

    std::atomic<std::int64_t> m_clock{localNoon(2026, 3, 10)};
    std::filesystem::path m_sourceRoot;
    std::filesystem::path m_targetRoot;
    std::filesystem::path m_scratch;
    std::unique_ptr<store::NotesStore> m_source;
    std::unique_ptr<store::NotesStore> m_target;
};

} // namespace vesko::exchange::test
