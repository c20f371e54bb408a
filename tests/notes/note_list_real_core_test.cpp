// The note list paged to its end against the real core built from this tree.

#include "../shell_services/task_runner.h"
#include "core_bridge/core_lib.h"
#include "notes/note_list_notifier.h"
#include "recent_notes_fixture.h"
#include "test_printers.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace mirt::notes;
using mirt::core_bridge::CoreLib;
using mirt::core_bridge::NoteCreateArgs;
using mirt::testing::runTask;

namespace {

// Turns a failure reported through analytics into a test failure, so a load error that the
// notifier only reports cannot pass unseen. ADD_FAILURE is not fatal, so the test runs on; page
// views and events are dropped.
class SilentAnalytics final : public mirt::analytics::AnalyticsService {
public:
    void trackFailure(const QString&, const QVariantMap&, const std::exception_ptr&,
                      const QString& message) override
    {
        ADD_FAILURE() << message.toStdString();
    }
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString&, const QVariantMap&) override {}
};

TEST(NoteListRealCoreTest, PagesTwoThousandFiveHundredNotesToTheEnd)
{
    CoreLib lib;
    runTask(lib.init());
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    runTask(lib.api().initLibrary(root.path()));
    // The count has to exceed 1,000, because the checks at the end expect both cursor forms, and
    // the id form only appears beyond that row.
    constexpr int kNotes = 2500;
    QSet<QString> created;
    for (int i = 0; i < kNotes; ++i) {
        created.insert(runTask(lib.api().noteCreate(NoteCreateArgs{
                                   .title = QStringLiteral("Note %1").arg(i),
                                   .content = QStringLiteral("Body %1").arg(i),
                                   .spaceId = std::nullopt,
                                   .tags = {},
                                   .meta = QStringLiteral("{}"),
                                   .deviceName = QStringLiteral("test")}))
                           .noteId);
    }

    NoteListLinks links;
    mirt::platform::NotifierBase bootstrap;
    // The readiness callback answers true every time it is asked, since the core was already
    // initialised above.
    links.connectCoreReadiness(&bootstrap, [] { return NoteListLinks::CoreReadiness{true, {}}; });
    mirt::spaces::FilterStateNotifier filter;
    SilentAnalytics analytics;
    mirt::testing::RecentNotesFolders folders;
    RecentOpenedNotesNotifier recent(folders.environment());
    // The notifier is declared last because its services refer to the objects above and its
    // lambdas capture `recent` and `lib` by reference; destruction in reverse order takes it down
    // first.
    NoteListNotifier notes(NoteListNotifier::Services{
        links, filter, analytics, [&]() -> RecentOpenedNotesNotifier& { return recent; },
        [&]() -> mirt::core_bridge::CoreLibApi& { return lib.api(); }});

    runTask(notes.refresh(filter.state()));
    QStringList cursors;
    while (!notes.state().isLoadCompleted) {
        // ASSERT leaves the test at once, so a failed load is not retried by the loop.
        ASSERT_FALSE(notes.state().loadError);
        cursors << notes.state().cursor.value_or(QString());
        // One cursor is recorded per load. If each page brings at least one row, 2,500 notes need
        // fewer than 2,500 loads, so reaching that count means the paging makes no progress.
        ASSERT_LT(cursors.size(), kNotes) << "paging never ended";
        runTask(notes.loadNotes(filter.state(), std::nullopt));
    }

    const QStringList ids = notes.state().items.ids();
    EXPECT_EQ(ids.size(), kNotes);
    // Together with the size check this rules out both gaps and repeats: 2,500 listed ids can only
    // equal the set of 2,500 created ones if no id occurs twice.
    EXPECT_EQ(QSet<QString>(ids.begin(), ids.end()), created) << "each note exactly once";
    // Offsets up to the 1,000th row, then the id of the last row held.
    bool numeric = false;
    for (const QString& cursor : cursors) {
        const qsizetype held = ids.indexOf(cursor);
        // `numeric` is overwritten on each pass, so after the loop it describes the last cursor,
        // which the final check relies on.
        cursor.toInt(&numeric);
        if (numeric) {
            EXPECT_LE(cursor.toInt(), 1000);
        } else {
            // `held` is zero-based, so an id cursor must name the 1,001st row or a later one. A
            // cursor that matches no listed id, an empty one included, gives -1 and fails here
            // too.
            EXPECT_GT(held, 999) << cursor.toStdString();
        }
    }
    // Requires that a page ended exactly at the changeover, so the step from the last offset to
    // the first id is really exercised.
    EXPECT_TRUE(cursors.contains(QStringLiteral("1000")));
    EXPECT_FALSE(numeric) << "the last cursor is an id";
}

} // namespace
