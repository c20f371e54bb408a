// The note list row's pure rules: search marks, what a row shows for its note and flags, its
// background, and the panel and end texts in both languages.

#include "notes/note_list_panel_texts.h"
#include "notes/note_list_row_content.h"
#include "notes/note_list_search_marks.h"

#include <gtest/gtest.h>

using namespace mirt::notes;
using mirt::core_bridge::CoreList;
using mirt::core_bridge::NoteItem;
using mirt::platform::LocalizationKind;
using mirt::spaces::FilterType;

namespace {

using Spans = std::vector<SearchMarkSpan>;

// The flag in a span tells whether its text stood between a pair of tags; these two helpers keep
// the expected lists below readable.
SearchMarkSpan plain(const char* text) { return {QString::fromUtf8(text), false}; }
SearchMarkSpan mark(const char* text) { return {QString::fromUtf8(text), true}; }

struct MarksCase {
    const char* summary;
    Spans expected;
};

class SearchMarksTest : public ::testing::TestWithParam<MarksCase> {};

// The vectors are compared span by span, so order and number count as well as text: a stray empty
// span between two marks would fail.
TEST_P(SearchMarksTest, SplitsOnPairsOnly)
{
    const MarksCase& c = GetParam();
    EXPECT_EQ(splitSearchMarks(QString::fromUtf8(c.summary)), c.expected) << c.summary;
}

// Only a complete lower-case pair on one line makes a mark; anything else stays in the plain text,
// tags included. "<b>x</b> y <b>" gives a marked "x" and then a plain " y <b>", because the second
// opening tag is never closed. Adjacent pairs have no plain span between them, and an empty pair
// still gives a marked, empty span.
INSTANTIATE_TEST_SUITE_P(
    Table, SearchMarksTest,
    ::testing::Values(MarksCase{"plain text", {plain("plain text")}},
                      MarksCase{"a <b>x</b> b", {plain("a "), mark("x"), plain(" b")}},
                      MarksCase{"<b>x</b> y <b>", {mark("x"), plain(" y <b>")}},
                      MarksCase{"<B>x</B>", {plain("<B>x</B>")}},
                      MarksCase{"<b>x\ny</b>", {plain("<b>x\ny</b>")}},
                      MarksCase{"lone </b> end", {plain("lone </b> end")}},
                      MarksCase{"<b>a</b><b>b</b>", {mark("a"), mark("b")}},
                      MarksCase{"<b></b>", {mark("")}}),
    [](const ::testing::TestParamInfo<MarksCase>& info) {
        // googletest allows only letters, digits and underscores in a parameterised test name, so
        // the index is used instead of the summary with its spaces and angle brackets.
        return "case" + std::to_string(info.index);
    });

// A fixed zone and a fixed present keep the time texts independent of the machine's clock and
// settings. `kZone` must come first because `kNow` is built from it.
const QTimeZone kZone(QByteArrayLiteral("Asia/Shanghai"));
const QDateTime kNow(QDate(2026, 6, 10), QTime(18, 0), kZone);

// A baseline row updated on the same day as `kNow`, so its time text is "14:07". Pin, deletion
// time and snippet are left at their defaults for the tests to set one at a time.
NoteItem note(int tags = 0)
{
    NoteItem item;
    item.id = QStringLiteral("n1");
    item.title = QStringLiteral("Title");
    item.summary = QStringLiteral("Summary");
    item.updatedAt = QStringLiteral("2026-06-10T14:07:00+08:00");
    std::vector<QString> paths;
    for (int i = 0; i < tags; ++i) {
        paths.push_back(QStringLiteral("tag") + QString::number(i));
    }
    item.tags = CoreList<QString>(paths);
    return item;
}

NoteListRowContent build(const NoteItem& item, NoteListRowFlags flags = {})
{
    return NoteListRowContent::build(item, flags, kZone, kNow);
}

// At most three tags become chips, and `moreTags` is set only when some are left out. Three tags
// are the boundary: all three are shown and nothing is flagged, while a fourth still gives three
// chips but sets the flag.
TEST(NoteListRowContentTest, ChipsAndMoreFollowTheTagCount)
{
    struct Case {
        int tags;
        qsizetype chips;
        bool more;
    };
    for (const Case c : {Case{0, 0, false}, Case{1, 1, false}, Case{3, 3, false},
                         Case{4, 3, true}, Case{9, 3, true}}) {
        const NoteListRowContent content = build(note(c.tags));
        EXPECT_EQ(content.chips.size(), c.chips) << c.tags;
        EXPECT_EQ(content.moreTags, c.more) << c.tags;
    }
    // The chips are the first three tags in the note's own order.
    EXPECT_EQ(build(note(4)).chips,
              QStringList({QStringLiteral("tag0"), QStringLiteral("tag1"), QStringLiteral("tag2")}));
}

// The text leaves out whatever the date shares with `kNow`, 10 June 2026: the same day shows only
// the time, the same year adds month and day, and another year shows the full date. Seconds are
// dropped, so 14:07:09 becomes 14:07.
TEST(NoteListRowContentTest, TimesDropTodayAndThisYear)
{
    struct Case {
        const char* iso;
        const char* shown;
    };
    for (const Case c : {Case{"2026-06-10T14:07:00+08:00", "14:07"},
                         Case{"2026-03-05T14:07:00+08:00", "03-05 14:07"},
                         Case{"2023-03-05T14:07:09+08:00", "2023-03-05 14:07"}}) {
        NoteItem item = note();
        item.updatedAt = QString::fromUtf8(c.iso);
        EXPECT_EQ(build(item).timeText, QString::fromUtf8(c.shown)) << c.iso;
    }
}

// Both the trash flag and a deletion time are needed for the bin and the deletion time to show.
// With the flag alone the row falls back to the update time, 14:07; once `deletedAt` is set it
// shows 09:30.
TEST(NoteListRowContentTest, TrashShowsTheDeletionTimeOnlyWhenKnown)
{
    NoteItem item = note();
    const NoteListRowContent noDeletion = build(item, {.inTrash = true});
    EXPECT_FALSE(noDeletion.showBin);
    EXPECT_EQ(noDeletion.timeText, QStringLiteral("14:07"));

    item.deletedAt = QStringLiteral("2026-06-10T09:30:00+08:00");
    const NoteListRowContent deleted = build(item, {.inTrash = true});
    EXPECT_TRUE(deleted.showBin);
    EXPECT_EQ(deleted.timeText, QStringLiteral("09:30"));
    // The item still has its deletion time here; only the flag is gone.
    EXPECT_FALSE(build(item).showBin) << "outside the trash the update time stands";
}

// The pin itself stays visible in all three cases; what searching or the trash takes away is the
// primary colour of the title.
TEST(NoteListRowContentTest, PinColoursTheTitleOnlyOutsideSearchAndTrash)
{
    NoteItem item = note();
    item.pinned = 1;
    struct Case {
        NoteListRowFlags flags;
        bool primary;
    };
    for (const Case& c : {Case{{}, true}, Case{{.searching = true}, false},
                          Case{{.inTrash = true}, false}}) {
        const NoteListRowContent content = build(item, c.flags);
        EXPECT_TRUE(content.showPin);
        EXPECT_EQ(content.titleInPrimary, c.primary);
    }
    EXPECT_FALSE(build(note()).showPin);
}

// The snippet is used when the summary is empty, and it goes through the same mark splitting. The
// tests tell a snippet that was never set, which gives no summary part, from one that is set but
// empty.
TEST(NoteListRowContentTest, SummaryFallsBackToTheSnippet)
{
    NoteItem item = note();
    item.summary.clear();
    EXPECT_FALSE(build(item).summary.has_value()) << "no summary, no snippet: no summary part";
    item.snippet = QStringLiteral("around <b>hit</b>");
    // ASSERT rather than EXPECT, because the next line dereferences the optional and that is
    // undefined when it holds nothing.
    ASSERT_TRUE(build(item).summary.has_value());
    EXPECT_EQ(*build(item).summary, (Spans{plain("around "), mark("hit")}));
    item.snippet = QString();
    ASSERT_TRUE(build(item).summary.has_value()) << "an empty but present snippet keeps the part";
    // The part then holds one plain span with no text, not an empty list of spans.
    EXPECT_EQ(*build(item).summary, (Spans{plain("")}));
}

// Highlight beats opened when both are set. Selection mode changes what the other flags mean: an
// opened row loses its background in it, and a selected row gets one only in it, so a leftover
// `selected` flag outside that mode has no effect.
TEST(NoteListRowContentTest, BackgroundTakesTheFirstRuleThatApplies)
{
    using B = NoteListRowBackground;
    struct Case {
        NoteListRowFlags flags;
        B background;
    };
    for (const Case& c : {
             Case{{}, B::none},
             Case{{.opened = true, .highlighted = true}, B::highlight},
             Case{{.opened = true}, B::opened},
             Case{{.opened = true, .selectionMode = true}, B::none},
             Case{{.selected = true}, B::none},
             Case{{.selected = true, .selectionMode = true}, B::selected},
         }) {
        EXPECT_EQ(NoteListRowContent::background(c.flags), c.background);
    }
}

// The filter is looked at before the search: trash keeps its own text during a search, and inbox
// has the same text with or without one. For all notes and for a space, searching leads to the "No
// notes found" text, while all notes without a search invites the user to create the first one.
TEST(NoteListPanelTextsTest, EmptyPanelTextsInBothLanguages)
{
    struct Case {
        FilterType type;
        bool searching;
        const char* en;
        const char* enHint;
        const char* zh;
        const char* zhHint;
    };
    for (const Case& c : {
             Case{FilterType::trash, true, "Trash is empty", "Deleted notes will appear here",
                  "回收站为空", "已删除的笔记将显示在这里"},
             Case{FilterType::inbox, false, "Inbox is empty", "New notes will appear here",
                  "收件箱为空", "新笔记将显示在这里"},
             Case{FilterType::inbox, true, "Inbox is empty", "New notes will appear here",
                  "收件箱为空", "新笔记将显示在这里"},
             Case{FilterType::all, true, "No notes found", "Try searching with different keywords",
                  "未找到相关笔记", "尝试使用其他关键词搜索"},
             Case{FilterType::space, true, "No notes found",
                  "Try searching with different keywords", "未找到相关笔记",
                  "尝试使用其他关键词搜索"},
             Case{FilterType::all, false, "No notes", "Create your first note", "暂无笔记",
                  "创建你的第一条笔记"},
         }) {
        const auto en = NoteListPanelTexts::empty(c.type, c.searching, LocalizationKind::En);
        const auto zh = NoteListPanelTexts::empty(c.type, c.searching, LocalizationKind::ZhCn);
        // Title and hint are compared as a pair, so a right title with the wrong hint fails.
        EXPECT_EQ(en, (NoteListPanelTexts{QString::fromUtf8(c.en), QString::fromUtf8(c.enHint)}));
        EXPECT_EQ(zh, (NoteListPanelTexts{QString::fromUtf8(c.zh), QString::fromUtf8(c.zhHint)}));
    }
}

// These calls ask for Chinese with `Zh`, while the table above uses `ZhCn`; both have to give
// Chinese text.
TEST(NoteListPanelTextsTest, EndMarkerAndHeaderTitles)
{
    EXPECT_EQ(NoteListPanelTexts::endMarker(3, LocalizationKind::En),
              QStringLiteral("Loaded 3, no more data~"));
    EXPECT_EQ(NoteListPanelTexts::endMarker(3, LocalizationKind::Zh),
              QStringLiteral("已加载 3，没有更多了~"));
    EXPECT_EQ(NoteListPanelTexts::headerTitle(FilterType::all, {}, LocalizationKind::En),
              QStringLiteral("All Notes"));
    EXPECT_EQ(NoteListPanelTexts::headerTitle(FilterType::trash, {}, LocalizationKind::Zh),
              QStringLiteral("回收站"));
    // Without a name the header falls back to the generic "Space"; the next check shows that a
    // given name replaces it.
    EXPECT_EQ(NoteListPanelTexts::headerTitle(FilterType::space, {}, LocalizationKind::En),
              QStringLiteral("Space"));
    EXPECT_EQ(NoteListPanelTexts::headerTitle(FilterType::space, QStringLiteral("Work"),
                                              LocalizationKind::En),
              QStringLiteral("Work"));
}

} // namespace
