// The narrow note page's own rules, with the note work faked: applying the route's id, the
// search title, the drawer before the page, and the hand-over decision.

#include "analytics/analytics_service.h"
#include "core_bridge/core_lib_api.h"
#include "editor/editor_state_notifier.h"
#include "editor/last_editor_session_manager.h"
#include "editor/note_editor_explicit_blank_session_notifier.h"
#include "editor/note_editor_header_title.h"
#include "editor/note_editor_notifier.h"
#include "editor_tools/find/note_editor_search_indicator_title.h"
#include "editor_tools/note_editor_search_indicator_notifier.h"
#include "notes/opened_note_id_notifier.h"
#include "platform/fake_clock.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/provider_container.h"
#include "preview/note_detail_screen.h"

#include <QTest>
#include <QToolButton>

using mirt::preview::NoteDetailScreen;

namespace {

// Records the page's note work; every step completes at once.
struct FakeNoteWork {
    // The log keeps the order of the calls, so comparing the whole list checks the sequence and
    // also that no other logged step ran.
    QStringList steps;
    QList<QPair<QString, QVariantMap>> events;
    // Written by the page through setOpenedNoteId and read back through openedNoteId. A test may
    // overwrite it to change what the page finds when it is left.
    std::optional<QString> opened;
    // Given back as the recent editor state whatever id is asked for; empty means that nothing was
    // recorded.
    std::optional<mirt::notes::EditorUiState> saved;
    // Runs inside loadNote, after the step is logged and before the load completes, so a test can
    // change the saved state in the middle of a load.
    std::function<void()> onLoad;
    QStringList dispatched;
    int closes = 0;
    int ticks = 0;
    // Below the 600 from which leaving the page hands the note over, so tests that don't set a
    // width get the narrow behaviour.
    double width = 400;

    // The callbacks capture this object by pointer. It must therefore stay in place and outlive
    // the page, which is why the tests declare it before the page.
    NoteDetailScreen::Environment environment(mirt::platform::ProviderContainer& container)
    {
        NoteDetailScreen::Operations ops{
            .startBlankNoteSession = [this]() -> QCoro::Task<void> {
                steps << QStringLiteral("blank");
                co_return;
            },
            .clearLastEditorSession = [this]() -> QCoro::Task<void> {
                steps << QStringLiteral("clear session");
                co_return;
            },
            .setLastEditor = [this](QString id) -> QCoro::Task<void> {
                steps << QStringLiteral("last ") + id;
                co_return;
            },
            .setOpenedNoteId = [this](std::optional<QString> id) { opened = std::move(id); },
            .openedNoteId = [this] { return opened; },
            .loadNote = [this](QString id) -> QCoro::Task<bool> {
                steps << QStringLiteral("load ") + id;
                if (onLoad)
                    onLoad();
                // Loading succeeds for any id, so the pages in these tests always take the path of
                // a loaded note.
                co_return true;
            },
            .refreshRecentNotes = [this]() -> QCoro::Task<void> {
                steps << QStringLiteral("recent");
                co_return;
            },
            .recentEditorState = [this](QString) { return saved; },
            .trackEvent = [this](QString name, QVariantMap data) { events.append({name, data}); },
        };
        // noteState is null by default: the page then runs without an editor's state behind it.
        // The test of a saved new note replaces it before building its page.
        return NoteDetailScreen::Environment{
            .container = container,
            .operations = std::move(ops),
            .noteState = nullptr,
            .editorEnvironment = {},
            .wireEditor = {},
            .closePage = [this] { ++closes; },
            .tickHandoff = [this] { ++ticks; },
            .isShareProcessing = [] { return false; },
            .windowWidth = [this] { return width; },
            .dispatch = [this](const QString& id) { dispatched << id; },
        };
    }
};

// A core that creates notes and does nothing else.
class CreatingCore final : public mirt::core_bridge::CoreLibApi {
public:
    // Returns the caller's title with a fixed id, history id and time, which is all a first save
    // needs in order to give the editor a note detail.
    QCoro::Task<mirt::core_bridge::NoteCreateOut> noteCreate(mirt::core_bridge::NoteCreateArgs args) override
    {
        co_return mirt::core_bridge::NoteCreateOut{.noteId = QStringLiteral("created"),
                                                   .historyId = QStringLiteral("h1"),
                                                   .time = QStringLiteral("2026-01-01T00:00:00Z"),
                                                   .title = args.title,
                                                   .summary = QString()};
    }
};

// Satisfies the editor's services while dropping the reports; the page's own events go through
// FakeNoteWork::trackEvent instead.
class SilentAnalytics final : public mirt::analytics::AnalyticsService {
public:
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString&, const QVariantMap&) override {}
    void trackFailure(const QString&, const QVariantMap&, const std::exception_ptr&, const QString&) override {}
};

// Builds a match of three characters, the length of the keyword "foo" used below. The counter
// depends on the number of matches and not on their text.
mirt::editor_tools::MatchResult matchAt(int start)
{
    mirt::editor_tools::MatchResult match;
    match.start = start;
    match.end = start + 3;
    return match;
}

} // namespace

class NoteDetailScreenTest final : public QObject {
    Q_OBJECT

    mirt::platform::ProviderContainer m_container;

private slots:
    void aNewNoteStartsBlankAndReportsItsCreation()
    {
        FakeNoteWork work;
        // Without a note id the page replaces the given source "open_note" with "new_note".
        NoteDetailScreen page(work.environment(m_container), std::nullopt, QStringLiteral("open_note"));
        QCOMPARE(page.source(), QStringLiteral("new_note"));
        // Still loading right after construction although the fake steps finish at once: the work
        // starts from the event loop, which QTRY_VERIFY turns.
        QVERIFY(page.isLoading());
        QTRY_VERIFY(!page.isLoading());
        // The blank session starts before the last session is cleared, and no note is loaded.
        QCOMPARE(work.steps, (QStringList{QStringLiteral("blank"), QStringLiteral("clear session")}));
        QCOMPARE(work.events.size(), 1);
        QCOMPARE(work.events[0].first, QStringLiteral("note_create"));
        // The event reports "new", a different word from the page's own source "new_note".
        QCOMPARE(work.events[0].second, (QVariantMap{{QStringLiteral("source"), QStringLiteral("new")}}));
        QVERIFY(!page.restoreRequest().has_value());
        QCOMPARE(page.headerTitle()->text(), QStringLiteral("New Note"));
        // No note detail: no information button.
        QVERIFY(page.infoButton()->isHidden());
    }

    // The page of a new note stays open once the note is saved: its title follows the note
    // from "New Note" to an existing one.
    void aSavedNewNoteIsNoLongerNew()
    {
        // The services are locals declared before the editor and the page that use them, since
        // locals are destroyed in reverse order and the users must go first.
        CreatingCore core;
        mirt::platform::FakeClock clock{1'000'000};
        SilentAnalytics analytics;
        mirt::platform::InMemoryPreferencesStore preferences;
        mirt::editor::LastEditorSessionManager sessions(preferences);
        mirt::editor::NoteEditorExplicitBlankSessionNotifier explicitBlank;
        mirt::notes::OpenedNoteIdNotifier opened;
        mirt::editor::NoteEditorNotifier editor(mirt::editor::NoteEditorNotifier::Services{
            .api = [&core]() -> mirt::core_bridge::CoreLibApi& { return core; },
            .clock = clock,
            .analytics = analytics,
            .lastSession = sessions,
            .explicitBlankSession = explicitBlank,
            .openedNoteId = [&opened] { return &opened; },
        });
        FakeNoteWork work;
        NoteDetailScreen::Environment env = work.environment(m_container);
        // Set before the environment is moved into the page; from here on the page follows this
        // editor's state.
        env.noteState = &editor;
        NoteDetailScreen page(std::move(env), std::nullopt, QStringLiteral("open_note"));
        QTRY_VERIFY(!page.isLoading());
        QCOMPARE(page.headerTitle()->text(), QStringLiteral("New Note"));
        editor.updateContent(QStringLiteral("# Groceries\n\nmilk"));
        // The task is kept in a variable so that its completion can be polled while the event loop
        // turns.
        auto save = editor.saveNow();
        QTRY_VERIFY(save.isReady());
        QVERIFY(editor.state().noteDetail.has_value());
        // Nobody told the page about the save: the title and the information button follow from
        // the note detail now present in the editor's state.
        QCOMPARE(page.headerTitle()->text(), QStringLiteral("Edit Note"));
        QVERIFY(!page.infoButton()->isHidden());
    }

    void anExistingNoteLoadsAndAsksForItsViewState_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("reported");
        // The source has two forms. The event gets the reported word, so "open_note" becomes
        // "list" and "share_intent" becomes "share", while "app_restore" stays as it is.
        QTest::newRow("from the list") << "open_note" << "list";
        QTest::newRow("at launch") << "app_restore" << "app_restore";
        QTest::newRow("shared") << "share_intent" << "share";
    }

    void anExistingNoteLoadsAndAsksForItsViewState()
    {
        QFETCH(QString, source);
        QFETCH(QString, reported);
        FakeNoteWork work;
        // An empty state is still a recorded state, so the restore request must carry a value even
        // though no field in it is set.
        work.saved = mirt::notes::EditorUiState{};
        NoteDetailScreen page(work.environment(m_container), QStringLiteral("n1"), source);
        QTRY_VERIFY(!page.isLoading());
        QCOMPARE(work.opened, std::optional<QString>(QStringLiteral("n1")));
        // The note is remembered as the last one before it loads, and the recent list is refreshed
        // after the load.
        QCOMPARE(work.steps, (QStringList{QStringLiteral("last n1"), QStringLiteral("load n1"),
                                          QStringLiteral("recent")}));
        QVERIFY(page.restoreRequest().has_value());
        // The first request of a page has token 1; a later reload counts on from there.
        QCOMPARE(page.restoreRequest()->token, 1);
        QCOMPARE(page.restoreRequest()->noteId, QStringLiteral("n1"));
        // The request keeps the raw source as its reason, not the word reported to analytics.
        QCOMPARE(page.restoreRequest()->reason, source);
        QVERIFY(page.restoreRequest()->editorState.has_value());
        QCOMPARE(work.events.size(), 1);
        QCOMPARE(work.events[0].first, QStringLiteral("note_open"));
        QCOMPARE(work.events[0].second.value(QStringLiteral("source")).toString(), reported);
    }

    void theSavedViewStateIsReadBeforeTheNoteShows()
    {
        FakeNoteWork work;
        // The page must pick up the offset 25 before loadNote runs, because the hook below
        // replaces it with 0 during the load. Reading afterwards would restore the wrong place.
        work.saved = mirt::notes::EditorUiState{.topLineIndex = 2, .cursorOffset = 25};
        // Showing the note at its top lets the editor record that place before the restore.
        work.onLoad = [&work] { work.saved = mirt::notes::EditorUiState{.cursorOffset = 0}; };
        NoteDetailScreen page(work.environment(m_container), QStringLiteral("n1"),
                              QStringLiteral("app_restore"));
        QTRY_VERIFY(!page.isLoading());
        QVERIFY(page.restoreRequest().has_value());
        QCOMPARE(page.restoreRequest()->editorState->cursorOffset, std::optional<qint64>(25));

        // Nothing known before the list loads: the refreshed record is used.
        FakeNoteWork late;
        // Here nothing is saved when the page opens and 7 appears during the load, so the page has
        // to look a second time once the load is over.
        late.onLoad = [&late] { late.saved = mirt::notes::EditorUiState{.cursorOffset = 7}; };
        NoteDetailScreen other(late.environment(m_container), QStringLiteral("n2"),
                               QStringLiteral("open_note"));
        QTRY_VERIFY(!other.isLoading());
        QCOMPARE(other.restoreRequest()->editorState->cursorOffset, std::optional<qint64>(7));
    }

    void anotherSourceReloadsBehindTheProgressRing()
    {
        FakeNoteWork work;
        NoteDetailScreen page(work.environment(m_container), QStringLiteral("n1"),
                              QStringLiteral("open_note"));
        QTRY_VERIFY(!page.isLoading());
        page.setConfiguration(QStringLiteral("n1"), QStringLiteral("open_note"));
        QVERIFY(!page.isLoading()); // unchanged: nothing happens
        // The id is the same and the source alone differs, which is enough for a full reload.
        page.setConfiguration(QStringLiteral("n1"), QStringLiteral("quick_action"));
        QVERIFY(page.isLoading());
        // The earlier request is withdrawn as soon as the reload begins, so the old position can't
        // be applied to the note while it loads again.
        QVERIFY(!page.restoreRequest().has_value());
        QTRY_VERIFY(!page.isLoading());
        // The higher token tells this request from the first one, although both name the same
        // note.
        QCOMPARE(page.restoreRequest()->token, 2);
        QCOMPARE(page.restoreRequest()->reason, QStringLiteral("quick_action"));
        // One load at construction and one for the new source: the unchanged configuration in
        // between added none.
        QCOMPARE(work.steps.count(QStringLiteral("load n1")), 2);
    }

    void theSearchTakesTheTitle_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("matches");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("counter");
        QTest::newRow("no matches") << "foo" << 0 << -1 << true << "0/0";
        // In these rows -1 stands for "no current match", which the counter shows as a question
        // mark.
        QTest::newRow("no current match") << "foo" << 12 << -1 << true << "?/12";
        // The index counts from 0 and the counter from 1, so index 2 of 12 reads "3/12".
        QTest::newRow("third of twelve") << "foo" << 12 << 2 << true << "3/12";
        // A keyword of spaces alone does not start a search, and the normal title stays.
        QTest::newRow("only spaces") << "   " << 0 << -1 << false << "";
    }

    void theSearchTakesTheTitle()
    {
        QFETCH(QString, keyword);
        QFETCH(int, matches);
        QFETCH(int, current);
        QFETCH(bool, active);
        QFETCH(QString, counter);
        FakeNoteWork work;
        NoteDetailScreen page(work.environment(m_container), QStringLiteral("n1"),
                              QStringLiteral("open_note"));
        page.resize(420, 700);
        // isVisible() is false for a child of a hidden window, so the page has to be shown before
        // the titles are compared.
        page.show();
        QList<mirt::editor_tools::MatchResult> found;
        for (int i = 0; i < matches; ++i)
            found.append(matchAt(i * 10));
        // The session comes first so that the matches are in place when an index into them is
        // chosen.
        page.searchIndicator().updateSession(keyword, found);
        page.searchIndicator().setCurrentMatchIndex(current >= 0 ? std::optional<int>(current)
                                                                 : std::nullopt);
        QCOMPARE(page.isSearchActive(), active);
        QCOMPARE(page.searchTitle()->isVisible(), active);
        QCOMPARE(page.headerTitle()->isVisible(), !active);
        QCOMPARE(page.backButton()->isVisible(), !active);
        if (active) {
            // The page hands the title out as a more general type; the counter text needs the
            // concrete class. Without an active search the title is hidden and its counter is not
            // checked.
            auto* title = qobject_cast<mirt::editor_tools::NoteEditorSearchIndicatorTitle*>(page.searchTitle());
            QVERIFY(title != nullptr);
            QCOMPARE(title->counterText(), counter);
        }
    }

    void anOpenDrawerClosesBeforeThePage()
    {
        FakeNoteWork work;
        NoteDetailScreen page(work.environment(m_container), QStringLiteral("n1"),
                              QStringLiteral("open_note"));
        page.editorState().setPropertiesDrawerOpen(true);
        // With the drawer open, the back button sends the toggle command and leaves the page where
        // it is.
        page.backButton()->click();
        QCOMPARE(work.closes, 0);
        QCOMPARE(work.dispatched, QStringList{NoteDetailScreen::kToggleDrawer});
        // The fake dispatch just records the command, so the drawer is closed by hand before the
        // second click.
        page.editorState().setPropertiesDrawerOpen(false);
        page.backButton()->click();
        QCOMPARE(work.closes, 1);
    }

    void leavingHandsTheNoteOverOnlyOnWideWindows_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<int>("ticks");
        // The limit itself counts as wide: 600 hands the note over and 599 does not.
        QTest::newRow("600 with a note") << 600.0 << "n1" << 1;
        QTest::newRow("599 with a note") << 599.0 << "n1" << 0;
        // An id made of spaces counts as no note, even on a wide window.
        QTest::newRow("600 with a blank id") << 600.0 << "  " << 0;
    }

    void leavingHandsTheNoteOverOnlyOnWideWindows()
    {
        QFETCH(double, width);
        QFETCH(QString, opened);
        QFETCH(int, ticks);
        FakeNoteWork work;
        NoteDetailScreen page(work.environment(m_container), QStringLiteral("n1"),
                              QStringLiteral("open_note"));
        QTRY_VERIFY(!page.isLoading());
        // Set after loading, because the page itself writes "n1" there while it opens the note.
        work.opened = opened;
        work.width = width;
        page.onRoutePopConfirmed();
        // The second call must not add a tick, so the wide row still expects exactly one.
        page.onRoutePopConfirmed(); // once only
        QCOMPARE(work.ticks, ticks);
        // Without an editor, leaving to the list clears the last session.
        QCOMPARE(work.steps.contains(QStringLiteral("clear session")), ticks == 0);
    }
};

QTEST_MAIN(NoteDetailScreenTest)
#include "note_detail_screen_test.moc"
