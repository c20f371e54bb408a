// The per-note view state: capture, life-cycle saves, the start-up guard, the restore and its
// grace period, and the restore scheduler, over a fake editor view and a temporary store.

#include "../notes/recent_notes_fixture.h"
#include "../shell_services/task_runner.h"
#include "analytics/analytics_service.h"
#include "editor/note_editor_explicit_blank_session_notifier.h"
#include "editor/note_editor_notifier.h"
#include "editor/note_editor_ui_persistence_coordinator.h"
#include "editor/note_editor_ui_restore_scheduler.h"
#include "notes/recent_opened_notes_notifier.h"
#include "platform/fake_clock.h"
#include "platform/in_memory_preferences_store.h"

#include <QTest>
#include <cmath>
#include <deque>

using namespace std::chrono_literals;
using namespace mirt::editor;
using mirt::notes::EditorUiState;
using mirt::testing::runTask;

namespace {

// Lines of 20 px in a 400 px viewport; the engine knows line offsets only once laid out.
class FakeViewPort final : public NoteEditorViewPort {
public:
    static constexpr double kLine = 20;
    static constexpr double kViewport = 400;

    bool mounted = true;
    QString bound = u"n1"_qs;
    // Turned off, this empties every scroll and line reading. linesKnown blocks pixelOffsetForLine
    // alone, so a view can have a scroll position while a saved line still cannot be placed.
    bool laidOut = true;
    // Whether the engine can tell where a line lies yet.
    bool linesKnown = true;
    int lines = 200;
    double pixels = 0;
    TopLineAnchor remembered;
    double lastScrollOffset = -1;
    bool focused = false;
    // The user pressed or typed into the view since the note's text arrived.
    bool acted = false;
    bool keyboard = false;
    // A touch device by default; a desktop has its hardware keyboard at hand.
    bool softKeyboardDevice = true;
    // Stands for a view with no selection yet; a focused capture records it as offset 0.
    std::pair<int, int> sel{-1, -1};
    int length = 1000;
    // Holds one callback, and a new one replaces the old. Tests also read it to see whether a
    // restore is still waiting for layout.
    std::function<void()> layoutCallback;

    [[nodiscard]] bool isMounted() const override { return mounted; }
    [[nodiscard]] QString boundNoteId() const override { return bound; }
    [[nodiscard]] std::optional<double> scrollPixels() const override
    {
        return laidOut ? std::optional(pixels) : std::nullopt;
    }
    [[nodiscard]] double maxScrollExtent() const override
    {
        // Text shorter than the viewport gives 0: ten lines would come to 200 - 400 = -200.
        return std::max(0.0, lines * kLine - kViewport);
    }
    // Does not clamp to maxScrollExtent, so a test that finds the view at the clamped end has
    // checked the coordinator's arithmetic and not the fake's.
    void jumpTo(double to) override { pixels = to; }
    [[nodiscard]] std::optional<int> firstVisibleLineIndex() const override
    {
        return laidOut ? std::optional(static_cast<int>(std::floor(pixels / kLine))) : std::nullopt;
    }
    [[nodiscard]] std::optional<double> firstVisibleLinePixelOffset() const override
    {
        // Dereferencing the line index is sound because both readings depend on the same laidOut
        // flag. At 105 px the index is 5 and the rest 5.
        return laidOut ? std::optional(pixels - *firstVisibleLineIndex() * kLine) : std::nullopt;
    }
    [[nodiscard]] std::optional<double> pixelOffsetForLine(int line, double residual) const override
    {
        return laidOut && linesKnown ? std::optional(line * kLine + residual) : std::nullopt;
    }
    void setLayoutChangedCallback(std::function<void()> callback) override
    {
        layoutCallback = std::move(callback);
    }
    void clearFirstLayoutReady() override {}
    [[nodiscard]] TopLineAnchor rememberedTopLineAnchor() const override { return remembered; }
    void setRememberedTopLineAnchor(TopLineAnchor anchor) override { remembered = anchor; }
    void setLastScrollOffset(double to) override { lastScrollOffset = to; }
    [[nodiscard]] bool hasFocus() const override { return focused; }
    [[nodiscard]] bool userActedSinceLoad() const override { return acted; }
    void requestFocus() override { focused = true; }
    void unfocus() override { focused = false; }
    [[nodiscard]] std::pair<int, int> selection() const override { return sel; }
    [[nodiscard]] int textLength() const override { return length; }
    // Takes the offset as it comes, so clamping to textLength is left to the caller and shows up
    // in the tests.
    void setCollapsedSelection(int offset) override { sel = {offset, offset}; }
    [[nodiscard]] bool isSoftKeyboardVisible() const override { return keyboard; }
    void showSoftKeyboard(bool show) override { keyboard = show; }
    [[nodiscard]] bool typesOnSoftKeyboard() const override { return softKeyboardDevice; }

    void layoutPass()
    {
        // Calls a copy, because the callback may clear or replace layoutCallback while it runs,
        // which would destroy the function being executed. Without a callback the pass does
        // nothing.
        if (auto callback = layoutCallback) {
            callback();
        }
    }
};

class NoAnalytics final : public mirt::analytics::AnalyticsService {
public:
    void trackFailure(const QString&, const QVariantMap&, const std::exception_ptr&,
                      const QString&) override
    {}
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString&, const QVariantMap&) override {}
};

// Tests play the engine and the user by writing to the view's fields, then drive the coordinator
// by lifecycle calls, restores and layout passes. Periods are crossed by advancing the clock,
// while qWaitFor runs the real event loop until a coroutine has answered.
class ViewStateTest : public ::testing::Test {
protected:
    ViewStateTest()
        : sessions(preferences),
          editor(NoteEditorNotifier::Services{.api = {},
                                              .clock = clock,
                                              .analytics = analytics,
                                              .lastSession = sessions,
                                              .explicitBlankSession = explicitBlank}),
          recent(folders.environment())
    {
        // Built in the body, when all the members it refers to exist; view and openedNoteId are
        // declared after the notifiers.
        coordinator = makeCoordinator();
    }
    ~ViewStateTest() override
    {
        // Ends the restores a test left waiting (a failed assertion returns early): each resumes
        // once, finds the coordinator gone and answers, before the answers and the view go.
        coordinator.reset();
        for (QCoro::Task<void>& restore : restores) {
            runTask(std::move(restore));
        }
        // No store read or write outlives the test's folders.
        settle();
    }

    std::unique_ptr<NoteEditorUiPersistenceCoordinator> makeCoordinator()
    {
        // The opened note and the recent notes are passed as lambdas that read the fixture at each
        // call, so a test can set openedNoteId after the coordinator has been built.
        return std::make_unique<NoteEditorUiPersistenceCoordinator>(
            NoteEditorUiPersistenceCoordinator::Services{
                .view = view,
                .editor = editor,
                .lastSession = sessions,
                .repository = recent.repository(),
                .recentNotes = [this] { return &recent; },
                .openedNoteId = [this] { return openedNoteId; },
                .clock = clock},
            u"n1"_qs, u"Title"_qs);
    }

    // Starts a restore of n1; its answer lives in the fixture, which outlives the restore.
    std::optional<bool>& startRestore(EditorUiState record, const QString& reason = u"open_note"_qs)
    {
        // A deque keeps references to its elements valid when another is added at the end. Some
        // tests hold two answers at once, and a vector could move the first one away.
        std::optional<bool>& answer = answers.emplace_back();
        // QCoro tasks start at once, so the restore has run to its first suspension when this
        // returns. Tests that call layoutPass straight afterwards count on that.
        restores.push_back(
            keepAnswer(coordinator->restoreUiState(record, u"n1"_qs, reason), &answer));
        return answer;
    }
    // The task is taken by value, so the coroutine's own frame keeps it alive while it waits. The
    // answer stays empty until the restore ends, which lets tests tell waiting from a false
    // result.
    static QCoro::Task<void> keepAnswer(QCoro::Task<bool> restore, std::optional<bool>* into)
    {
        *into = co_await std::move(restore);
    }

    // The record stored for the note, after every queued write.
    std::optional<EditorUiState> stored(const QString& id = u"n1"_qs)
    {
        for (const auto& note : runTask(recent.repository().load())) {
            if (note.noteId == id) {
                return note.editorState;
            }
        }
        return std::nullopt;
    }
    static void settle()
    {
        // Stored data is written in the background. The wait comes first, and the event pass then
        // delivers whatever the finished work has posted to this thread.
        runTask(mirt::notes::RecentOpenedNotesRepository::waitForPendingIo());
        QCoreApplication::processEvents();
    }

    // The order of the members matters: each service comes after those it is built from, and
    // destruction runs backwards. The restores go before the answers they write into.
    mirt::testing::RecentNotesFolders folders;
    mirt::platform::FakeClock clock{1'000'000};
    NoAnalytics analytics;
    mirt::platform::InMemoryPreferencesStore preferences;
    LastEditorSessionManager sessions;
    NoteEditorExplicitBlankSessionNotifier explicitBlank;
    NoteEditorNotifier editor;
    mirt::notes::RecentOpenedNotesNotifier recent;
    FakeViewPort view;
    std::optional<QString> openedNoteId;
    std::unique_ptr<NoteEditorUiPersistenceCoordinator> coordinator;
    std::deque<std::optional<bool>> answers;
    std::vector<QCoro::Task<void>> restores;
};

TEST_F(ViewStateTest, AnUnfocusedCaptureHasNoKeyboardFlag)
{
    // 105 px is five full lines of 20 px and 5 px more.
    view.pixels = 105;
    EditorUiState unfocused = coordinator->buildEditorUiState();
    EXPECT_EQ(unfocused.topLineIndex, 5);
    EXPECT_DOUBLE_EQ(unfocused.topLinePixelOffset, 5);
    EXPECT_EQ(unfocused.cursorOffset, std::nullopt);
    EXPECT_EQ(unfocused.isKeyboardVisible, std::nullopt);

    view.focused = true;
    EditorUiState focused = coordinator->buildEditorUiState();
    // The view has no selection yet, and the capture turns that into the start of the text.
    EXPECT_EQ(focused.cursorOffset, 0);
    // False means the keyboard was seen to be down; the empty value above means that nothing was
    // recorded.
    EXPECT_EQ(focused.isKeyboardVisible, false);
    view.sel = {3, 9};
    // Of a selection from 3 to 9 the second end is kept, the one where the caret stands.
    EXPECT_EQ(coordinator->buildEditorUiState().cursorOffset, 9);
}

// Going to the background passes through several states. The first of them saves, the later ones
// of the same departure do not, and a return to active arms the save again.
TEST_F(ViewStateTest, InactiveSavesOnceThePausedAfterItDoesNot)
{
    coordinator->initLifecycleBinding(Qt::ApplicationActive);
    view.pixels = 100;
    coordinator->handleAppLifecycleState(Qt::ApplicationInactive);
    settle();
    EXPECT_EQ(stored()->topLineIndex, 5);
    EXPECT_EQ(runTask(sessions.load())->noteId, u"n1"_qs);

    view.pixels = 180;
    coordinator->handleAppLifecycleState(Qt::ApplicationHidden);
    settle();
    EXPECT_EQ(stored()->topLineIndex, 5) << "already saved on inactive";

    // This time hidden follows active directly, which shows that the save does not depend on
    // passing through inactive.
    coordinator->handleAppLifecycleState(Qt::ApplicationActive);
    coordinator->handleAppLifecycleState(Qt::ApplicationHidden);
    settle();
    EXPECT_EQ(stored()->topLineIndex, 9) << "a return to resumed re-arms it";
}

TEST_F(ViewStateTest, TheStartupGuardKeepsTheTopFromOverwritingTheSavedPlaceForTwelveSeconds)
{
    runTask(recent.repository().updateEditorState(EditorUiState{.topLineIndex = 40}, u"n1"_qs,
                                                  u"Title"_qs));
    // Differs from the view's own n1, so the session check can tell which id was written. With
    // none set, as in the test before, the session names n1.
    openedNoteId = u"opened"_qs;
    coordinator->initLifecycleBinding(Qt::ApplicationActive);
    // The launch restore waits for the engine to place the saved line.
    view.linesKnown = false;
    // No record is handed over, unlike in startRestore: the saved line is in the store alone. The
    // task is a local, so the fixture's destructor does not finish it and the test has to.
    auto restoreTask = coordinator->restoreUiState(std::nullopt, u"n1"_qs, u"app_restore"_qs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->isRestoreInFlight(); }, 5000));
    ASSERT_TRUE(coordinator->isStartupLifecycleSuppressActive());

    coordinator->handleAppLifecycleState(Qt::ApplicationInactive);
    settle();
    EXPECT_EQ(stored()->topLineIndex, 40) << "the top of the note is not saved over it";
    EXPECT_EQ(runTask(sessions.load())->noteId, u"opened"_qs) << "the session is written";

    // The return to active arms the lifecycle save again. Without it the next inactive would be
    // skipped as a repeat, and the check would say nothing about the guard.
    coordinator->handleAppLifecycleState(Qt::ApplicationActive);
    // Exactly the length of the guard, so this also fixes the boundary: at 12 s it is already off.
    clock.advance(12s);
    EXPECT_FALSE(coordinator->isStartupLifecycleSuppressActive());
    coordinator->handleAppLifecycleState(Qt::ApplicationInactive);
    settle();
    EXPECT_EQ(stored()->topLineIndex, 0) << "after 12 s the guard is off";

    // Lets the waiting restore end: one pass moves the view and the next finds the line in place.
    view.linesKnown = true;
    view.layoutPass();
    view.layoutPass();
    EXPECT_TRUE(runTask(std::move(restoreTask)));
}

TEST_F(ViewStateTest, ARestoreWaitsForLayoutLandsAndIsGuardedForTheGracePeriod)
{
    view.linesKnown = false;
    const std::optional<bool>& answer =
        startRestore({.topLineIndex = 40, .topLinePixelOffset = 3, .cursorOffset = 5000});
    // Gives the restore a chance to go on, so a missing answer means that it waits and not that it
    // had no turn.
    QCoreApplication::processEvents();
    EXPECT_FALSE(answer.has_value()) << "waits for layout";
    view.linesKnown = true;
    view.layoutPass(); // moves the view
    view.layoutPass(); // finds the line at the top
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_TRUE(*answer);
    EXPECT_LE(std::abs(view.pixels - 803), 2);
    EXPECT_EQ(view.sel, std::pair(1000, 1000)) << "the caret is clamped to the text";

    view.pixels = 0; // a re-layout snapped back to the top
    coordinator->reapplyPendingScrollRestoreIfNeeded();
    EXPECT_LE(std::abs(view.pixels - 803), 2) << "put back within the grace period";
    // The whole grace period has passed at 1500 ms, so the snap to the top is now left as it is.
    clock.advance(1500ms);
    view.pixels = 0;
    coordinator->reapplyPendingScrollRestoreIfNeeded();
    EXPECT_EQ(view.pixels, 0) << "not after it";
}

TEST_F(ViewStateTest, AClickIntoTheNoteWhileItsPlaceLoadsKeepsTheCaretAndFocus)
{
    view.linesKnown = false;
    // The saved caret, 0, differs from the 700 set below, so a restore that overwrote the user's
    // caret would be seen.
    const std::optional<bool>& answer = startRestore({.topLineIndex = 40, .cursorOffset = 0});
    QCoreApplication::processEvents();
    // The user clicks at the end and starts typing before the layout is known.
    view.focused = true;
    // The acted flag stays false here. What tells the restore about the user is that focus and
    // selection changed while it waited.
    view.sel = {700, 700};
    view.linesKnown = true;
    view.layoutPass();
    view.layoutPass();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_TRUE(view.focused) << "the keyboard stays in the note";
    EXPECT_EQ(view.sel, std::pair(700, 700)) << "the caret stays where the user put it";
}

// A launch gives the resumed note the keyboard when it was left with the soft keyboard up, and
// always where a hardware keyboard is at hand. Other restores put an on-screen keyboard away
// and leave a hardware keyboard where it was.
TEST_F(ViewStateTest, WhichRestoresTakeOrLeaveTheKeyboard)
{
    // An empty keyboardWhenLeft stands for a record that does not say whether the keyboard was up.
    struct Case {
        const char* what;
        QString reason;
        bool softKeyboardDevice;
        std::optional<bool> keyboardWhenLeft;
        bool focusedBefore;
        bool focusedAfter;
    };
    const Case cases[] = {
        {"launch, soft keyboard up when left", u"app_restore"_qs, true, true, false, true},
        {"launch, soft keyboard down when left", u"app_restore"_qs, true, false, false, false},
        {"launch, hardware keyboard", u"app_restore"_qs, false, std::nullopt, false, true},
        {"opened, hardware keyboard elsewhere", u"open_note"_qs, false, std::nullopt, false, false},
        {"opened, hardware keyboard in the note", u"open_note"_qs, false, std::nullopt, true, true},
        {"opened, soft keyboard in the note", u"open_note"_qs, true, std::nullopt, true, false},
    };
    // The cases share one view and coordinator, so focus and device kind are set anew in each
    // round, and each restore is awaited before the next begins.
    for (const Case& c : cases) {
        view.focused = c.focusedBefore;
        view.softKeyboardDevice = c.softKeyboardDevice;
        // The record names no line, so the restore ends without a layout pass.
        const std::optional<bool>& answer = startRestore(
            {.cursorOffset = 3, .isKeyboardVisible = c.keyboardWhenLeft}, c.reason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000)) << c.what;
        EXPECT_EQ(view.focused, c.focusedAfter) << c.what;
        // The caret comes back in all six cases: whether the view takes focus does not decide
        // that.
        EXPECT_EQ(view.sel, std::pair(3, 3)) << c.what;
    }
}

TEST_F(ViewStateTest, AClickIntoTheNoteBeforeItsPlaceArrivesKeepsTheCaretViewAndFocus)
{
    // The user clicked at the end and typed before the restore began.
    view.focused = true;
    // This flag separates the case from the next test, where the view is focused too but the user
    // has done nothing, and the saved caret wins.
    view.acted = true;
    view.sel = {700, 700};
    view.pixels = 300;
    const std::optional<bool>& answer = startRestore({.topLineIndex = 40, .cursorOffset = 0});
    // Offers the restore a chance to move the view. Had it applied the record, the view would
    // stand at 800 instead of 300.
    view.layoutPass();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_TRUE(*answer) << "nothing is left to restore";
    EXPECT_TRUE(view.focused) << "the keyboard stays in the note";
    EXPECT_EQ(view.sel, std::pair(700, 700)) << "the caret stays where the user put it";
    EXPECT_EQ(view.pixels, 300) << "the view stays where the user works";
}

TEST_F(ViewStateTest, AFocusTheUserDidNotGiveIsNoReasonToKeepTheCaret)
{
    // The editor took the keyboard when the page opened; the user has not acted yet.
    view.focused = true;
    view.sel = {700, 700};
    const std::optional<bool>& answer = startRestore({.topLineIndex = 0, .cursorOffset = 5});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 5000));
    EXPECT_TRUE(*answer);
    EXPECT_EQ(view.sel, std::pair(5, 5)) << "the saved caret comes back";
}

TEST_F(ViewStateTest, ARestoreEndsAtTheClampedEndOrAfterThirtyLayoutPasses)
{
    view.lines = 50; // the view scrolls at most 600 px: line 45 never comes to the top
    const std::optional<bool>& clamped = startRestore({.topLineIndex = 45});
    view.layoutPass();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clamped.has_value(); }, 5000));
    EXPECT_TRUE(*clamped);
    EXPECT_FALSE(coordinator->isRestoreInFlight());
    EXPECT_EQ(view.pixels, 600);

    // A line the engine never places: the loop gives up instead of waiting forever.
    view.pixels = 0;
    view.linesKnown = false;
    const std::optional<bool>& never = startRestore({.topLineIndex = 40});
    // The count starts at 1, so it ends one above the number of layoutPass calls: 29 calls give
    // 30. The bound of 40 makes a loop that does not give up fail the check below instead of
    // hanging the test.
    int passes = 1;
    // The loop drops its layout callback when it ends.
    for (; passes < 40 && view.layoutCallback; ++passes) {
        view.layoutPass();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return never.has_value(); }, 5000));
    EXPECT_FALSE(coordinator->isRestoreInFlight());
    EXPECT_EQ(passes, NoteEditorUiPersistenceCoordinator::kMaxRestorePasses);
    EXPECT_FALSE(*never);
}

TEST_F(ViewStateTest, ARestoreStartedWhileAnotherWaitsForLayoutKeepsItsOwnPlace)
{
    view.linesKnown = false;
    const std::optional<bool>& first = startRestore({.topLineIndex = 40});
    // Starting this one supersedes the first, which answers false without another layout pass.
    const std::optional<bool>& second = startRestore({.topLineIndex = 60});
    // The first gives way; the second still waits for layout.
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.has_value(); }, 5000));
    EXPECT_FALSE(*first);
    // The first restore's end must not clear the in-flight state or the layout callback, as both
    // now belong to the second.
    EXPECT_TRUE(coordinator->isRestoreInFlight());
    EXPECT_FALSE(second.has_value());

    view.linesKnown = true;
    view.layoutPass();
    view.layoutPass();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.has_value(); }, 5000));
    EXPECT_TRUE(*second);
    EXPECT_EQ(view.pixels, 1200);
    EXPECT_FALSE(coordinator->isRestoreInFlight());
}

TEST_F(ViewStateTest, PersistenceCopiesAtOnceAndNothingRunsOnADisposedCoordinator)
{
    view.pixels = 200;
    auto save = coordinator->persistUiState(u"dispose"_qs);
    view.pixels = 0;
    view.mounted = false;
    // The coordinator goes while its save is still pending, so the rest of the save must work from
    // its own copies alone.
    coordinator.reset();
    runTask(std::move(save));
    settle();
    EXPECT_EQ(stored()->topLineIndex, 10);
}

TEST(NoteEditorUiRestoreSchedulerTest, OfTwoEarlyRequestsTheFirstAnswersFalse)
{
    // The two gates are captured by reference and declared before the scheduler, so its callbacks
    // see each change and the variables outlive it.
    bool ready = false;
    bool loading = true;
    QStringList ran;
    NoteEditorUiRestoreScheduler scheduler({
        .isMounted = [] { return true; },
        .boundNoteId = [] { return u"n1"_qs; },
        .isNoteStateReady = [&](const QString&) { return !loading; },
        .isScrollLayoutReady = [&] { return ready; },
        .restore = [&](QString id, QString reason) -> QCoro::Task<bool> {
            // Notes id and reason, so the list shows which request ran as well as how many did.
            ran << id + u":"_qs + reason;
            co_return true;
        },
    });
    std::optional<bool> first;
    std::optional<bool> second;
    // A coroutine made from a lambda reaches its captures through the lambda object, not through a
    // copy. Keeping it in a named variable that outlives both tasks keeps scheduler valid inside
    // them.
    auto ask = [&](QString reason, std::optional<bool>* into) -> QCoro::Task<void> {
        *into = co_await scheduler.schedule(u"n1"_qs, reason);
    };
    auto t1 = ask(u"open_note"_qs, &first);
    // The newer request takes the place of the waiting one, which is answered false at once
    // although nothing is ready yet.
    auto t2 = ask(u"layout_handoff"_qs, &second);
    QCoreApplication::processEvents();
    EXPECT_EQ(first, false);
    ready = true;
    // Layout is ready but the note state is not. A notification only makes the scheduler look
    // again, and both gates must be open before it restores.
    scheduler.notifyReadinessChanged();
    EXPECT_TRUE(ran.isEmpty()) << "not while the note state loads";
    loading = false;
    scheduler.notifyReadinessChanged();
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.has_value(); }, 5000));
    EXPECT_EQ(second, true);
    // One entry, with the second reason: the replaced request did not run later either.
    EXPECT_EQ(ran, QStringList{u"n1:layout_handoff"_qs});
    // An id of spaces alone is answered false, even with both gates open.
    EXPECT_FALSE(runTask(scheduler.schedule(u"  "_qs, u"x"_qs)));
}

} // namespace
