// The recent-notes store on temporary folders: its list rules, the older location, atomic
// writes, and the one chain that every repository shares.

#include "../shell_services/task_runner.h"
#include "notes/recent_opened_notes_notifier.h"
#include "notes/recent_opened_notes_repository.h"
#include "recent_notes_fixture.h"
#include "test_printers.h"

#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

using namespace mirt::notes;
using mirt::testing::generatedNotes;
using mirt::testing::idsOf;
using mirt::testing::RecentNotesFolders;
using mirt::testing::runTask;

namespace {

using ::PrintTo;

using Act = std::function<QCoro::Task<RecentOpenedNoteList>(const RecentOpenedNotesRepository&)>;
using Check = std::function<void(const RecentOpenedNoteList& answer,
                                 const std::optional<QByteArray>& fileAfter,
                                 const std::optional<QByteArray>& fileBefore)>;

// One row of the table: the files to lay down, one operation to run, and a check that gets the
// operation's answer with the list file's bytes after and before it. The name becomes part of the
// test's name, so it must be unique and hold only letters, digits and underscores.
struct RepositoryCase {
    const char* name;
    // The list file's text before the operation; none: no file.
    std::optional<QByteArray> file;
    // The older location's text; none: no file.
    std::optional<QByteArray> legacy;
    Act act;
    Check check;
};

// Uses the store's own encoder, so the set-up files follow the current format. The exact bytes of
// that format are pinned by the file tests.
QByteArray fileOf(const RecentOpenedNoteList& notes)
{
    return RecentOpenedNotesFile::encode(notes);
}

// A missing file and an empty list both come out empty here. A test that must tell them apart
// compares the bytes instead.
RecentOpenedNoteList decoded(const std::optional<QByteArray>& text)
{
    return text ? RecentOpenedNotesFile::decode(*text) : RecentOpenedNoteList{};
}

EditorUiState stateAt(qint64 line)
{
    EditorUiState state;
    state.topLineIndex = line;
    return state;
}

// Its time, 7, is older than the 9 of the entry it is paired with, so it starts second and a move
// to the front can be seen.
const RecentOpenedNote kWithState{QStringLiteral("a"), QStringLiteral("old"), 7, stateAt(3)};

// The returned function keeps the two pointers and not the text, so pass string literals, which
// live as long as the program.
Act record(const char* id, const char* title = "title")
{
    return [id, title](const RecentOpenedNotesRepository& repository) {
        return repository.recordOpened(QString::fromUtf8(id), QString::fromUtf8(title));
    };
}

Act load()
{
    return [](const RecentOpenedNotesRepository& repository) { return repository.load(); };
}

// Has the signature of a check, so a row can name it directly, and other checks call it as one of
// their steps. Comparing optionals means that a file absent both times counts as unchanged, while
// one that appears does not.
void fileUnchanged(const RecentOpenedNoteList&, const std::optional<QByteArray>& after,
                   const std::optional<QByteArray>& before)
{
    EXPECT_EQ(after, before);
}

class RecentNotesRepositoryCases : public ::testing::TestWithParam<RepositoryCase> {};

TEST_P(RecentNotesRepositoryCases, FollowsTheListRules)
{
    // Each row gets fresh folders, so no row depends on what another one wrote.
    RecentNotesFolders folders;
    const RepositoryCase& row = GetParam();
    if (row.file) {
        RecentNotesFolders::write(folders.listFile(), *row.file);
    }
    if (row.legacy) {
        RecentNotesFolders::write(folders.legacyFile(), *row.legacy);
    }
    // Read before the repository exists, so this is the set-up itself, or none when the row has no
    // list file.
    const std::optional<QByteArray> before = RecentNotesFolders::read(folders.listFile());
    const RecentOpenedNotesRepository repository(folders.environment());
    // runTask returns the finished answer, so the file read on the next line is the one the
    // operation left behind.
    const RecentOpenedNoteList answer = runTask(row.act(repository));
    row.check(answer, RecentNotesFolders::read(folders.listFile()), before);
    if (row.legacy) {
        EXPECT_EQ(RecentNotesFolders::read(folders.legacyFile()), row.legacy)
            << "the older file is never changed";
    }
}

// The rows fall into groups: recording and the limit of 100, duplicate ids, updates, unreadable
// files, blank or unlisted ids, and the older location. Loading neither trims nor merges; those
// rules apply when an operation writes the list.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecentNotesRepositoryCases,
    ::testing::Values(
        RepositoryCase{"record_listed_moves_first_keeping_its_view_state",
                       fileOf({{"b", "b", 9, std::nullopt}, kWithState}), std::nullopt,
                       record("a", "new"),
                       [](const auto& answer, const auto& after, const auto&) {
                           EXPECT_EQ(idsOf(answer), QStringList({"a", "b"}));
                           EXPECT_EQ(answer[0].titleSnapshot, "new");
                           EXPECT_EQ(answer[0].openedAtMs, RecentNotesFolders::kNow);
                           EXPECT_EQ(answer[0].editorState, stateAt(3));
                           EXPECT_EQ(decoded(after), answer);
                       }},
        RepositoryCase{"record_101st_drops_the_oldest", fileOf(generatedNotes(100)),
                       std::nullopt, record("new"),
                       [](const auto& answer, const auto& after, const auto&) {
                           EXPECT_EQ(answer.size(), 100);
                           EXPECT_EQ(answer.front().noteId, "new");
                           // The 100 stored entries run from e0 to e99. With the new one in front
                           // there are 101, so e99 goes and e98 becomes the last.
                           EXPECT_EQ(answer.back().noteId, "e98");
                           EXPECT_EQ(decoded(after), answer);
                       }},
        RepositoryCase{"file_of_150_loads_150", fileOf(generatedNotes(150)), std::nullopt, load(),
                       [](const auto& answer, const auto& after, const auto& before) {
                           // The limit is not applied on reading: all 150 entries are answered and
                           // the file keeps its bytes.
                           EXPECT_EQ(answer, generatedNotes(150));
                           fileUnchanged(answer, after, before);
                       }},
        RepositoryCase{"record_after_150_writes_100", fileOf(generatedNotes(150)), std::nullopt,
                       record("e7"),
                       [](const auto& answer, const auto& after, const auto&) {
                           // Moving e7 to the front leaves the count at 150, so the cut to 100
                           // comes from the limit and not from the recorded entry.
                           EXPECT_EQ(answer.size(), 100);
                           EXPECT_EQ(answer.front().noteId, "e7");
                           EXPECT_EQ(decoded(after).size(), 100);
                       }},
        RepositoryCase{"duplicate_ids_load_both",
                       fileOf({{"a", "1", 2, std::nullopt}, {"a", "2", 1, std::nullopt}}),
                       std::nullopt, load(),
                       [](const auto& answer, const auto&, const auto&) {
                           EXPECT_EQ(idsOf(answer), QStringList({"a", "a"}));
                       }},
        RepositoryCase{"record_of_a_duplicate_leaves_one",
                       fileOf({{"a", "1", 2, std::nullopt},
                               {"b", "b", 1, std::nullopt},
                               {"a", "2", 0, std::nullopt}}),
                       std::nullopt, record("a"),
                       [](const auto& answer, const auto&, const auto&) {
                           // Recording takes out every entry with the id before putting one in
                           // front, so the a with time 0 goes as well.
                           EXPECT_EQ(idsOf(answer), QStringList({"a", "b"}));
                       }},
        RepositoryCase{"update_of_a_duplicate_updates_both_in_place",
                       fileOf({{"a", "1", 3, std::nullopt},
                               {"b", "b", 2, std::nullopt},
                               {"a", "2", 1, std::nullopt}}),
                       std::nullopt,
                       [](const RecentOpenedNotesRepository& repository) {
                           // The id is trimmed before it is looked up, so " a " finds both entries
                           // named a.
                           return repository.updateEditorState(stateAt(5), " a ", "  T  ");
                       },
                       [](const auto& answer, const auto&, const auto&) {
                           EXPECT_EQ(idsOf(answer), QStringList({"a", "b", "a"}));
                           // An update changes the title, here trimmed to T, and the view state.
                           // The times stay 3 and 1 and the order stays as it was, since an update
                           // does not count as opening the note.
                           EXPECT_EQ(answer[0], (RecentOpenedNote{"a", "T", 3, stateAt(5)}));
                           EXPECT_EQ(answer[2], (RecentOpenedNote{"a", "T", 1, stateAt(5)}));
                           EXPECT_FALSE(answer[1].editorState);
                       }},
        RepositoryCase{"update_of_an_unlisted_note_inserts_it_first_now",
                       fileOf(generatedNotes(2)), std::nullopt,
                       [](const RecentOpenedNotesRepository& repository) {
                           return repository.updateEditorState(stateAt(1), "z", " T ");
                       },
                       [](const auto& answer, const auto&, const auto&) {
                           EXPECT_EQ(idsOf(answer), QStringList({"z", "e0", "e1"}));
                           // With no entry to update, a new one goes first with the current time.
                           // Here the title keeps its spaces, unlike an update of a listed note,
                           // which trims them.
                           EXPECT_EQ(answer[0], (RecentOpenedNote{"z", " T ",
                                                                  RecentNotesFolders::kNow,
                                                                  stateAt(1)}));
                       }},
        RepositoryCase{"white_space_file_reads_empty_and_the_next_write_replaces_it", " \n ",
                       std::nullopt, record("a"),
                       [](const auto& answer, const auto& after, const auto&) {
                           // Unreadable content does not block the store: recording starts from
                           // the empty list and replaces the file.
                           EXPECT_EQ(idsOf(answer), QStringList({"a"}));
                           EXPECT_EQ(decoded(after), answer);
                       }},
        RepositoryCase{"object_file_reads_empty", "{}", std::nullopt, load(),
                       [](const auto& answer, const auto&, const auto&) {
                           EXPECT_TRUE(answer.isEmpty());
                       }},
        RepositoryCase{"broken_json_reads_empty_and_the_next_write_replaces_it", "[{\"no",
                       std::nullopt, record("a"),
                       [](const auto& answer, const auto& after, const auto&) {
                           EXPECT_EQ(idsOf(answer), QStringList({"a"}));
                           EXPECT_EQ(decoded(after), answer);
                       }},
        RepositoryCase{"blank_id_writes_nothing_and_answers_the_stored_list",
                       fileOf(generatedNotes(2)), std::nullopt, record("  "),
                       [](const auto& answer, const auto& after, const auto& before) {
                           // A blank id is no failure. The caller gets the stored list back, not
                           // an empty one.
                           EXPECT_EQ(answer, generatedNotes(2));
                           fileUnchanged(answer, after, before);
                       }},
        RepositoryCase{"remove_of_blank_ids_writes_nothing", " [ ] ", std::nullopt,
                       [](const RecentOpenedNotesRepository& repository) {
                           // The set-up " [ ] " has spaces that a rewrite would lose, so comparing
                           // bytes shows even a write that leaves the list equal.
                           return repository.removeAll({" ", ""});
                       },
                       fileUnchanged},
        RepositoryCase{"remove_of_unlisted_ids_rewrites_the_same_list", "[ ]", std::nullopt,
                       [](const RecentOpenedNotesRepository& repository) {
                           return repository.removeAll({"nope"});
                       },
                       [](const auto& answer, const auto& after, const auto&) {
                           EXPECT_TRUE(answer.isEmpty());
                           // The space inside "[ ]" is gone, which proves the file was written
                           // again. The decoded lists alone would be equal either way. A removal
                           // with any id that is not blank writes, even when nothing matches.
                           EXPECT_EQ(after, QByteArray("[]"));
                       }},
        RepositoryCase{"remove_drops_every_entry_of_the_trimmed_ids",
                       fileOf({{"a", "1", 3, std::nullopt},
                               {"b", "b", 2, std::nullopt},
                               {"a", "2", 1, std::nullopt}}),
                       std::nullopt,
                       [](const RecentOpenedNotesRepository& repository) {
                           return repository.removeAll({" a"});
                       },
                       [](const auto& answer, const auto& after, const auto&) {
                           EXPECT_EQ(idsOf(answer), QStringList({"b"}));
                           EXPECT_EQ(decoded(after), answer);
                       }},
        RepositoryCase{"first_run_copies_the_older_file_unchanged", std::nullopt,
                       QByteArray("[{\"noteId\": broken"), load(),
                       [](const auto& answer, const auto& after, const auto&) {
                           EXPECT_TRUE(answer.isEmpty());
                           // The older file is copied as bytes without being decoded first, so
                           // broken text arrives in the new place exactly as it was, and only the
                           // answer is empty.
                           EXPECT_EQ(after, QByteArray("[{\"noteId\": broken"));
                       }},
        RepositoryCase{"first_run_reads_the_older_entries", std::nullopt,
                       fileOf(generatedNotes(3)), load(),
                       [](const auto& answer, const auto&, const auto&) {
                           EXPECT_EQ(answer, generatedNotes(3));
                       }},
        RepositoryCase{"an_existing_list_ignores_the_older_file", fileOf(generatedNotes(1)),
                       fileOf(generatedNotes(3)), load(),
                       [](const auto& answer, const auto&, const auto&) {
                           // One entry in the list file against three in the older one: the older
                           // location counts only while the list file does not exist, and the two
                           // are never merged.
                           EXPECT_EQ(answer, generatedNotes(1));
                       }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecentNotesRepositoryTest, AfterClearTheListStaysEmptyWhileTheOlderFileExists)
{
    RecentNotesFolders folders;
    const QByteArray legacy = fileOf(generatedNotes(2));
    RecentNotesFolders::write(folders.legacyFile(), legacy);
    const RecentOpenedNotesRepository repository(folders.environment());
    // This first load also copies the older file into place, so the clear below works on a list
    // file that exists.
    EXPECT_EQ(runTask(repository.load()).size(), 2);

    runTask(repository.clear());
    // Clearing must leave a file holding an empty list. If it deleted the file, the next load
    // would see a first run and bring the two older entries back.
    EXPECT_EQ(RecentNotesFolders::read(folders.listFile()), QByteArray("[]"));
    EXPECT_TRUE(runTask(repository.load()).isEmpty());
    EXPECT_EQ(idsOf(runTask(repository.recordOpened("x", "X"))), QStringList({"x"}));
    EXPECT_EQ(RecentNotesFolders::read(folders.legacyFile()), legacy);
}

// Two documents roots share the application-support folder and so the list file: each sees,
// changes and clears only its own entries.
TEST(RecentNotesRepositoryTest, TwoDocumentsRootsSharingTheFileKeepTheirOwnLists)
{
    RecentNotesFolders folders;
    const QTemporaryDir otherRoot;
    RecentNotesEnvironment otherEnvironment = folders.environment();
    // Only the documents root differs. The support folder and the clock still come from the
    // fixture, so both repositories work on one list file.
    otherEnvironment.documentsRoot = [path = otherRoot.path()] { return path; };
    const RecentOpenedNotesRepository first(folders.environment());
    const RecentOpenedNotesRepository second(otherEnvironment);

    runTask(first.recordOpened("a", "A"));
    // Moving the clock between operations gives every entry its own time: a has kNow, b one more
    // and c two more. The order in the shared file is then fixed by time alone.
    folders.setNow(RecentNotesFolders::kNow + 1);
    runTask(second.recordOpened("b", "B"));
    folders.setNow(RecentNotesFolders::kNow + 2);
    // The note c is not listed under the first root, so the update inserts it in front of a. The
    // entry of the other root between them in time must not show up.
    runTask(first.updateEditorState(stateAt(4), "c", "C"));
    EXPECT_EQ(idsOf(runTask(first.load())), QStringList({"c", "a"}));
    EXPECT_EQ(idsOf(runTask(second.load())), QStringList({"b"}));

    // Both ids exist in the file but belong to the first root, so this removal must leave them
    // there.
    runTask(second.removeAll({"a", "c"}));
    EXPECT_EQ(idsOf(runTask(first.load())), QStringList({"c", "a"}));
    // Clearing drops c and a but cannot simply write an empty array, because b of the other root
    // is in the same file.
    runTask(first.clear());
    EXPECT_TRUE(runTask(first.load()).isEmpty());
    EXPECT_EQ(idsOf(runTask(second.load())), QStringList({"b"}));
    // The file stays in the list's own format, one array newest first, every entry naming
    // its root.
    const RecentOpenedNoteList all =
        RecentOpenedNotesFile::decode(*RecentNotesFolders::read(folders.listFile()));
    EXPECT_EQ(idsOf(all), QStringList({"b"}));
    // Only b is left at this point, so the key found here must be its own.
    EXPECT_TRUE(RecentNotesFolders::read(folders.listFile())->contains("\"documentsRoot\": \""));
}

// Entries written before roots were recorded belong to whichever root reads them.
TEST(RecentNotesRepositoryTest, EntriesNamingNoRootAreTheReadersOwn)
{
    RecentNotesFolders folders;
    // fileOf encodes plain entries that have no root set, which is how this file comes to name
    // none.
    RecentNotesFolders::write(folders.listFile(), fileOf(generatedNotes(2)));
    const RecentOpenedNotesRepository repository(folders.environment());
    EXPECT_EQ(runTask(repository.load()), generatedNotes(2));
    // The two old entries must survive a write as well as a read. A store that dropped entries
    // without a root when rewriting would answer x alone.
    EXPECT_EQ(idsOf(runTask(repository.recordOpened("x", "X"))), QStringList({"x", "e0", "e1"}));
}

// Holds the process's file-size limit low while it lives, so that a write beyond it fails
// part-way, as a full disk or a crash would leave it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // By default this signal ends the process when a write passes the limit. Once it is
        // ignored, the write returns an error instead, which is what the store has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit limit = m_previous;
        // Only the soft limit is lowered. The hard limit stays as it was, because an unprivileged
        // process could not raise it again and the destructor would fail to restore the old value.
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_previous); }
    // A copy would put the old limit back when it is destroyed, while the first object still
    // counts on the low one.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    // The limits found on construction, which the destructor puts back.
    rlimit m_previous{};
};

TEST(RecentNotesRepositoryTest, AFailedWriteLeavesThePreviousFileIntact)
{
    RecentNotesFolders folders;
    const QByteArray previous = fileOf(generatedNotes(2));
    RecentNotesFolders::write(folders.listFile(), previous);
    const RecentOpenedNotesRepository repository(folders.environment());
    RecentOpenedNoteList answer;
    {
        // The limit leaves 64 bytes beyond the present file, so the old list would still fit but
        // one with a title of 4000 characters cannot. It holds for every file the process writes,
        // so the block ends it before the checks run.
        const FileSizeLimit limit(static_cast<rlim_t>(previous.size()) + 64);
        answer = runTask(repository.recordOpened("big", QString(4000, QLatin1Char('x'))));
    }
    // The failure does not reach the caller as an exception. The answer is the list as stored,
    // without the entry that could not be written.
    EXPECT_EQ(answer, generatedNotes(2)) << "the list read afresh";
    // Equal bytes show that the failed write never touched the real file. Writing into it directly
    // would have left it cut off part-way.
    EXPECT_EQ(RecentNotesFolders::read(folders.listFile()), previous);
}

TEST(RecentNotesRepositoryTest, TwoRepositoriesNeverInterleave)
{
    RecentNotesFolders folders;
    // Two separate objects over the same folders, so a queue kept inside each repository would not
    // be enough to keep their operations apart.
    const RecentOpenedNotesRepository first(folders.environment());
    const RecentOpenedNotesRepository second(folders.environment());
    // Each operation reads, changes and rewrites the whole file; any overlap would lose the
    // other's entries.
    std::vector<QCoro::Task<RecentOpenedNoteList>> running;
    for (int i = 0; i < 40; ++i) {
        const RecentOpenedNotesRepository& repository = i % 2 == 0 ? first : second;
        // QCoro tasks start when they are created, so the operations are all under way before the
        // first one is waited for. Even values of i go to the first repository and odd ones to the
        // second.
        running.push_back(repository.recordOpened(QStringLiteral("n%1").arg(i), "t"));
    }
    running.push_back(second.removeAll({"n0", "n1"}));
    std::vector<RecentOpenedNoteList> answers;
    for (auto& task : running) {
        // Tasks can only be moved. Waiting in the order of creation keeps answers[i] matched to
        // operation i.
        answers.push_back(runTask(std::move(task)));
    }
    for (int i = 0; i < 40; ++i) {
        // Operation i must see exactly the entries of the calls before it plus its own: operation
        // 0 answers one entry and operation 39 answers 40. A lost or reordered write would break
        // the count or the first id.
        EXPECT_EQ(answers[static_cast<size_t>(i)].size(), i + 1) << "operation " << i;
        // The clock never moves here, so the entries all have the same time. The newest call must
        // still come first, which means that sorting by time has to keep the file's order among
        // equal times.
        EXPECT_EQ(answers[static_cast<size_t>(i)].front().noteId, QStringLiteral("n%1").arg(i));
    }
    // The removal was queued last, so it sees all 40 entries and takes out two, leaving 38.
    EXPECT_EQ(answers.back().size(), 38);
    EXPECT_EQ(decoded(RecentNotesFolders::read(folders.listFile())), answers.back());
}

TEST(RecentNotesRepositoryTest, WaitForPendingIoWaitsForQueuedWrites)
{
    RecentNotesFolders folders;
    const RecentOpenedNotesRepository repository(folders.environment());
    std::vector<QCoro::Task<RecentOpenedNoteList>> queued;
    for (int i = 0; i < 10; ++i) {
        // The tasks are kept but never waited for one by one, so nothing except the call below can
        // account for the finished writes.
        queued.push_back(repository.recordOpened(QStringLiteral("n%1").arg(i), "t"));
    }
    runTask(RecentOpenedNotesRepository::waitForPendingIo());
    // The wait is a static call that names no repository, so it has to cover work queued by any of
    // them. Ten entries mean that the last queued write was done when it returned.
    EXPECT_EQ(decoded(RecentNotesFolders::read(folders.listFile())).size(), 10);
}

TEST(RecentNotesRepositoryTest, WithoutFoldersEveryOperationAnswersTheEmptyList)
{
    // An environment with nothing set gives the store no place to read or write. Recording then
    // answers an empty list and not the new entry, since the entry was not stored.
    const RecentOpenedNotesRepository repository{RecentNotesEnvironment{}};
    EXPECT_TRUE(runTask(repository.recordOpened("a", "A")).isEmpty());
    EXPECT_TRUE(runTask(repository.load()).isEmpty());
}

// --- The holder ------------------------------------------------------------------------------

TEST(RecentOpenedNotesNotifierTest, LoadsTheFileOnceRightAfterItIsMade)
{
    RecentNotesFolders folders;
    RecentNotesFolders::write(folders.listFile(), fileOf(generatedNotes(3)));
    RecentOpenedNotesNotifier notifier(folders.environment());
    // The constructor only starts the load, so the state is still empty here. A caller must be
    // ready to see the empty list first.
    EXPECT_TRUE(notifier.state().isEmpty());
    // qWaitFor runs the event loop while it waits, which lets the load deliver its result, and
    // gives up after 5000 milliseconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !notifier.state().isEmpty(); }, 5000));
    EXPECT_EQ(notifier.state(), generatedNotes(3));
}

TEST(RecentOpenedNotesNotifierTest, OperationsSetTheListTheStoreAnswered)
{
    RecentNotesFolders folders;
    RecentOpenedNotesNotifier notifier(folders.environment());
    runTask(notifier.recordOpened("a", "A"));
    // Both notes are recorded at the same clock value, so b comes first by order of call and not
    // by a later time.
    runTask(notifier.recordOpened("b", "B"));
    EXPECT_EQ(idsOf(notifier.state()), QStringList({"b", "a"}));
    runTask(notifier.removeAll({"b"}));
    EXPECT_EQ(idsOf(notifier.state()), QStringList({"a"}));
    runTask(notifier.clear());
    EXPECT_TRUE(notifier.state().isEmpty());
    // Reading the file again shows that the clear reached the store. Had it emptied only the state
    // in memory, the entry for a would come back.
    runTask(notifier.refresh());
    EXPECT_TRUE(notifier.state().isEmpty());
}

TEST(RecentOpenedNotesNotifierTest, AFailedWriteShowsTheStoredList)
{
    RecentNotesFolders folders;
    const QByteArray previous = fileOf(generatedNotes(2));
    RecentNotesFolders::write(folders.listFile(), previous);
    RecentOpenedNotesNotifier notifier(folders.environment());
    {
        // As in the repository's own test, the old list fits under this limit and the new one does
        // not. The notifier is made before the limit starts.
        const FileSizeLimit limit(static_cast<rlim_t>(previous.size()) + 64);
        runTask(notifier.recordOpened("big", QString(4000, QLatin1Char('x'))));
    }
    // The state follows the store's answer, so the note that could not be saved must not stay in
    // the list as if it had been.
    EXPECT_EQ(notifier.state(), generatedNotes(2));
}

} // namespace
