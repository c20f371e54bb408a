/*
 * Runs the store against real database files in temporary folders and checks what survives there:
 * old schemas, damaged bytes, parallel readers and writers, a full disk and a killed process. The
 * usual path is to shape a file through a raw SqliteConnection or a first NotesStore, close that
 * by leaving its block, and then open a NotesStore on the same root and ask it questions. The two
 * durability tests do the risky work in a forked child that reports through a pipe, and the parent
 * opens its own store only after the child has been waited for.
 */
#include "store/sqlite_connection.h"
#include "store/store_error.h"
#include "store/store_schema.h"
#include "store_fixture.h"
#include "vesko/wire/damaged_database.h"

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <gmock/gmock.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vesko::store::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

NoteListQuery everyNote()
{
    // The filter "all" spans the inbox and the named spaces but leaves out the trash.
    NoteListQuery query;
    query.filter = "all";
    return query;
}

TEST(StoreMigration, BringsAVersionOneFileUpToDate)
{
    TempRoot root;
    // The raw connection opens the file before any store has run on this root, so the folder
    // around it has to be made by hand.
    std::filesystem::create_directories(NotesStore::databaseFile(root.path()).parent_path());
    {
        SqliteConnection old(NotesStore::databaseFile(root.path()),
                             SqliteConnection::Access::ReadWrite, false);
        // The second argument stops the migration at version 1, which leaves a file as an old
        // release would have it; without it the current schema would be made.
        StoreSchema::migrate(old, 1);
        old.exec("INSERT INTO notes (id, title, summary, created_at, updated_at, updated_ms, "
                 "history_id, branch) VALUES ('11111111-1111-4111-8111-111111111111', 'Old', "
                 "'', '2023-01-01T00:00:00.000Z', '2023-01-01T00:00:00.000Z', 1, 'h1', 'main')");
        // last_insert_rowid() ties the body to the note inserted just before, so the two
        // statements must stay together and on the same connection.
        old.exec("INSERT INTO note_bodies (note_seq, title, content) VALUES "
                 "(last_insert_rowid(), 'Old', '旧的中文笔记 written before search existed')");
        EXPECT_EQ(StoreSchema::version(old), 1);
    }
    NotesStore store(root.path());
    // Opening the store migrated the file. The text was written before the search index existed,
    // so a hit proves that old texts are searchable too, here by two characters from the middle of
    // an unbroken Chinese run.
    EXPECT_EQ(store.noteSearch(everyNote(), "中文").items.size(), 1u);
    EXPECT_EQ(store.noteSearch(everyNote(), "search").items.size(), 1u);
    EXPECT_EQ(store.noteDetail("11111111-1111-4111-8111-111111111111").title, "Old");
}

// Two processes (here: two connections) opening one fresh database at once both come up; the
// slower one finds the schema already made instead of failing on "table already exists".
TEST(StoreMigration, TwoOpenersOfOneFreshFileBothSucceed)
{
    // Whether the two migrations really collide depends on timing, so the race is run eight times,
    // each on a fresh root.
    for (int round = 0; round < 8; ++round) {
        TempRoot root;
        std::filesystem::create_directories(NotesStore::databaseFile(root.path()).parent_path());
        std::atomic<int> ready{0};
        std::array<std::string, 2> errors;
        auto open = [&](int index) {
            SqliteConnection connection(NotesStore::databaseFile(root.path()),
                                        SqliteConnection::Access::ReadWrite, false);
            // Both threads open their connection first and then spin until the counter reaches 2,
            // so that the migrations start as close together as possible.
            ++ready;
            while (ready.load() < 2) {
            }
            try {
                StoreSchema::migrate(connection);
            } catch (const std::exception& error) {
                // Each thread writes its own slot and the slots are read after both joins, so no
                // lock is needed. An exception leaving the thread function would end the whole
                // test program.
                errors[static_cast<size_t>(index)] = error.what();
            }
        };
        std::thread first(open, 0);
        std::thread second(open, 1);
        first.join();
        second.join();
        EXPECT_EQ(errors[0], "");
        EXPECT_EQ(errors[1], "");
    }
}

// Starts from a version 3 file, lets the store replace its search index, and then checks both the
// search results and the schema left in the file.
TEST(StoreMigration, RebuildsAVersionThreeIndexWithoutPositions)
{
    TempRoot root;
    const auto file = NotesStore::databaseFile(root.path());
    std::filesystem::create_directories(file.parent_path());
    {
        SqliteConnection old(file, SqliteConnection::Access::ReadWrite, false);
        StoreSchema::migrate(old, 3);
        old.exec("INSERT INTO notes (id, title, summary, created_at, updated_at, updated_ms, "
                 "history_id, branch) VALUES ('22222222-2222-4222-8222-222222222222', 'Greek', "
                 "'', '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z', 1, 'h1', 'main')");
        // The Greek word is stored in capitals and searched in small letters below, so the new
        // index has to fold case beyond ASCII.
        old.exec("INSERT INTO note_bodies (note_seq, title, content) VALUES "
                 "(last_insert_rowid(), 'Greek', 'ΓΆΜΜΑ indexed by the old schema')");
    }
    {
        NotesStoreOptions options;
        options.searchWalkNotes = 0; // straight to the index
        NotesStore store(root.path(), options);
        // The current index is filled in the background after the migration.
        for (int i = 0; i < 500 && store.searchIndexRebuildInProgress(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(store.noteSearch(everyNote(), "γάμμα").items.size(), 1u);
        EXPECT_EQ(store.noteSearch(everyNote(), "OLD SCHEMA").items.size(), 1u);
        // Words match in any order, so "schema old" finds "old schema". The next search shows that
        // whole words count: the text has "indexed", and "indexes" must not find it.
        EXPECT_EQ(store.noteSearch(everyNote(), "schema old").items.size(), 1u);
        EXPECT_EQ(store.noteSearch(everyNote(), "indexes").items.size(), 0u);
    }

    SqliteConnection db(file, SqliteConnection::Access::ReadWrite, false);
    EXPECT_EQ(StoreSchema::version(db), StoreSchema::kCurrentVersion);
    // Joins the SQL of all schema objects into one string, so that the two substring checks cover
    // tables and indexes together.
    auto schema = db.prepare("SELECT group_concat(sql, ' ') FROM sqlite_schema");
    ASSERT_TRUE(schema->step());
    // With detail='none' an FTS5 index keeps no word positions, which is the difference from the
    // version 3 index that this test is about.
    EXPECT_THAT(schema->text(0), HasSubstr("detail='none'"));
    EXPECT_THAT(schema->text(0), Not(HasSubstr("fts5vocab")));
    // FTS5 takes commands as inserts into the column named after the table. This one raises an
    // error when the index disagrees with its content.
    EXPECT_NO_THROW(db.exec("INSERT INTO note_fts(note_fts) VALUES ('integrity-check')"));
}

TEST(StoreMigration, RefusesAFileFromANewerVersionOrAForeignFile)
{
    TempRoot root;
    const auto file = NotesStore::databaseFile(root.path());
    {
        // Opening and closing a store once makes a complete, valid file, so the raised version
        // number below is the one thing wrong with it.
        NotesStore store(root.path());
    }
    {
        SqliteConnection db(file, SqliteConnection::Access::ReadWrite, false);
        db.exec("PRAGMA user_version = 99");
    }
    try {
        NotesStore store(root.path());
        FAIL() << "opened a newer file";
    } catch (const StoreError& error) {
        EXPECT_THAT(error.what(), HasSubstr("newer version"));
    }

    TempRoot other;
    std::filesystem::create_directories(NotesStore::databaseFile(other.path()).parent_path());
    {
        SqliteConnection db(NotesStore::databaseFile(other.path()),
                            SqliteConnection::Access::ReadWrite, false);
        // Nothing sets user_version here, so it stays 0 as in a brand-new file. The unknown table
        // is what has to give the file away as foreign.
        db.exec("CREATE TABLE something_else (x)");
    }
    EXPECT_THROW(NotesStore store(other.path()), StoreError);
}

// A damaged file is refused in the form the application explains, naming the file, and is
// left byte for byte as it was.
class DamagedFile : public ::testing::TestWithParam<const char*> {};

TEST_P(DamagedFile, IsRefusedAsDamagedAndLeftUntouched)
{
    TempRoot root;
    const auto file = NotesStore::databaseFile(root.path());
    {
        NotesStore store(root.path());
        // 200 notes of more than 400 characters come to over 80,000 bytes, enough for a file of
        // many pages.
        for (int i = 0; i < 200; ++i) {
            NoteCreateIn in;
            in.content = "note " + std::to_string(i) + std::string(400, 'x');
            (void)store.noteCreate(in);
        }
    }
    const auto readAll = [&file] {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::string bytes = readAll();
    // Reads the main file alone, so this also checks that closing the store moved the notes out of
    // the log file beside it.
    ASSERT_GT(bytes.size(), 16384u);
    if (std::string(GetParam()) == "truncated") {
        // Keeps the first third. The file header survives, but the pages it counts on are gone.
        bytes.resize(bytes.size() / 3);
    } else {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            // A fixed pattern instead of random bytes, so that each run sees the same damage: the
            // first bytes are 7, 138 and 18. The SQLite header is overwritten as well.
            bytes[i] = static_cast<char>((i * 131 + 7) % 251);
        }
    }
    // A leftover log could be replayed over the damaged file and hide the damage, so both side
    // files go before the new bytes are written.
    std::filesystem::remove(file.string() + "-wal");
    std::filesystem::remove(file.string() + "-shm");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the store opens it.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;

    // Refused when opening, so that start-up stops there rather than at the first list.
    try {
        NotesStore store(root.path());
        FAIL() << "opened a damaged file";
    } catch (const StoreError& refused) {
        // The error text carries the file and the reason in a form that parse() can take apart; a
        // plain message would yield no value and stop the test here.
        const auto damaged = wire::DamagedDatabase::parse(QString::fromUtf8(refused.what()));
        ASSERT_TRUE(damaged.has_value()) << refused.what();
        EXPECT_EQ(damaged->file, QString::fromStdString(file.string()));
        EXPECT_FALSE(damaged->reason.isEmpty());
    }
    // Compares the whole file, so a refusal that first repaired, migrated or wrote a header would
    // be caught.
    EXPECT_EQ(readAll(), bytes);
}

// The test compares the name with "truncated" and treats any other value as garbage, so a new kind
// of damage needs its own branch there.
INSTANTIATE_TEST_SUITE_P(Table, DamagedFile, ::testing::Values("truncated", "garbage"));

TEST(StoreOpening, RefusesAMissingDocumentsFolder)
{
    // The store makes its own folder inside a root that exists, but it must not create the root
    // itself.
    EXPECT_THROW(NotesStore store("/nonexistent/documents/root"), StoreError);
}

TEST(StoreConcurrency, ReadersRunWhileTheWriterWrites)
{
    TempRoot root;
    NotesStoreOptions options;
    // No process dies in this test, so it can do without durable commits.
    options.durableCommits = false;
    NotesStore store(root.path(), options);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                try {
                    (void)store.noteList(everyNote());
                    (void)store.noteSearch(everyNote(), "note");
                    (void)store.noteCount();
                } catch (const std::exception&) {
                    // Counted rather than thrown on, because an exception that leaves a thread
                    // function ends the program.
                    failures.fetch_add(1);
                }
            }
        });
    }
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w) {
        writers.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                NoteCreateIn in;
                in.content = "note " + std::to_string(i);
                (void)store.noteCreate(in);
            }
        });
    }
    // The order matters: writers are joined first so that the readers overlap all the writing,
    // then the flag is set. Joining the readers before setting it would wait forever.
    for (auto& writer : writers) {
        writer.join();
    }
    stop.store(true);
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(failures.load(), 0);
    // Two writers with 100 notes each give 200. The notes have no space, and the first count is
    // the one for notes without a space.
    EXPECT_EQ(store.noteCount().counts.at(0).second, 200);
}

// A child process saves with every file write failing past the first byte (RLIMIT_FSIZE, as
// on a full disk, without root) and sends the refusal's text through a pipe; with room again
// the same save goes through. The refusal must say plainly that the disk is the cause.
TEST(StoreDurability, ASaveOnAFullDiskIsRefusedInPlainWordsAndLosesNothing)
{
    TempRoot root;
    std::string noteId;
    {
        NotesStore store(root.path());
        NoteCreateIn in;
        in.content = "kept";
        noteId = store.noteCreate(in).noteId;
    }
    // The pipe is made before the fork so that both processes hold its ends; each then closes the
    // end it does not use.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        std::string report;
        try {
            NotesStore store(root.path());
            NoteUpdateIn in;
            in.noteId = noteId;
            in.content = "kept and more" + std::string(8192, 'x');
            in.parentHistoryId = store.noteDetail(noteId).historyId;
            // By default SIGXFSZ kills a process that writes past its size limit. Ignored, it lets
            // the write fail with an error that the store can report.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit saved{};
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit full = saved;
            // Lowers the soft limit and leaves the hard one alone, since an ordinary process could
            // not raise the hard limit again for the second save.
            full.rlim_cur = 1;
            setrlimit(RLIMIT_FSIZE, &full);
            try {
                (void)store.noteUpdate(in);
                report = "accepted";
            } catch (const StoreError& refused) {
                report = refused.what();
            }
            // Read while the limit is still in force: the old text must remain readable although
            // nothing can be written.
            const std::string stored = store.noteDetail(noteId).content;
            setrlimit(RLIMIT_FSIZE, &saved);
            // The same request is then sent again with the same parent history id. It can be
            // accepted only if the refused save did not move the note's history on.
            report += "\n" + stored + "\n";
            (void)store.noteUpdate(in);
            report += "saved";
        } catch (const std::exception& failure) {
            report += std::string("\nfailed: ") + failure.what();
        }
        (void)!write(fds[1], report.data(), report.size());
        // _exit skips the destructors of objects outside the try block and the test runner's own
        // exit work. A normal return would let the child's copy of root delete the folder the
        // parent still needs.
        _exit(0);
    }
    // As long as the parent keeps a write end open, its read never reports the end of the data and
    // the loop below would hang.
    close(fds[1]);
    std::string report;
    std::array<char, 512> chunk{};
    for (ssize_t got = 0; (got = read(fds[0], chunk.data(), chunk.size())) > 0;) {
        report.append(chunk.data(), static_cast<std::size_t>(got));
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);

    EXPECT_THAT(report, HasSubstr("the notes could not be written to the disk"));
    // Checks three parts in one go: the end of the refusal, the old text "kept" read under the
    // limit, and "saved" from the second attempt.
    EXPECT_THAT(report, HasSubstr("the change was not saved\nkept\nsaved"));
    NotesStore store(root.path());
    EXPECT_EQ(store.noteDetail(noteId).content, "kept and more" + std::string(8192, 'x'));
}

// A child process saves in a burst and reports each acknowledged save through a pipe; it is
// killed mid-burst. Every acknowledged save must be there and the file must be intact.
TEST(StoreDurability, KillDuringABurstLosesNoAcknowledgedSave)
{
    TempRoot root;
    std::string noteId;
    {
        NotesStore store(root.path());
        NoteCreateIn in;
        in.content = "start";
        noteId = store.noteCreate(in).noteId;
    }
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(fds[0]);
        try {
            NotesStore store(root.path());
            std::string parent = store.noteDetail(noteId).historyId;
            // The loop has no end of its own; the child leaves it by being killed or through
            // _exit.
            for (int i = 0;; ++i) {
                NoteUpdateIn in;
                in.noteId = noteId;
                in.content = "save " + std::to_string(i) + std::string(4096, 'x');
                // Each update names the history id that the previous one returned, so the saves
                // form one unbroken chain.
                in.parentHistoryId = parent;
                parent = store.noteUpdate(in).historyId;
                NoteCreateIn extra;
                extra.content = "extra " + std::to_string(i);
                (void)store.noteCreate(extra);
                // Sent only after both the update and the extra note have returned, so number i
                // vouches for both. An int is small enough that a pipe takes it in one piece.
                const int ack = i;
                if (write(fds[1], &ack, sizeof ack) != sizeof ack) {
                    _exit(2);
                }
            }
        } catch (...) {
            _exit(3);
        }
    }
    close(fds[1]);
    int last = -1;
    int ack = 0;
    // Numbers start at 0, so reaching 30 means 31 acknowledged rounds. The loop also ends if the
    // child dies early, which the assertion on last then reports.
    while (last < 30 && read(fds[0], &ack, sizeof ack) == sizeof ack) {
        last = ack;
    }
    kill(child, SIGKILL);
    // The child may have sent more numbers before it died. Those saves were acknowledged too, so
    // they are drained from the pipe and counted.
    while (read(fds[0], &ack, sizeof ack) == sizeof ack) {
        last = ack;
    }
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_GE(last, 30);

    NotesStore store(root.path());
    const std::string content = store.noteDetail(noteId).content;
    // The text looks like "save 12xxxx": the number starts at position 5 and the first x is at 7,
    // so two characters, "12", are taken.
    const int saved = std::stoi(content.substr(5, content.find('x') - 5));
    // The child can be killed after a save is stored but before its number is sent, so the stored
    // number may be higher than last, never lower.
    EXPECT_GE(saved, last);
    // The first note plus the extras 0 to last make last + 2; for last = 30 that is 1 + 31 = 32.
    EXPECT_GE(store.noteCount().counts.at(0).second, last + 2);
    {
        SqliteConnection db(NotesStore::databaseFile(root.path()),
                            SqliteConnection::Access::ReadOnly, true);
        auto check = db.prepare("PRAGMA integrity_check");
        ASSERT_TRUE(check->step());
        EXPECT_EQ(check->text(0), "ok");
    }
    {
        // The search index agrees with the texts (throws when it does not).
        SqliteConnection db(NotesStore::databaseFile(root.path()),
                            SqliteConnection::Access::ReadWrite, true);
        EXPECT_NO_THROW(db.exec("INSERT INTO note_fts(note_fts) VALUES ('integrity-check')"));
    }
}

} // namespace
} // namespace vesko::store::test
