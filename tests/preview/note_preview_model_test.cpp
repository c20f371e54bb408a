// The note preview's models without a web view: the outline holder, the editor outline's
// nearest heading, the scroll exchange with the editor, the live preview's timing and the
// patches of its changed blocks.

#include "editor/preview_sync/editor_preview_sync_u16_top_notifier.h"
#include "editor/preview_sync/editor_viewport_sync_notifier.h"
#include "editor/preview_sync/preview_drove_editor_at_notifier.h"
#include "editor/preview_sync/preview_panel_opened_tick_notifier.h"
#include "editor/preview_sync/preview_to_editor_scroll_notifier.h"
#include "platform/fake_clock.h"
#include "preview/note_editor_outline.h"
#include "preview/note_preview_live_updater.h"
#include "preview/note_preview_scroll_sync.h"
#include "preview/preview_block_patch.h"
#include "preview/preview_outline_notifier.h"

#include <QJsonObject>
#include <gtest/gtest.h>
#include <stdexcept>

using mirt::core_bridge::MarkdownPreviewFragmentResult;
using mirt::editor::EditorPreviewSyncU16TopNotifier;
using mirt::editor::EditorViewportSyncNotifier;
using mirt::editor::MarkdownHeading;
using mirt::editor::PreviewDroveEditorAtNotifier;
using mirt::editor::PreviewPanelOpenedTickNotifier;
using mirt::editor::PreviewSyncEdge;
using mirt::editor::PreviewToEditorScrollNotifier;
using mirt::platform::FakeClock;
using mirt::platform::NotifierBase;
using mirt::preview::NoteEditorOutline;
using mirt::preview::NotePreviewLiveUpdater;
using mirt::preview::NotePreviewScrollSync;
using mirt::preview::PreviewOutlineItem;
using mirt::preview::PreviewOutlineNotifier;
using namespace std::chrono_literals;

namespace {

// Counts a holder's change notices.
struct ChangeCounter {
    // The connection captures this counter by pointer, so it must stay in place and the holder
    // must not publish after the counter is gone.
    explicit ChangeCounter(NotifierBase* holder)
    {
        QObject::connect(holder, &NotifierBase::changed, [this] { ++changes; });
    }
    [[nodiscard]] int count() const { return changes; }
    int changes = 0;
};

// Levels repeat 1, 2, 3 and titles are numbered from H0. Equal counts give equal lists, and a
// shorter list is the beginning of a longer one.
QList<PreviewOutlineItem> items(int count)
{
    QList<PreviewOutlineItem> list;
    for (int i = 0; i < count; ++i)
        list.append({1 + i % 3, QStringLiteral("H%1").arg(i)});
    return list;
}

} // namespace

// ---- Outline holder ----

TEST(PreviewOutlineNotifierTest, ResentListKeepsActiveIndexAndPublishesNothing)
{
    PreviewOutlineNotifier outline;
    outline.updateItems(items(3));
    outline.updateActiveIndex(2);
    // Attached after the set-up, so only the resent list can be counted.
    ChangeCounter changes(&outline);
    outline.updateItems(items(3));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(outline.state().activeIndex, 2);
}

// Index 2 is the last of three rows but lies outside two, so it becomes empty instead of moving to
// the nearest row.
TEST(PreviewOutlineNotifierTest, ShorterListDropsAnOutOfRangeActiveIndex)
{
    PreviewOutlineNotifier outline;
    outline.updateItems(items(3));
    outline.updateActiveIndex(2);
    QList<PreviewOutlineItem> shorter = items(2);
    shorter[0].title = QStringLiteral("changed");
    outline.updateItems(shorter);
    EXPECT_EQ(outline.state().items.size(), 2);
    EXPECT_EQ(outline.state().activeIndex, std::nullopt);
}

TEST(PreviewOutlineNotifierTest, RulesForIndexesAndEmptyLists)
{
    PreviewOutlineNotifier outline;
    ChangeCounter changes(&outline);
    outline.updateActiveIndex(0); // no items: ignored
    outline.updateItems({});      // already empty: nothing
    EXPECT_EQ(changes.count(), 0);
    outline.updateItems(items(2));
    outline.updateActiveIndex(1);
    outline.updateActiveIndex(1); // stored again, published again
    // One notice for the items and two for setting index 1 twice: the active index is published
    // even when it is the same, unlike an unchanged list.
    EXPECT_EQ(changes.count(), 3);
    // An index beyond the list clears the mark that was there; it is not simply ignored.
    outline.updateActiveIndex(5);
    EXPECT_EQ(outline.state().activeIndex, std::nullopt);
    outline.updateActiveIndex(-1);
    EXPECT_EQ(outline.state().activeIndex, std::nullopt);
    outline.updateItems({});
    EXPECT_TRUE(outline.state().items.isEmpty());
    const int before = int(changes.count());
    // The list is already empty here, and updateItems({}) would have stayed silent.
    outline.clear(); // unconditional
    EXPECT_EQ(changes.count(), before + 1);
}

// An index is kept from 0 to count - 1. For a count of 3, 2 stays and 3 becomes empty; with a
// count of 0 nothing is valid.
TEST(PreviewOutlineNotifierTest, NormalizeIndexTable)
{
    struct Case {
        std::optional<int> index;
        int count;
        std::optional<int> expected;
    };
    const Case cases[] = {{std::nullopt, 3, std::nullopt}, {0, 3, 0}, {2, 3, 2}, {3, 3, std::nullopt},
                          {-1, 3, std::nullopt},           {0, 0, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(PreviewOutlineNotifier::normalizeIndex(c.index, c.count), c.expected)
            << c.index.value_or(-99) << " of " << c.count;
}

// ---- Editor outline: the heading being read ----

TEST(NoteEditorOutlineTest, NearestHeadingTable)
{
    const QList<MarkdownHeading> three{{1, QStringLiteral("a"), 0, 3},
                                       {2, QStringLiteral("b"), 100, 103},
                                       {2, QStringLiteral("c"), 200, 203}};
    const QList<MarkdownHeading> two{{1, QStringLiteral("b"), 100, 103}, {1, QStringLiteral("c"), 200, 203}};
    struct Case {
        const QList<MarkdownHeading>* headings;
        int top;
        std::optional<int> expected;
    };
    const QList<MarkdownHeading> none;
    // The rows follow one rule: the first heading that starts after the top, or the last one if
    // there is none. Top 50 gives the heading at 100; top 100 already gives the one at 200, since
    // the comparison is strict; top 250 falls back to index 2.
    const Case cases[] = {{&three, 50, 1}, {&three, 100, 2}, {&three, 150, 2}, {&three, 250, 2},
                          {&three, 0, 1},  {&two, 20, 0},    {&none, 10, std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(NoteEditorOutline::indexOfNearestHeading(*c.headings, c.top), c.expected)
            << "top " << c.top;
}

// ---- Scroll exchange ----

TEST(PreviewSyncHoldersTest, TopOffsetIsRoundedAndPublishedOnlyOnChange)
{
    EditorPreviewSyncU16TopNotifier top;
    ChangeCounter changes(&top);
    // Offsets go to the nearest multiple of 4, with halves going up: 1001 gives 1000, 6 gives 8
    // and 5 gives 4.
    top.setUtf16Top(1001);
    EXPECT_EQ(top.state(), 1000);
    // 999 also rounds to 1000, so nothing new is published.
    top.setUtf16Top(999);
    EXPECT_EQ(changes.count(), 1);
    top.setUtf16Top(6);
    EXPECT_EQ(top.state(), 8);
    top.setUtf16Top(5);
    EXPECT_EQ(top.state(), 4);
}

TEST(PreviewSyncHoldersTest, AnEdgeIsPublishedEveryTimeAMiddlePositionOnce)
{
    EditorViewportSyncNotifier payload;
    ChangeCounter changes(&payload);
    payload.applyViewportOffset(0, true, false);
    // The flags say "at the top" and "at the bottom". An edge is sent again so that a preview that
    // has drifted away can be pulled back to it.
    payload.applyViewportOffset(0, true, false);
    EXPECT_EQ(changes.count(), 2);
    payload.applyViewportOffset(40, false, false);
    payload.applyViewportOffset(40, false, false);
    EXPECT_EQ(changes.count(), 3);
    // The sequence follows the published changes, so the repeated middle position did not raise
    // it.
    EXPECT_EQ(payload.state().sequence, 3u);
}

TEST(NotePreviewScrollSyncTest, LinesAndOffsets)
{
    const QString text = QStringLiteral("ab\ncd\n\nef");
    struct Case {
        int offset;
        int line;
    };
    for (const Case& c : {Case{-5, 1}, Case{0, 1}, Case{2, 1}, Case{3, 2}, Case{6, 3}, Case{7, 4}, Case{99, 4}})
        EXPECT_EQ(NotePreviewScrollSync::logicalLine1FromUtf16Offset(text, c.offset), c.line) << c.offset;
    // Lines below 1 give 0, and lines past the fourth give the text's length, 9.
    for (const Case& c : {Case{0, 0}, Case{0, 1}, Case{3, 2}, Case{6, 3}, Case{7, 4}, Case{9, 5}, Case{9, 40}})
        EXPECT_EQ(NotePreviewScrollSync::utf16OffsetForLogicalLine1(text, c.line), c.offset) << c.line;
    EXPECT_TRUE(NotePreviewScrollSync::isTruthy(true));
    EXPECT_TRUE(NotePreviewScrollSync::isTruthy(1));
    // Text is compared without regard to case and counts as true for "true", not for "yes"; a
    // missing value is false.
    EXPECT_TRUE(NotePreviewScrollSync::isTruthy(QStringLiteral("TRUE")));
    EXPECT_FALSE(NotePreviewScrollSync::isTruthy(QStringLiteral("yes")));
    EXPECT_FALSE(NotePreviewScrollSync::isTruthy(0));
    EXPECT_FALSE(NotePreviewScrollSync::isTruthy(QVariant()));
}

namespace {

// The sync with its holders, a scripted page and a fake clock.
struct SyncFixture {
    // Starts away from zero so that a recorded time is easy to tell from an unset one.
    FakeClock clock{10'000};
    EditorViewportSyncNotifier payload;
    EditorPreviewSyncU16TopNotifier top;
    PreviewToEditorScrollNotifier toEditor;
    PreviewDroveEditorAtNotifier drove;
    PreviewPanelOpenedTickNotifier tick;
    QString text = QStringLiteral("one\ntwo\nthree");
    bool enabled = true;
    QStringList scripts;
    QStringList asyncBodies;
    // The page's answer to the script that asks about its root element; tests change it to imitate
    // a page without content.
    QVariant rootFilled = true;
    // Declared last and so destroyed first, while the holders and the clock it uses still exist.
    std::unique_ptr<NotePreviewScrollSync> sync;

    // The services capture this fixture by pointer, so a fixture has to stay where it was built.
    SyncFixture()
    {
        sync = std::make_unique<NotePreviewScrollSync>(NotePreviewScrollSync::Services{
            .clock = clock,
            .isSyncEnabled = [this] { return enabled; },
            .isMounted = [] { return true; },
            .hasPage = [] { return true; },
            .currentText = [this] { return text; },
            .isLiveTimerRunning = [] { return false; },
            .viewportPayload = [this] { return &payload; },
            .u16Top = [this] { return &top; },
            .toEditor = [this] { return &toEditor; },
            .droveEditorAt = [this] { return &drove; },
            .openedTick = [this] { return &tick; },
            .evaluate = [this](QString script) -> QCoro::Task<QVariant> {
                scripts << script;
                // Other scripts get an invalid QVariant. Nothing here suspends, so a call into the
                // sync has run its scripts by the time it returns.
                co_return script.contains(QStringLiteral("preview-root")) ? rootFilled : QVariant();
            },
            .runAsync = [this](QString body) -> QCoro::Task<void> {
                asyncBodies << body;
                co_return;
            },
            .waitFrames = [](int) -> QCoro::Task<void> { co_return; },
        });
    }
};

} // namespace

TEST(NotePreviewScrollSyncTest, AnchorReportsBecomeEditorRequests)
{
    SyncFixture f;
    f.sync->onScrollAnchor(QJsonObject{{QStringLiteral("line"), 1}});
    ASSERT_TRUE(f.toEditor.state());
    EXPECT_EQ(f.toEditor.state()->utf16Offset, 0);
    // Every accepted report also stamps the time at which the preview moved the editor; that stamp
    // is what later holds back the editor's own positions.
    EXPECT_EQ(f.drove.state(), 10'000);
    // A line past the end becomes the end of the text, which is offset 13 here.
    f.sync->onScrollAnchor(QJsonObject{{QStringLiteral("line"), 99}});
    EXPECT_EQ(f.toEditor.state()->utf16Offset, f.text.size());
    f.sync->onScrollAnchor(QJsonObject{{QStringLiteral("edge"), QStringLiteral("bottom")}});
    EXPECT_EQ(f.toEditor.state()->edge, PreviewSyncEdge::bottom);
    // Another edge text falls through to the offset.
    f.sync->onScrollAnchor(QJsonObject{{QStringLiteral("edge"), QStringLiteral("middle")},
                                       {QStringLiteral("u16"), 5.7}});
    // The fraction is cut off, not rounded: 5.7 gives 5.
    EXPECT_EQ(f.toEditor.state()->utf16Offset, 5);
    f.sync->onScrollKnot(QJsonObject{{QStringLiteral("u16"), 9}});
    EXPECT_EQ(f.toEditor.state()->utf16Offset, 9);
    // Nothing usable: no request.
    const quint64 sequence = f.toEditor.state()->sequence;
    // A value that is not an object and an object without a known field both leave the last
    // request and its sequence as they were.
    f.sync->onScrollAnchor(QJsonValue(QStringLiteral("x")));
    f.sync->onScrollAnchor(QJsonObject{});
    EXPECT_EQ(f.toEditor.state()->sequence, sequence);
}

TEST(NotePreviewScrollSyncTest, EditorPositionsAreHeldBackAfterThePreviewMovedTheEditor)
{
    struct Case {
        std::chrono::milliseconds since;
        bool topSent;
        bool anchorSent;
    };
    // Two windows run from the moment the preview moved the editor: 120 ms for top offsets and 400
    // ms for edges. Both limits are open at their end, so 119 ms is held back and 120 ms passes.
    for (const Case& c : {Case{50ms, false, false}, Case{119ms, false, false}, Case{120ms, true, false},
                          Case{399ms, true, false}, Case{400ms, true, true}}) {
        // A fresh fixture per row, so that neither the scripts nor the recorded time of one case
        // reach the next.
        SyncFixture f;
        f.sync->markDroveEditor();
        f.clock.advance(c.since);
        // Already a multiple of 4, so rounding plays no part in this case.
        f.top.setUtf16Top(8);
        f.sync->onTopOffsetChanged();
        EXPECT_EQ(f.scripts.filter(QStringLiteral("veskoSetPreviewScrollFromSourceU16")).size(),
                  c.topSent ? 1 : 0)
            << c.since.count();
        // Offset 13 is the end of the fixture's text, reported with the bottom flag set.
        f.payload.applyViewportOffset(13, false, true);
        f.sync->onViewportPayloadChanged();
        EXPECT_EQ(f.scripts.filter(QStringLiteral("'bottom'")).size(), c.anchorSent ? 1 : 0)
            << c.since.count();
    }
}

TEST(NotePreviewScrollSyncTest, LeavingAnEdgeInOneJumpSendsTheHeldBackTopOffset)
{
    SyncFixture f;
    f.payload.applyViewportOffset(0, true, false);
    f.sync->onViewportPayloadChanged();
    // The top offset of the jump comes while the payload still says "at the top".
    f.top.setUtf16Top(400);
    // Held back because the last payload still names an edge, and the edge decides where the page
    // belongs.
    f.sync->onTopOffsetChanged();
    const auto topCalls = [&f] {
        return f.scripts.filter(QStringLiteral("veskoSetPreviewScrollFromSourceU16(")).size();
    };
    EXPECT_EQ(topCalls(), 0);
    // Leaving the edge releases the top offset: without this the page would stay at the top while
    // the editor is at 400.
    f.payload.applyViewportOffset(400, false, false);
    f.sync->onViewportPayloadChanged();
    ASSERT_EQ(topCalls(), 1);
    EXPECT_TRUE(f.scripts.last().endsWith(QStringLiteral("(400)")));
    // Between the edges, later payloads leave it to the top offset.
    f.payload.applyViewportOffset(800, false, false);
    f.sync->onViewportPayloadChanged();
    EXPECT_EQ(topCalls(), 1);
    // Off the edge because the preview moved the editor (an outline jump): the preview is
    // where it should be already, and the held-back top offset is stale.
    f.payload.applyViewportOffset(0, true, false);
    f.sync->onViewportPayloadChanged();
    f.sync->markDroveEditor();
    // 150 ms is past the window for top offsets but inside the one for payloads, so the payload
    // below still counts as caused by the preview.
    f.clock.advance(150ms);
    f.payload.applyViewportOffset(120, false, false);
    f.sync->onViewportPayloadChanged();
    EXPECT_EQ(topCalls(), 1);
}

TEST(NotePreviewScrollSyncTest, TheEditorReachingTheRequestedLineLateIsNotSentBack)
{
    SyncFixture f;
    // The third line starts at 9, which the top offset rounds to 8 (in the second line).
    f.text = QStringLiteral("# Notes\n\nAlpha beta.\n\nGamma delta.\n");
    const auto topCalls = [&f] {
        return f.scripts.filter(QStringLiteral("veskoSetPreviewScrollFromSourceU16(")).size();
    };
    f.payload.applyViewportOffset(0, true, false);
    f.sync->onViewportPayloadChanged();
    // The preview scrolls into the third line; the editor, busy, reports it after every window.
    f.sync->onScrollKnot(QJsonObject{{QStringLiteral("u16"), 15}});
    // Both time windows are over, so it is the position, not the time, that must show that the
    // editor is answering the request.
    f.clock.advance(NotePreviewScrollSync::kAnchorHoldBack + 100ms);
    f.payload.applyViewportOffset(9, false, false);
    f.sync->onViewportPayloadChanged();
    f.top.setUtf16Top(9);
    f.sync->onTopOffsetChanged();
    // Sending the rounded 8 would pull the page back into the second line, away from where the
    // user scrolled it.
    EXPECT_EQ(topCalls(), 0);
    // The user scrolls the editor on, and back to that line: both reach the page.
    f.top.setUtf16Top(22);
    f.sync->onTopOffsetChanged();
    ASSERT_EQ(topCalls(), 1);
    EXPECT_TRUE(f.scripts.last().endsWith(QStringLiteral("(24)")));
    // The same offset as before now goes through: once the editor has been elsewhere, the earlier
    // request no longer explains it.
    f.top.setUtf16Top(9);
    f.sync->onTopOffsetChanged();
    ASSERT_EQ(topCalls(), 2);
    EXPECT_TRUE(f.scripts.last().endsWith(QStringLiteral("(8)")));
}

TEST(NotePreviewScrollSyncTest, DisabledSyncSendsNothingToThePage)
{
    SyncFixture f;
    // The switch covers the direction from the editor to the page; the reports in the other
    // direction are checked at the end.
    f.enabled = false;
    f.top.setUtf16Top(8);
    f.sync->onTopOffsetChanged();
    f.payload.applyViewportOffset(0, true, false);
    f.sync->onViewportPayloadChanged();
    EXPECT_TRUE(f.scripts.isEmpty());
    // The page's reports still reach the editor's holder.
    f.sync->onScrollKnot(QJsonObject{{QStringLiteral("u16"), 4}});
    EXPECT_TRUE(f.toEditor.state());
}

TEST(NotePreviewScrollSyncTest, AnEmptyPageKeepsTheSyncPending)
{
    SyncFixture f;
    // The page may answer with text, and the word "false" has to count as not filled.
    f.rootFilled = QStringLiteral("false");
    f.top.setUtf16Top(8);
    f.sync->setPending();
    (void)f.sync->runPending();
    EXPECT_TRUE(f.sync->isPending());
    EXPECT_EQ(f.tick.state(), 1);
    // With an empty root nothing is run in the page, since there are no blocks to scroll to; the
    // pending mark is what makes a later attempt possible.
    EXPECT_TRUE(f.asyncBodies.isEmpty());
    // Once the page has content, a second run needs no new setPending(), sends the position
    // exactly once and clears the mark.
    f.rootFilled = true;
    (void)f.sync->runPending();
    EXPECT_FALSE(f.sync->isPending());
    EXPECT_EQ(f.scripts.filter(QStringLiteral("syncPreviewScrollToSource")).size(), 1);
}

// A preview opened beside an editor leads with the editor's position: what the page reports
// before that first sync (the shared view still holding an earlier page, scrolled elsewhere)
// moves nothing; once the page has been brought to the editor, the page drives again.
TEST(NotePreviewScrollSyncTest, ThePageMovesNothingBeforeItsFirstSync)
{
    SyncFixture f;
    f.text = QStringLiteral("one\ntwo\nthree\nfour\nfive\n");
    // Offset 14 is the start of "four", while the early reports below point to "two" at 4 or to
    // the top.
    f.payload.applyViewportOffset(14, false, false);
    f.sync->setPending();
    f.sync->onScrollAnchor(QJsonObject{{QStringLiteral("u16"), 4}});
    f.sync->onScrollAnchor(QJsonObject{{QStringLiteral("edge"), QStringLiteral("top")}});
    f.sync->onScrollKnot(QJsonObject{{QStringLiteral("u16"), 4}});
    EXPECT_FALSE(f.toEditor.state());
    // A dropped report leaves no time stamp either; otherwise the editor's position would be held
    // back just when it has to lead.
    EXPECT_FALSE(f.drove.state());
    (void)f.sync->runPending();
    ASSERT_FALSE(f.sync->isPending());
    // The page went to the editor's line.
    EXPECT_TRUE(f.scripts.filter(QStringLiteral("syncPreviewScrollToSource(")).last().contains(
        QStringLiteral("\"u16\":14")));
    // The same report that was dropped before the sync is now accepted.
    f.sync->onScrollAnchor(QJsonObject{{QStringLiteral("u16"), 4}});
    ASSERT_TRUE(f.toEditor.state());
    EXPECT_EQ(f.toEditor.state()->utf16Offset, 4);
}

// ---- Live preview ----

namespace {

struct LiveFixture {
    FakeClock clock;
    QString text;
    // Equals the hash in the fragment below, so by default a result counts as current and is
    // shown.
    std::optional<uint64_t> latestHash = 7;
    // Success, content hash, HTML and the reason for a failure.
    MarkdownPreviewFragmentResult fragment{true, 7, QStringLiteral("<p>x</p>"), std::nullopt};
    bool raise = false;
    int fragmentCalls = 0;
    QStringList applied;
    QStringList errors;
    int clears = 0;
    int afterApplied = 0;
    // Declared last so that the updater goes before the clock and the fields its callbacks refer
    // to.
    std::unique_ptr<NotePreviewLiveUpdater> live;

    LiveFixture()
    {
        live = std::make_unique<NotePreviewLiveUpdater>(NotePreviewLiveUpdater::Services{
            .clock = clock,
            .isMounted = [] { return true; },
            .currentText = [this] { return text; },
            .buildFragment =
                [this] {
                    // Counted before the exception, so a failed build is also a call.
                    ++fragmentCalls;
                    if (raise)
                        throw std::runtime_error("core gone");
                    return fragment;
                },
            .latestContentHash = [this] { return latestHash; },
            .applyHtml = [this](QString html, QString) -> QCoro::Task<void> {
                applied << html;
                co_return;
            },
            .clearHtml = [this]() -> QCoro::Task<void> {
                ++clears;
                co_return;
            },
            .showError = [this](QString message) -> QCoro::Task<void> {
                errors << message;
                co_return;
            },
            .setSourceLength = [](int) -> QCoro::Task<void> { co_return; },
            .afterApplied = [this] { ++afterApplied; },
        });
    }

    // The text changes before the update is scheduled, as the updater compares the scheduled text
    // with the current one when the fragment is ready.
    void type(const QString& next)
    {
        text = next;
        live->schedule(next);
    }
};

} // namespace

TEST(NotePreviewLiveUpdaterTest, ATypingBurstGivesOneFragment300msAfterTheLastKey)
{
    LiveFixture f;
    // Keys come 200 ms apart, less than the delay, so each one restarts it. After the last key the
    // clock has moved 200 ms, then 299 ms, and at 300 ms the fragment is built.
    for (const char* step : {"H", "He", "Hel", "Hell"}) {
        f.type(QString::fromLatin1(step));
        f.clock.advance(200ms);
    }
    EXPECT_TRUE(f.applied.isEmpty());
    f.clock.advance(99ms);
    EXPECT_TRUE(f.applied.isEmpty());
    f.clock.advance(1ms);
    EXPECT_EQ(f.applied, QStringList{QStringLiteral("<p>x</p>")});
    EXPECT_EQ(f.fragmentCalls, 1);
    EXPECT_EQ(f.afterApplied, 1);
}

TEST(NotePreviewLiveUpdaterTest, BlankTextClearsWithoutAskingTheCore)
{
    LiveFixture f;
    // Spaces, tabs and line breaks alone count as blank: the page is emptied after the same delay,
    // and no fragment is built.
    f.type(QStringLiteral("  \n\t"));
    f.clock.advance(300ms);
    EXPECT_EQ(f.clears, 1);
    EXPECT_EQ(f.fragmentCalls, 0);
}

TEST(NotePreviewLiveUpdaterTest, StaleResultsAreDropped)
{
    // Another analysis than the editor's latest: not shown, retried.
    LiveFixture f;
    f.latestHash = 8;
    f.type(QStringLiteral("Hello"));
    f.clock.advance(300ms);
    EXPECT_TRUE(f.applied.isEmpty());
    // The timer runs again without a new key, so the preview catches up once the hashes agree.
    EXPECT_TRUE(f.live->isTimerRunning());
    f.latestHash = 7; // the editor analysed its text meanwhile
    f.clock.advance(300ms);
    EXPECT_EQ(f.applied.size(), 1);

    // The text changed while the fragment was built.
    LiveFixture g;
    g.type(QStringLiteral("Hello"));
    // Changed without a new schedule, so the fragment belongs to "Hello" while the editor holds
    // "Hello!". The result is dropped in silence, not shown as an error.
    g.text = QStringLiteral("Hello!");
    g.clock.advance(300ms);
    EXPECT_TRUE(g.applied.isEmpty());
    EXPECT_TRUE(g.errors.isEmpty());
}

TEST(NotePreviewLiveUpdaterTest, FailuresAreShownInThePage)
{
    struct Case {
        std::optional<QString> reason;
        bool raise;
        QString shown;
    };
    // A missing or blank reason gives the standard text, other reasons are trimmed, and an
    // exception shows its own message.
    const Case cases[] = {{std::nullopt, false, NotePreviewLiveUpdater::kRenderFailedText},
                          {QStringLiteral("   "), false, NotePreviewLiveUpdater::kRenderFailedText},
                          {QStringLiteral(" too long "), false, QStringLiteral("too long")},
                          {std::nullopt, true, QStringLiteral("core gone")}};
    for (const Case& c : cases) {
        LiveFixture f;
        // The hash 0 does not match the latest 7, and the message must still appear: a failure is
        // not treated as a stale result.
        f.fragment = {false, 0, QString(), c.reason};
        f.raise = c.raise;
        f.type(QStringLiteral("# Title"));
        f.clock.advance(300ms);
        EXPECT_EQ(f.errors, QStringList{c.shown});
        EXPECT_TRUE(f.applied.isEmpty());
    }
}

// Fragments as the core writes them: top-level blocks with source positions, each on its line.
QString block(const QString& tag, int start, int end, const QString& inner)
{
    // The inner text is filled in last, so percent signs in it are not taken for placeholders.
    return QStringLiteral("<%1 data-u16-start=\"%2\" data-u16-end=\"%3\">%4</%1>\n")
        .arg(tag)
        .arg(start)
        .arg(end)
        .arg(inner);
}

TEST(PreviewBlockPatchTest, FragmentsSplitIntoTopLevelBlocksOrNotAtAll)
{
    // Holds what could mislead a simple search for tags: a nested element with positions of its
    // own, void elements, a ">" inside an attribute and a comment.
    const QString list = QStringLiteral(
        "<ul data-u16-start=\"9\" data-u16-end=\"20\">\n<li data-u16-start=\"9\" data-u16-end=\"20\">"
        "a<br />b <img src=\"x.png\" alt=\"a > b\"><!-- note --></li>\n</ul>\n");
    const QString html = block(QStringLiteral("h1"), 0, 7, QStringLiteral("Title")) + list +
                         QStringLiteral("<hr />\n");
    const auto blocks = mirt::preview::splitPreviewBlocks(html);
    ASSERT_TRUE(blocks.has_value());
    ASSERT_EQ(blocks->size(), 3);
    // A block's range includes the line break after it, so the ranges join up without gaps and the
    // last one ends with the text.
    EXPECT_EQ(html.mid(blocks->at(1).begin, blocks->at(1).end - blocks->at(1).begin), list);
    EXPECT_EQ(blocks->at(2).end, html.size());
    // Loose text, an unclosed element, a closing tag without its opening and a comment between
    // blocks each make the whole fragment unsplittable; there is no partial result.
    for (const QString& odd : {QStringLiteral("text<p>a</p>"), QStringLiteral("<p>a"),
                               QStringLiteral("<p>a</p></div>"), QStringLiteral("<!-- x --><p>a</p>")})
        EXPECT_FALSE(mirt::preview::splitPreviewBlocks(odd).has_value()) << odd.toStdString();
    // Empty HTML is a valid fragment with no blocks, which is different from one that can't be
    // split.
    EXPECT_EQ(mirt::preview::splitPreviewBlocks(QString())->size(), 0);
}

TEST(PreviewBlockPatchTest, OnlyChangedBlocksAreSentAndKeptOnesShifted)
{
    const QString a = block(QStringLiteral("p"), 0, 3, QStringLiteral("one"));
    const QString c = block(QStringLiteral("p"), 5, 10, QStringLiteral("three"));
    struct Case {
        const char* name;
        QString before;
        QString after;
        // From block "from" on, "removed" old blocks are replaced by "inserted" new ones; the
        // blocks before it stay untouched.
        int from, removed, inserted;
        // True where a block is both removed and inserted: the line break already in the page
        // stays, so the new HTML comes without its own.
        bool keepTrail;
        QString html;
        // First block in the new order, number of blocks and distance. {2, 1, 6} moves the one
        // block at index 2 by 6.
        QList<mirt::preview::PreviewPatch::Shift> shifts;
    };
    const QString b2 = block(QStringLiteral("p"), 5, 9, QStringLiteral("twoo"));
    // The block c moved by 6, from 5-10 to 11-16. As its words and inner distances are the same,
    // it is kept and shifted instead of being sent again.
    const QString c2 = block(QStringLiteral("p"), 11, 16, QStringLiteral("three"));
    // For unchanged content "from" equals the number of blocks, 2, with nothing removed, inserted
    // or shifted.
    const Case cases[] = {
        {"a block grows", a + c, a + b2 + c2, 1, 0, 1, false, b2, {{2, 1, 6}}},
        {"the first block changes", a + c, block(QStringLiteral("h1"), 0, 5, QStringLiteral("one")) + c2, 0, 1,
         1, true, block(QStringLiteral("h1"), 0, 5, QStringLiteral("one")).chopped(1), {{1, 1, 6}}},
        {"the last block goes", a + c, a, 1, 1, 0, false, QString(), {}},
        {"the same", a + c, a + c, 2, 0, 0, false, QString(), {}},
        // The same words whose inner positions moved apart: not the same block.
        {"an inner position moves alone",
         a + QStringLiteral("<ul data-u16-start=\"5\" data-u16-end=\"9\"><li data-u16-start=\"5\" "
                            "data-u16-end=\"9\">x</li></ul>\n"),
         a + QStringLiteral("<ul data-u16-start=\"5\" data-u16-end=\"12\"><li data-u16-start=\"5\" "
                            "data-u16-end=\"9\">x</li></ul>\n"),
         1, 1, 1, true,
         QStringLiteral("<ul data-u16-start=\"5\" data-u16-end=\"12\"><li data-u16-start=\"5\" "
                        "data-u16-end=\"9\">x</li></ul>"),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mirt::preview::PreviewBlockPatcher patcher(QStringLiteral("t"));
        // The first fragment has nothing to build on, so there is no patch and the caller has to
        // send it whole.
        EXPECT_FALSE(patcher.next(c.before).has_value());
        const QString shown = patcher.token();
        // Patching starts once the page is confirmed to show the fragment with this token; without
        // it the next call would again give no patch.
        patcher.confirm(shown);
        const auto patch = patcher.next(c.after);
        ASSERT_TRUE(patch.has_value());
        // The base names the content that the patch was computed against, and the new token names
        // the result, so a page showing something else can be recognised.
        EXPECT_EQ(patch->base, shown);
        EXPECT_EQ(patch->token, patcher.token());
        EXPECT_NE(patch->token, shown);
        EXPECT_EQ(patch->oldCount, mirt::preview::splitPreviewBlocks(c.before)->size());
        EXPECT_EQ(patch->from, c.from);
        EXPECT_EQ(patch->removed, c.removed);
        EXPECT_EQ(patch->inserted, c.inserted);
        EXPECT_EQ(patch->keepTrail, c.keepTrail);
        EXPECT_EQ(patch->html, c.html);
        EXPECT_EQ(patch->shifts, c.shifts);
    }
}

TEST(PreviewBlockPatchTest, NothingIsPatchedOntoContentThePageWasNotConfirmedToShow)
{
    mirt::preview::PreviewBlockPatcher patcher(QStringLiteral("t"));
    const QString one = block(QStringLiteral("p"), 0, 1, QStringLiteral("a"));
    const QString two = block(QStringLiteral("p"), 0, 1, QStringLiteral("b"));
    (void)patcher.next(one);
    // Taken before the next call, which gives the following fragment a token of its own and makes
    // this one stale.
    const QString first = patcher.token();
    EXPECT_FALSE(patcher.next(two).has_value()); // the first was never confirmed
    patcher.confirm(first);                      // a stale confirmation changes nothing
    EXPECT_FALSE(patcher.next(one).has_value());
    patcher.confirm(patcher.token());
    // Withdraws a confirmation that was just given, so the following fragment has to go out whole
    // even though its predecessor was shown.
    patcher.forget();
    EXPECT_FALSE(patcher.next(two).has_value());
    patcher.confirm(patcher.token());
    // No patch, because this text has no blocks to compare with the ones shown.
    EXPECT_FALSE(patcher.next(QStringLiteral("loose text")).has_value());
    patcher.confirm(patcher.token());
    // Confirming is not enough here: the page shows content without known blocks, so there is
    // nothing that positions in a patch could refer to.
    EXPECT_FALSE(patcher.next(one).has_value()); // after a fragment that could not be split
}
