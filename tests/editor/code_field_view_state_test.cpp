// The view-state restore on the real code field, offscreen: it waits for the note and the
// layout, lands on the saved line and holds it through the grace period.

#include "../editor_view/editor_fixture.h"
#include "../notes/recent_notes_fixture.h"
#include "../shell_services/task_runner.h"
#include "analytics/analytics_service.h"
#include "editor/code_editor_view_port.h"
#include "editor/note_editor_explicit_blank_session_notifier.h"
#include "editor/note_editor_notifier.h"
#include "editor/note_editor_ui_persistence_coordinator.h"
#include "editor/note_editor_ui_restore_scheduler.h"
#include "notes/recent_opened_notes_notifier.h"
#include "platform/fake_clock.h"
#include "platform/in_memory_preferences_store.h"

#include <QTest>
#include <cmath>

using namespace std::chrono_literals;
using namespace mirt::editor;
using mirt::notes::EditorUiState;

namespace {

// Takes a saved view state through a scheduler, a coordinator and a real code field of 200 lines.
// The scheduler reads the bound note id and the layout flag through lambdas and calls the
// coordinator once the conditions hold; the coordinator then moves the view port. The parts share
// the note id, the one-shot hint and a fake clock by reference, so the order of the test's
// statements is the order of events. The analytics stub throws away whatever the notifier reports.
class NoAnalytics final : public mirt::analytics::AnalyticsService {
public:
    void trackFailure(const QString&, const QVariantMap&, const std::exception_ptr&,
                      const QString&) override
    {}
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString&, const QVariantMap&) override {}
};

TEST(CodeFieldViewStateTest, ARestoreToLineFortyLandsAndIsHeldThroughTheGracePeriod)
{
    mirt::testing::RecentNotesFolders folders;
    mirt::platform::FakeClock clock{1'000'000};
    NoAnalytics analytics;
    mirt::platform::InMemoryPreferencesStore preferences;
    const LastEditorSessionManager sessions(preferences);
    NoteEditorExplicitBlankSessionNotifier explicitBlank;
    NoteEditorNotifier editor({.api = {},
                               .clock = clock,
                               .analytics = analytics,
                               .lastSession = sessions,
                               .explicitBlankSession = explicitBlank});
    mirt::notes::RecentOpenedNotesNotifier recent(folders.environment());

    mirt::engine::EditorFixture fixture(mirt::engine::EditorFixture::lines(200));
    QString bound;
    CodeEditorViewPort view(*fixture.editor, fixture.scroll, [&] { return bound; });
    NoteEditorUiPersistenceCoordinator coordinator(
        {.view = view,
         .editor = editor,
         .lastSession = sessions,
         .repository = recent.repository(),
         .recentNotes = [&] { return &recent; },
         .openedNoteId = [] { return std::optional<QString>(); },
         .clock = clock},
        std::nullopt, QString());
    std::optional<EditorUiState> hint = EditorUiState{.topLineIndex = 40, .cursorOffset = 12};
    NoteEditorUiRestoreScheduler scheduler({
        .isMounted = [&] { return view.isMounted(); },
        .boundNoteId = [&] { return bound; },
        .isNoteStateReady = [](const QString&) { return true; },
        .isScrollLayoutReady = [&] { return fixture.scroll.isFirstLayoutReady(); },
        .restore = [&](QString id, QString reason) {
            // Hands the hint over once: the exchange leaves nullopt behind, so a second run would
            // find no saved state.
            return coordinator.restoreUiState(std::exchange(hint, std::nullopt), id, reason);
        },
    });

    std::optional<bool> superseded;
    std::optional<bool> restored;
    // A coroutine lambda reads its captures through the lambda object, so this one is a named
    // local that outlives its suspended tasks.
    const auto ask = [&](std::optional<bool>* into) -> QCoro::Task<void> {
        *into = co_await scheduler.schedule(QStringLiteral("n1"), QStringLiteral("open_note"));
    };
    auto first = ask(&superseded);
    // The second request replaces the first, which ends with false, while this one stays pending
    // because no note is bound.
    auto second = ask(&restored);
    QCoreApplication::processEvents();
    EXPECT_EQ(superseded, false) << "the first of two early requests";
    // Tests whether the optional holds a value, so it means "still pending" and not "finished with
    // false".
    EXPECT_FALSE(restored) << "the editor is not bound to the note yet";

    bound = QStringLiteral("n1");
    // Clears the layout flag so that one condition is still unmet when the note becomes bound.
    fixture.scroll.resetFirstLayoutReady();
    scheduler.notifyReadinessChanged();
    QCoreApplication::processEvents();
    EXPECT_FALSE(restored) << "waits for layout";
    fixture.editor->resize(400, 320);
    fixture.flush();
    ASSERT_TRUE(fixture.scroll.isFirstLayoutReady());
    scheduler.notifyReadinessChanged();
    // Each poll flushes the fixture again, and the wait gives up after five seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            fixture.flush();
            return restored.has_value();
        },
        5000));
    EXPECT_TRUE(*restored);
    const double target = *fixture.scroll.pixelOffsetForLine(40, 0);
    EXPECT_LE(std::abs(*view.scrollPixels() - target), 2);
    EXPECT_EQ(fixture.scroll.firstVisibleLineIndex(), 40);
    EXPECT_EQ(view.selection(), std::pair(12, 12));

    // A re-layout that snaps to the top within 1.5 s is put back; later it is not.
    fixture.scroll.jumpVertical(0);
    // The fake clock has not moved since the restore, so the jump to the top is undone.
    coordinator.reapplyPendingScrollRestoreIfNeeded();
    EXPECT_LE(std::abs(*view.scrollPixels() - target), 2);
    // Exactly 1500 ms after the restore the hold is already over, so the end of the period is
    // exclusive.
    clock.advance(1500ms);
    fixture.scroll.jumpVertical(0);
    coordinator.reapplyPendingScrollRestoreIfNeeded();
    EXPECT_EQ(*view.scrollPixels(), 0);
}

} // namespace
