// Highlighting through the real core: the size limit, one analysis per text change (also when
// the core fails), the cursor context on selection moves, line windows, hard breaks shown as
// dots, headings, and the note painted offscreen in both appearances.

#include "shipped_highlight_theme.h"
#include "../core_bridge/await_task.h"
#include "core_bridge/core_lib.h"
#include "editor/highlight_style.h"
#include "editor/highlight_text_style_parser.h"
#include "editor/markdown_fonts.h"
#include "editor/vesko_code_editing_controller.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_paragraph.h"
#include "editor_engine/view/code_scroll_controller.h"
#include "schema/md_highlight_generated.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>
#include <cstring>
#include <limits>
#include <stdexcept>

using namespace mirt::editor;
using mirt::core_bridge::AstTag;
using mirt::core_bridge::CoreLibApi;
using mirt::core_bridge::CursorContext;
using mirt::core_bridge::MdNodeType;
using mirt::engine::CodeLine;
using mirt::engine::CodeLineSelection;
using mirt::engine::CodeLineSpan;
using mirt::engine::CodeTextStyle;
using mirt::ui_kit::AppBrightness;

namespace {

// The core is started on first use and shared by the tests of this program. The second static
// waits for init() once; later calls return the ready core.
mirt::core_bridge::CoreLib& realCore()
{
    static mirt::core_bridge::CoreLib lib;
    static const bool ready = [] {
        mirt::testing::await(lib.init());
        return true;
    }();
    (void)ready;
    return lib;
}

// The real core's highlight operations, counted; `failParse` makes the analysis raise.
class CountingCore final : public CoreLibApi {
public:
    // Hands out the real core's own buffer, so the highlighter writes its text where the real
    // analysis will read it.
    int64_t getSharedBufferPtr() override { return realCore().api().getSharedBufferPtr(); }
    int32_t parseMarkdownHighlightBySharedBuffer(uint64_t length, uint32_t start,
                                                 uint32_t end) override
    {
        // Counted before the error is raised, so a failed attempt shows up in the count too.
        ++parses;
        if (failParse)
            throw std::runtime_error("analysis failed");
        return realCore().api().parseMarkdownHighlightBySharedBuffer(length, start, end);
    }
    CursorContext getCursorContext(uint64_t hash, uint32_t start, uint32_t end) override
    {
        // The arguments are noted before the call is passed on, with the offsets as the core
        // receives them.
        contexts.append({hash, start, end});
        return realCore().api().getCursorContext(hash, start, end);
    }

    struct ContextCall {
        uint64_t hash;
        uint32_t start;
        uint32_t end;
    };
    int parses = 0;
    bool failParse = false;
    QList<ContextCall> contexts;
};

// Queued work held until the test runs it.
struct Queue {
    QList<std::function<void()>> work;
    MarkdownHighlight::Defer defer()
    {
        // The returned function keeps a pointer to this queue, which therefore must stay in place
        // and outlive whoever defers work to it.
        return [this](std::function<void()> item) { work.append(std::move(item)); };
    }
    void run()
    {
        // An item is taken out before it is called, so work that it queues in turn is run by the
        // same loop.
        while (!work.isEmpty())
            work.takeFirst()();
    }
};

struct Fixture {
    // The callbacks hold a pointer to this object, so a fixture has to stay where it was built.
    // Nothing is analysed here; the first analysis comes with the first paint.
    explicit Fixture(const QString& text)
        : controller(
              text, core, [this](const QList<AstTag>& tags) { ancestors.append(tags); },
              [this](const QList<MarkdownHeading>& list) { headings.append(list); }, queue.defer(),
              [this](const QString& reason, const QString&) { reports.append(reason); })
    {}

    // Asks for one line as the engine does while painting: the plain span and the base style go
    // in, and nullopt means that the plain span is to be drawn.
    std::optional<CodeLineSpan> paint(int line)
    {
        CodeTextStyle style;
        style.font = QFont(u"Noto Sans"_qs);
        style.color = QColor(0x20, 0x20, 0x20);
        const CodeLine& codeLine = controller.codeLines().at(line);
        return controller.buildTextSpan(line, codeLine, {codeLine.text(), {}}, style);
    }

    // Members are built in the order of their declaration. The controller takes the core and the
    // queue in its constructor, so it comes last, and it is also destroyed first.
    CountingCore core;
    Queue queue;
    QList<QList<AstTag>> ancestors;
    QList<QList<MarkdownHeading>> headings;
    // Keeps the reason of each report and drops the detail text.
    QStringList reports;
    VeskoCodeEditingController controller;
};

QTextCharFormat formatAt(const CodeLineSpan& span, int column)
{
    // Ranges are half open, and the first one that holds the column wins. A column without a range
    // gives an empty format, so two unstyled columns compare equal.
    for (const auto& range : span.formats) {
        if (column >= range.start && column < range.start + range.length)
            return range.format;
    }
    return {};
}

TEST(MarkdownHighlightTest, TheBufferLimitIsExact)
{
    const qsizetype limit = mirt::core_bridge::MarkdownSharedBufferHighlighter::kMaxCodeUnits;
    // The literal is repeated here so that a change of the constant is noticed. It counts UTF-16
    // code units, not bytes.
    ASSERT_EQ(limit, 1'572'864);
    // A text of exactly the limit is still analysed.
    Fixture atLimit(QString(limit, u'a'));
    EXPECT_TRUE(atLimit.paint(0).has_value());
    EXPECT_EQ(atLimit.core.parses, 1);
    EXPECT_TRUE(atLimit.reports.isEmpty());

    Fixture over(u"# Title\n"_qs + QString(limit, u'a'));
    over.paint(0);
    over.paint(1);
    // Deferred work is run first, so the missing headings can't be explained by a delivery that is
    // still waiting.
    over.queue.run();
    EXPECT_EQ(over.core.parses, 0);
    // Two paints lead to one report: the refusal is remembered for this text.
    EXPECT_EQ(over.reports, QStringList{u"buffer_too_long"_qs});
    EXPECT_FALSE(over.paint(0).has_value()); // the engine's plain span
    EXPECT_TRUE(over.headings.isEmpty());    // the outline keeps what it had
}

TEST(MarkdownHighlightTest, AFailingCoreIsCalledOncePerTextChange)
{
    Fixture fixture(u"# a\nb\nc"_qs);
    fixture.core.failParse = true;
    // The first line calls the core and fails. The other two must find that failure remembered, or
    // a broken core would be called again for each line painted.
    for (int line = 0; line < 3; ++line)
        EXPECT_FALSE(fixture.paint(line).has_value());
    EXPECT_EQ(fixture.core.parses, 1);
    EXPECT_EQ(fixture.reports, QStringList{u"ffi"_qs});

    // Moving the caret leaves the text as it was, so it gives the failed analysis no second try.
    fixture.controller.setSelection(CodeLineSelection::fromPosition({1, 1}));
    fixture.paint(0);
    EXPECT_EQ(fixture.core.parses, 1);

    // An edit does allow a new try: two more lines are painted and the count rises by one.
    fixture.controller.replaceSelection(u"x"_qs);
    fixture.paint(0);
    fixture.paint(1);
    EXPECT_EQ(fixture.core.parses, 2);
    fixture.queue.run();
    EXPECT_TRUE(fixture.core.contexts.isEmpty()); // hash 0: no cursor context
}

TEST(MarkdownHighlightTest, ASelectionMoveAsksForTheCursorContextOnce)
{
    Fixture fixture(u"# Title\n\nSome **bold** word"_qs);
    fixture.paint(0);
    // The headings wait in the queue after the paint and reach the listener here.
    fixture.queue.run();
    ASSERT_EQ(fixture.headings.size(), 1);
    ASSERT_EQ(fixture.headings[0].size(), 1);
    EXPECT_EQ(fixture.headings[0][0].text, u"Title"_qs);
    EXPECT_EQ(fixture.headings[0][0].level, 1);
    const uint64_t hash = fixture.controller.latestContentHash();
    // 0 stands for no usable analysis, and the cursor context can't be asked for with it.
    ASSERT_NE(hash, 0u);

    // Column 8 lies between the b and the o of bold, inside the strong range.
    fixture.controller.setSelection(CodeLineSelection::fromPosition({2, 8}));
    fixture.paint(0);
    fixture.paint(1);
    fixture.paint(2);
    fixture.queue.run();
    EXPECT_EQ(fixture.core.parses, 1);
    // Three lines are painted after one move, and they share a single query that reuses the
    // earlier analysis by its hash.
    ASSERT_EQ(fixture.core.contexts.size(), 1);
    EXPECT_EQ(fixture.core.contexts[0].hash, hash);
    EXPECT_EQ(fixture.core.contexts[0].start, 17u);
    ASSERT_FALSE(fixture.ancestors.isEmpty());
    bool strong = false;
    // Looks for strong anywhere among the ancestors, so neither their order nor their number is
    // fixed by this test.
    for (const AstTag& tag : fixture.ancestors.last())
        strong = strong || tag.tag == MdNodeType::strong;
    EXPECT_TRUE(strong);
}

// A core whose analysis writes a prepared result into a buffer of its own.
class ScriptedCore final : public CoreLibApi {
public:
    // The buffer has the full size the highlighter expects, since the text is written into it
    // before the result. It isn't resized later, which keeps the address handed out valid.
    ScriptedCore() : buffer(mirt::core_bridge::MarkdownSharedBufferHighlighter::kBufferBytes) {}
    int64_t getSharedBufferPtr() override { return int64_t(reinterpret_cast<intptr_t>(buffer.data())); }
    int32_t parseMarkdownHighlightBySharedBuffer(uint64_t, uint32_t, uint32_t) override
    {
        // The result replaces the start of the buffer, where the text was, and the return value is
        // its length in bytes. It must not be longer than the buffer.
        std::memcpy(buffer.data(), result.data(), result.size());
        return int32_t(result.size());
    }
    std::vector<char> buffer;
    std::vector<uint8_t> result;
};

TEST(MarkdownHighlightTest, HeadingsAreCutAtTheTextEndAndBlankOnesDropped)
{
    namespace fbs = md_highlight_fbs;
    flatbuffers::FlatBufferBuilder builder;
    const std::vector<fbs::FbsMdNodeType> tags{fbs::FbsMdNodeType(int(MdNodeType::h1))};
    const std::vector ranges{fbs::CreateFbsStyledRangeDirect(builder, 0, 3, &tags)};
    // The text below is 13 units long. The first heading runs from 11 to 99 and is cut at 13,
    // which gives " B" and, trimmed, B. The second covers 6 to 8, two spaces, and is dropped as
    // blank. The third starts at -1 and is dropped too.
    const std::vector headings{fbs::CreateFbsHeadingItem(builder, 2, 11, 99),
                               fbs::CreateFbsHeadingItem(builder, 1, 6, 8),
                               fbs::CreateFbsHeadingItem(builder, 1, -1, 3)};
    builder.Finish(fbs::CreateFbsMdHighlightResultDirect(builder, &ranges, &headings, nullptr,
                                                         true, nullptr, 7));
    ScriptedCore core;
    // Copied out of the builder, whose memory goes with it.
    core.result.assign(builder.GetBufferPointer(), builder.GetBufferPointer() + builder.GetSize());
    QList<QList<MarkdownHeading>> delivered;
    Queue queue;
    MarkdownHighlight highlight(
        core, {}, [&](const QList<MarkdownHeading>& list) { delivered.append(list); },
        queue.defer(), [](const QString&, const QString&) {});
    ASSERT_TRUE(highlight.parseAst(u"# A\n#   \n## B"_qs, 0, 0));
    // The hash is the 7 written into the prepared result, and it can be read as soon as parseAst
    // returns.
    EXPECT_EQ(highlight.latestContentHash(), 7u);
    EXPECT_TRUE(delivered.isEmpty()); // queued, never inside the paint
    queue.run();
    ASSERT_EQ(delivered.size(), 1);
    // The offsets are passed on as the core gave them, 11 and 99; the cut applies to the text
    // alone.
    EXPECT_EQ(delivered[0], (QList<MarkdownHeading>{{2, u"B"_qs, 11, 99}}));
}

// Styled ranges are checked when first read: a result whose middle range is malformed is
// taken, its sound ranges read, and a line that meets the bad one is shown without styles.
TEST(MarkdownHighlightTest, AMalformedRangeLeavesTheLineUnstyled)
{
    namespace fbs = md_highlight_fbs;
    flatbuffers::FlatBufferBuilder builder;
    const std::vector<fbs::FbsMdNodeType> tags{fbs::FbsMdNodeType(int(MdNodeType::strong))};
    const std::vector ranges{fbs::CreateFbsStyledRangeDirect(builder, 0, 2, &tags),
                             fbs::CreateFbsStyledRangeDirect(builder, 2, 4, &tags),
                             fbs::CreateFbsStyledRangeDirect(builder, 4, 6, &tags)};
    builder.Finish(fbs::CreateFbsMdHighlightResultDirect(builder, &ranges, nullptr, nullptr,
                                                         true, nullptr, 7));
    // A copy that can be changed, as one of its ranges is about to be damaged.
    std::vector<uint8_t> bytes(builder.GetBufferPointer(),
                               builder.GetBufferPointer() + builder.GetSize());
    // Get(1) points into the copied bytes at the table of the middle range, so the distance from
    // the start is the place to overwrite.
    const auto* middle = fbs::GetFbsMdHighlightResult(bytes.data())->ranges()->Get(1);
    const auto at = size_t(reinterpret_cast<const uint8_t*>(middle) - bytes.data());
    const int32_t farAway = 1 << 30; // its table's vtable offset points out of the bytes
    std::memcpy(bytes.data() + at, &farAway, sizeof farAway);

    const auto result = mirt::core_bridge::MarkdownHighlightResult::fromBytes(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
    // The damaged range still counts, so the indexes of its neighbours don't shift and range 2
    // still starts at 4.
    EXPECT_EQ(result.rangeCount(), 3);
    ASSERT_NE(result.range(0), nullptr);
    EXPECT_EQ(result.range(2)->start(), 4);
    EXPECT_EQ(result.range(1), nullptr);
    EXPECT_EQ(result.range(1), nullptr); // remembered, and still refused
    // An index past the end is answered with null, just like a malformed range, so a caller needs
    // one check for both.
    EXPECT_EQ(result.range(3), nullptr);

    ScriptedCore core;
    core.result = bytes;
    Queue queue;
    // Both listeners may be left empty; parsing then has nobody to inform.
    MarkdownHighlight highlight(core, {}, {}, queue.defer(), [](const QString&, const QString&) {});
    const QString text = u"abcdef"_qs;
    ASSERT_TRUE(highlight.parseAst(text, 0, 0));
    // Columns 0 to 6 meet all three ranges, so the line can't be built without reading the bad
    // one. The call still returns a span with the full text.
    const auto line = highlight.renderTextSpan(text, {}, AppBrightness::light, 0, 6);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, text);
    EXPECT_TRUE(line->formats.isEmpty());
}

class ThemedHighlightTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Styles for strong and hardBreak alone, so a colour found in these tests can be traced to
        // one of the two.
        HighlightStyle::setTheme(AppBrightness::light,
                                 HighlightTextStyleParser::parseFromString(
                                     u"highlights:\n  strong: {color: '#A00000', bold: true}\n"
                                     "  hardBreak: {color: '#0000A0'}\n"_qs));
    }
    void TearDown() override { HighlightStyle::setTheme(AppBrightness::light, std::nullopt); }
};

TEST_F(ThemedHighlightTest, ARangeSplitByALineEndKeepsItsStyle)
{
    // The strong range spans the line break. Each line has to receive its own part of it, with
    // columns counted from the start of that line.
    Fixture fixture(u"**ab\ncd**"_qs);
    const auto first = fixture.paint(0);
    const auto second = fixture.paint(1);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->text, u"**ab"_qs);
    EXPECT_EQ(second->text, u"cd**"_qs);
    // The colour is checked first, because two columns without any style would also pass the
    // comparison that follows.
    EXPECT_EQ(formatAt(*first, 2).foreground().color(), QColor(0xA0, 0, 0));
    EXPECT_EQ(formatAt(*first, 2), formatAt(*second, 1));
}

TEST_F(ThemedHighlightTest, HardBreakSpacesShowAsDots)
{
    Fixture spaces(u"a  \nb"_qs);
    const auto line = spaces.paint(0);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, u"a  "_qs);
    // The line's own text keeps its spaces and just the display text has the dots, one for each
    // space, so the length stays the same.
    EXPECT_EQ(line->shownText(), u"a\u00B7\u00B7"_qs);
    // The dots are dimmed to an alpha of 0.3, although the theme gives hardBreak an opaque colour.
    EXPECT_NEAR(formatAt(*line, 1).foreground().color().alphaF(), 0.3, 0.01);

    // A hard break made by a backslash is visible already, so its character is shown unchanged.
    Fixture backslash(u"a\\\nb"_qs);
    const auto kept = backslash.paint(0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->shownText(), u"a\\"_qs);
}

// A display text is drawn, while columns, hit testing and words keep the line's own text.
TEST(CodeLineSpanDisplayTextTest, ColumnsFollowTheLineText)
{
    const QFont font(u"DejaVu Sans Mono"_qs, 12);
    // The third field is the display text, six units like the line itself, so each column has its
    // counterpart. The infinite width keeps the line from wrapping.
    const mirt::engine::CodeParagraph shown(CodeLineSpan{u"ab  cd"_qs, {}, u"ab\u00B7\u00B7cd"_qs},
                                            font, 20, std::numeric_limits<double>::infinity());
    EXPECT_EQ(shown.text(), u"ab  cd"_qs);
    // Runs to 6 inclusive, because the caret can also stand after the last character.
    for (int column = 0; column <= 6; ++column) {
        const auto caret = shown.getOffset({column});
        ASSERT_TRUE(caret) << column;
        // The point is moved half a pixel to the right and two down, off the boundary but still
        // nearest to the same column, so the way there and back must give that column.
        EXPECT_EQ(shown.getPosition(*caret + QPointF(0.5, 2)).offset, column) << column;
    }
    const auto start = shown.getOffset({0});
    EXPECT_EQ(shown.getWord(*start + QPointF(1, 2)).start, 0);
    // The word ends at 2, where the spaces of the line's own text begin.
    EXPECT_EQ(shown.getWord(*start + QPointF(1, 2)).end, 2);
    // A display text of another length is ignored.
    const CodeLineSpan mismatched{u"ab"_qs, {}, u"abc"_qs};
    EXPECT_EQ(mismatched.shownText(), u"ab"_qs);
}

// A note with headings, a python block and tasks, painted offscreen in both appearances.
TEST(MarkdownHighlightPaintTest, TheNotePaintsTheThemeFormats)
{
    // Comes before any widget is made, so that text is measured and drawn with the installed
    // fonts.
    MarkdownFonts::install();
    const QString note =
        u"# Weekly notes\n\nSome **bold** and `inline code` text.  \nNext line.\n\n"
        "## Tasks\n\n- [x] done item\n- [ ] open item\n\n"
        "```python\ndef greet(name):\n    return f\"hi {name}\"\n```\n\n> A quote\n"_qs;
    for (const auto brightness : {AppBrightness::light, AppBrightness::dark}) {
        const bool dark = brightness == AppBrightness::dark;
        mirt::testing::setShippedHighlightTheme(brightness);
        Fixture fixture(note);
        fixture.controller.setBrightness(brightness);
        mirt::engine::CodeScrollController scroll;
        mirt::engine::CodeEditorStyle style;
        style.fontSize = 15;
        style.fontFamily = u"Noto Sans"_qs;
        style.fontHeight = 1.6;
        style.textColor = dark ? QColor(0xAB, 0xB2, 0xBF) : QColor(0x38, 0x3A, 0x42);
        style.backgroundColor = dark ? QColor(0x28, 0x2C, 0x34) : QColor(0xFA, 0xFA, 0xFA);
        // Declared after the controller and the scroll controller, to which it keeps pointers, so
        // it is destroyed before them.
        mirt::engine::CodeEditor editor(&fixture.controller, &scroll, style);
        editor.resize(640, 560);
        editor.show();
        // Lets the pending show and layout events run before the picture is taken.
        QCoreApplication::processEvents();
        const QImage shot = editor.grab().toImage();
        fixture.queue.run();
        // Showing and grabbing paint many lines, and all of them share one analysis.
        EXPECT_EQ(fixture.core.parses, 1);
        ASSERT_EQ(fixture.headings.size(), 1);
        EXPECT_EQ(fixture.headings[0].size(), 2);

        // The heading line carries the theme's h1 colour somewhere on screen.
        const auto heading = fixture.paint(0);
        // Column 3 lies inside the word, past the marker and its space, which have a kind of their
        // own.
        ASSERT_TRUE(heading);
        const QColor h1 = formatAt(*heading, 3).foreground().color();
        EXPECT_EQ(h1, HighlightStyle::theme(brightness)
                          ->nodeStyles[int(MdNodeType::h1)]
                          .style.foreground()
                          .color());
        bool found = false;
        // Searches the upper quarter, where the first line is drawn, and stops at the first match.
        // Each channel may differ by up to 15, as smoothed glyph edges blend with the background.
        for (int y = 0; y < shot.height() / 4 && !found; ++y) {
            for (int x = 0; x < shot.width() && !found; ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                found = std::abs(pixel.red() - h1.red()) < 16 &&
                        std::abs(pixel.green() - h1.green()) < 16 &&
                        std::abs(pixel.blue() - h1.blue()) < 16;
            }
        }
        EXPECT_TRUE(found);
        // With this variable set, the pictures are also saved to that folder for a look by eye; no
        // check depends on it.
        const QString out = qEnvironmentVariable("VESKO_SHOT_DIR");
        if (!out.isEmpty())
            shot.save(out + (dark ? u"/markdown_dark.png"_qs : u"/markdown_light.png"_qs));
        HighlightStyle::setTheme(brightness, std::nullopt);
    }
}

// A live theme switch with the note open: the plain line and the list item are drawn in the
// new text colour, not in the one the lines were first styled with.
TEST(MarkdownHighlightPaintTest, ALiveThemeSwitchRestylesThePlainText)
{
    MarkdownFonts::install();
    // Both themes are installed beforehand, so the switch is a change of brightness and not a
    // load.
    for (const auto brightness : {AppBrightness::light, AppBrightness::dark})
        mirt::testing::setShippedHighlightTheme(brightness);
    // Font, size and line height are the same in both looks, so the switch changes colours and
    // gives no reason to lay the text out anew.
    const auto styleOf = [](AppBrightness brightness) {
        const bool dark = brightness == AppBrightness::dark;
        mirt::engine::CodeEditorStyle style;
        style.fontSize = 18;
        style.fontFamily = u"Noto Sans"_qs;
        style.fontHeight = 1.6;
        style.textColor = dark ? QColor(0xDF, 0xE3, 0xE7) : QColor(0x17, 0x1C, 0x1F);
        style.backgroundColor = dark ? QColor(0x0F, 0x14, 0x17) : QColor(0xF6, 0xFA, 0xFE);
        return style;
    };
    // Both directions are tried, as a line stuck in its first colour would have to show up either
    // way.
    for (const auto first : {AppBrightness::light, AppBrightness::dark}) {
        const AppBrightness next =
            first == AppBrightness::light ? AppBrightness::dark : AppBrightness::light;
        Fixture fixture(u"# Title\nPlain words WWW here\n- list item MMM\n"_qs);
        fixture.controller.setBrightness(first);
        mirt::engine::CodeScrollController scroll;
        mirt::engine::CodeEditor editor(&fixture.controller, &scroll, styleOf(first));
        editor.resize(640, 300);
        editor.show();
        QCoreApplication::processEvents();
        // Makes sure that the lines have been styled and drawn in the first look. Otherwise the
        // switch would find nothing old to replace.
        editor.field()->flushFrame();

        // What the note body does on a theme change.
        fixture.controller.setBrightness(next);
        editor.setStyle(styleOf(next));
        QCoreApplication::processEvents();
        // The frame has to be finished before the grab, so that the picture shows the state after
        // the switch.
        editor.field()->flushFrame();

        const QColor text = *styleOf(next).textColor;
        const QColor background = *styleOf(next).backgroundColor;
        const QImage shot = editor.field()->viewport()->grab().toImage();
        const QPointF scrollOffset = editor.field()->scroller().paintOffset();
        for (const int line : {1, 2}) {
            const auto paragraph = editor.field()->layout().findDisplayParagraphByLineIndex(line);
            ASSERT_TRUE(paragraph) << line;
            // The paragraph's offset counts from the top of the document and the picture from the
            // top of the viewport, so the scroll offset is taken away. The row is then clipped,
            // because pixels outside the picture can't be read.
            const QRectF row = QRectF(paragraph->offset - scrollOffset,
                                      QSizeF(shot.width(), paragraph->height()))
                                   .intersected(QRectF(shot.rect()));
            // The ink farthest from the background is the text colour of the new look.
            QColor ink = background;
            // If the row holds no ink, the colour stays that of the background, which is far from
            // the text colour, so an empty row fails the check too.
            int farthest = 0;
            for (int y = int(row.top()); y < int(row.bottom()); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor pixel = shot.pixelColor(x, y);
                    // The sum of the three channel differences. Smoothed edges lie between text
                    // and background, so the largest sum belongs to a pixel of the full text
                    // colour.
                    const int distance = std::abs(pixel.red() - background.red()) +
                                         std::abs(pixel.green() - background.green()) +
                                         std::abs(pixel.blue() - background.blue());
                    if (distance > farthest) {
                        farthest = distance;
                        ink = pixel;
                    }
                }
            }
            // The two text colours are 200 + 199 + 200 = 599 apart by the same measure, so a limit
            // of 40 leaves room for smoothing and still catches a line left in the old colour.
            EXPECT_LT(std::abs(ink.red() - text.red()) + std::abs(ink.green() - text.green()) +
                          std::abs(ink.blue() - text.blue()),
                      40)
                << "line " << line << " drawn in " << ink.name().toStdString() << " after a switch to "
                << (next == AppBrightness::dark ? "dark" : "light");
        }
    }
    // Both themes are static and would otherwise reach the tests that follow.
    HighlightStyle::setTheme(AppBrightness::light, std::nullopt);
    HighlightStyle::setTheme(AppBrightness::dark, std::nullopt);
}

} // namespace
