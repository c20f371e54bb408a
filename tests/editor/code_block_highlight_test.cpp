// Fenced code coloured per language: the language table, the highlighter loaded from the
// resources, the code themes, placeholders for characters beyond the BMP, the cache, paints that
// never wait for the highlighter, the note painted with code blocks in both appearances, and the
// text-field view of the note's controller.

#include "shipped_highlight_theme.h"
#include "../core_bridge/await_task.h"
#include "core_bridge/core_lib.h"
#include "editor/code_block_highlight.h"
#include "editor/code_block_languages.h"
#include "editor/code_line_editing_controller_adapter.h"
#include "editor/highlight_js_engine.h"
#include "editor/highlight_style.h"
#include "editor/highlight_text_style_parser.h"
#include "editor/markdown_fonts.h"
#include "editor/note_editor_code_theme.h"
#include "editor/note_editor_typography.h"
#include "editor/vesko_code_editing_controller.h"
#include "editor_engine/view/code_editor.h"
#include "editor_engine/view/code_scroll_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QSet>
#include <gtest/gtest.h>

using namespace mirt::editor;
using mirt::engine::CodeLineSelection;
using mirt::engine::CodeLineSpan;
using mirt::engine::TextSelection;
using mirt::ui_kit::AppBrightness;

namespace {

// Queued work held until the test runs it.
struct Queue {
    // Items run in the order they were posted, and a running item may append more.
    QList<std::function<void()>> work;
    // The returned function captures this, so the Queue has to stay at one address and outlive
    // whatever was given the function. Owners below declare their queue before the object that
    // uses it for that reason.
    CodeBlockHighlight::Defer defer()
    {
        return [this](std::function<void()> item) { work.append(std::move(item)); };
    }
    void run()
    {
        // Each item is taken off the list before it is called, so an item that queues more work
        // does not disturb the loop and its new work runs in the same call. An item that kept
        // queueing itself would never let this return.
        while (!work.isEmpty())
            work.takeFirst()();
    }
};

// Columns count UTF-16 units, as the format ranges do. Where ranges overlap the last one wins, and
// a column that no range covers gives an invalid colour.
QColor colourAt(const CodeLineSpan& span, int column)
{
    QColor colour;
    for (const auto& range : span.formats) {
        if (column >= range.start && column < range.start + range.length)
            colour = range.format.foreground().color();
    }
    return colour;
}

// Every character of the span has a format, in order and without overlaps.
bool coversWhole(const CodeLineSpan& span)
{
    // The cursor is where the next range must start: ranges (0,3) and (3,5) move it to 3 and then
    // 8, which passes for a text of 8 units. A gap or an overlap breaks the match with
    // range.start. Empty text without formats passes too.
    int cursor = 0;
    for (const auto& range : span.formats) {
        if (range.start != cursor || range.length <= 0)
            return false;
        cursor += range.length;
    }
    return cursor == span.text.size();
}

// A colourer over a loaded highlighter.
struct Colourer {
    // Members are initialised in declaration order, so the highlighter is warmed up before the
    // CodeBlockHighlight is built. The restyle callback captures this, which ties the object to
    // its address.
    Colourer()
        : loaded(HighlightJsEngine::instance().warmUpNow()),
          highlight(&cachedNoteEditorCodeThemeLight(), &cachedNoteEditorCodeThemeDark(),
                    [this] { ++restyles; }, queue.defer())
    {}
    // Colours a piece, letting the highlighter finish after the "frame" when it had to wait.
    CodeLineSpan colour(const QString& code, const QString& language,
                        AppBrightness brightness = AppBrightness::light)
    {
        (void)highlight.highlightCodeBlock(code, language, u"Noto Sans"_qs, {}, brightness);
        // The first request may return a plain piece and queue the real work. Draining the queue
        // does that work, so the second request, made with the same arguments, gets the finished
        // colours.
        queue.run();
        return highlight.highlightCodeBlock(code, language, u"Noto Sans"_qs, {}, brightness);
    }

    bool loaded;
    // Declared ahead of highlight because highlight's initialiser calls queue.defer(), and so that
    // the queue is destroyed after its user.
    Queue queue;
    int restyles = 0;
    CodeBlockHighlight highlight;
};

// Colours are written as 0xAARRGGBB. The opaque FF alpha matters because the tests compare them
// with QColor::rgba(), which includes alpha.
constexpr QRgb kLightRoot = 0xFF383A42;
constexpr QRgb kLightKeyword = 0xFFA626A4;
constexpr QRgb kLightString = 0xFF50A14F;
constexpr QRgb kLightComment = 0xFFA0A1A7;

TEST(CodeBlockLanguagesTest, SixtySixNamesReachThirtyFiveGrammars)
{
    const QStringList names = CodeBlockLanguages::names();
    EXPECT_EQ(names.size(), 66);
    // A set drops repeats, so an equal size proves that no name is listed twice.
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), 66);
    EXPECT_EQ(CodeBlockLanguages::grammars().size(), 35);
    QSet<QString> reached;
    // A name without a grammar would add an empty string to the set, making 36 entries when the 35
    // grammars are also reached.
    for (const QString& name : names)
        reached.insert(CodeBlockLanguages::grammarFor(name).value_or(QString()));
    EXPECT_EQ(reached.size(), 35);
    // The cases cover a trailing space, a leading space with capitals, punctuation in a name, and
    // aliases that differ from the grammar they lead to.
    const struct {
        const char16_t* name;
        const char16_t* grammar;
    } cases[] = {{u"Python ", u"python"}, {u" JS", u"javascript"}, {u"c++", u"cpp"},
                 {u"html", u"xml"},       {u"yml", u"yaml"},       {u"text", u"plaintext"}};
    for (const auto& c : cases)
        EXPECT_EQ(CodeBlockLanguages::grammarFor(QString::fromUtf16(c.name)),
                  QString::fromUtf16(c.grammar));
    EXPECT_FALSE(CodeBlockLanguages::grammarFor(u"fortran"_qs));
    EXPECT_FALSE(CodeBlockLanguages::grammarFor(u""_qs));
}

TEST(HighlightJsEngineTest, EveryGrammarIsRegisteredOnceAndHighlights)
{
    HighlightJsEngine& engine = HighlightJsEngine::instance();
    ASSERT_TRUE(engine.warmUpNow());
    // The map's size rules out extra registrations, while the count of 1 checked in the loop rules
    // out repeated ones.
    EXPECT_EQ(engine.registrations().size(), 35);
    for (const QString& grammar : CodeBlockLanguages::grammars()) {
        EXPECT_EQ(engine.registrations().value(grammar), 1) << grammar.toStdString();
        EXPECT_TRUE(engine.highlight(u"x = 1"_qs, grammar).has_value()) << grammar.toStdString();
    }
    // Grammars whose patterns use Unicode classes and escaped slashes tokenise as they should.
    const auto xml = engine.highlight(u"<div class=\"x\">hi</div>"_qs, u"xml"_qs);
    ASSERT_TRUE(xml);
    QStringList scoped;
    // Each run is written as its innermost scope and its length, so the whole tokenisation can be
    // compared as one string.
    for (const CodeHighlightRun& run : *xml)
        scoped.append(QStringLiteral("%1:%2").arg(run.scopes.last()).arg(run.length));
    // Traced over the input: the opening bracket, div, the space, class, the equals sign, the
    // quoted x, the closing bracket, then the two characters that open the end tag, div and the
    // last bracket. The text hi has no entry, so runs do not cover unscoped text.
    EXPECT_EQ(scoped.join(u' '),
              u"tag:1 name:3 tag:1 attr:5 tag:1 string:3 tag:1 tag:2 name:3 tag:1"_qs);
    const auto python = engine.highlight(u"def été(x): return x"_qs, u"python"_qs);
    ASSERT_TRUE(python);
    // Stops the test before at(1) could read past the end of a short list.
    ASSERT_GE(python->size(), 2);
    // Run 0 is def and the space after it has no run, so run 1 is the function name. Its accented
    // letters must count as part of the identifier, giving a length of 3.
    EXPECT_EQ(python->at(1).scopes.last(), u"title.function"_qs);
    EXPECT_EQ(python->at(1).length, 3);
}

TEST(CodeBlockHighlightTest, LanguagesTakeTheirThemeColours)
{
    Colourer colourer;
    const CodeLineSpan python = colourer.colour(u"def greet(name):  # hi"_qs, u"Python "_qs);
    EXPECT_TRUE(coversWhole(python));
    EXPECT_EQ(colourAt(python, 0).rgba(), kLightKeyword);
    EXPECT_EQ(colourAt(python, 4).rgba(), 0xFF4078F2u); // title
    // The hash is at column 18, so column 20 is the h inside the comment.
    EXPECT_EQ(colourAt(python, 20).rgba(), kLightComment);
    // One pass over the queue asks for one restyle, and the second request for the finished piece
    // adds none.
    EXPECT_EQ(colourer.restyles, 1);

    // A language without a grammar still gets a format: one range in the root colour over the
    // whole piece.
    const CodeLineSpan fortran = colourer.colour(u"program hello"_qs, u"fortran"_qs);
    ASSERT_EQ(fortran.formats.size(), 1);
    EXPECT_EQ(colourAt(fortran, 0).rgba(), kLightRoot);
    EXPECT_EQ(fortran.formats[0].format.fontFamilies().toStringList(),
              (QStringList{u"Source Code Pro"_qs, u"Noto Sans"_qs}));
    // The theme's root entry does carry a background, so this checks that it is left out of the
    // text formats.
    EXPECT_FALSE(fortran.formats[0].format.hasProperty(QTextFormat::BackgroundBrush));

    const CodeLineSpan dark = colourer.colour(u"const a = 'x';"_qs, u"js"_qs, AppBrightness::dark);
    EXPECT_EQ(colourAt(dark, 0).rgba(), 0xFFC678DDu);
    // Column 11 is the x between the quotes, which start at column 10.
    EXPECT_EQ(colourAt(dark, 11).rgba(), 0xFF98C379u);
}

TEST(CodeBlockHighlightTest, CharactersBeyondThePlaneAndPrivateUseOnesSurvive)
{
    Colourer colourer;
    // Each emoji takes two UTF-16 units and each private-use character one, so the string literal
    // spans columns 4 to 8, the comment starts at 10 and the code has 16 units.
    const QString code = u"s = \"\U0001F600\uE000\" # \U0001F389 \uE001"_qs;
    const CodeLineSpan span = colourer.colour(code, u"python"_qs);
    EXPECT_EQ(span.text, code);
    EXPECT_TRUE(coversWhole(span));
    const int quote = int(code.indexOf(u'"'));
    const int hash = int(code.indexOf(u'#'));
    // Checking every unit covers both halves of the surrogate pair, so a colour range shifted by
    // one unit would show up here.
    for (int i = quote; i <= int(code.lastIndexOf(u'"')); ++i)
        EXPECT_EQ(colourAt(span, i).rgba(), kLightString) << i;
    for (int i = hash; i < code.size(); ++i)
        EXPECT_EQ(colourAt(span, i).rgba(), kLightComment) << i;
    EXPECT_EQ(colourAt(span, 0).rgba(), kLightRoot);
}

TEST(CodeBlockHighlightTest, ARepeatedPieceCallsTheHighlighterOnce)
{
    Colourer colourer;
    colourer.colour(u"x = 1"_qs, u"python"_qs);
    // The engine is shared by the whole process and its counter keeps running, so the test
    // compares a difference and not an absolute count.
    const int before = HighlightJsEngine::instance().highlightCount();
    for (int i = 0; i < 3; ++i)
        colourer.colour(u"y = [1, 2]"_qs, u"py"_qs);
    // The alias py and the name python must share one cache entry. Four calls to colour() make
    // eight requests for this piece, yet the highlighter runs once.
    colourer.colour(u"y = [1, 2]"_qs, u"python"_qs);
    EXPECT_EQ(HighlightJsEngine::instance().highlightCount() - before, 1);
    // One entry for the first piece and one for the repeated piece, whichever name it was
    // requested under.
    EXPECT_EQ(colourer.highlight.cachedCount(), 2);
}

// Typing into a long code line makes a new piece of the whole line on every key: the cache holds
// a bounded amount of code however long the line grows.
TEST(CodeBlockHighlightTest, TypingIntoALongCodeLineKeepsTheCacheBounded)
{
    Colourer colourer;
    constexpr qsizetype kBudget = 20'000;
    colourer.highlight.setCacheLimits(CodeBlockHighlight::kMaxCachedPieces, kBudget);
    // The phrase has 37 characters, so the line starts at 2,220. The 40 keys make pieces of 2,221
    // to 2,260 characters, about 89,600 together, far beyond the budget unless old pieces are
    // dropped.
    QString line = u"value = compute(value, 42) + offset; "_qs.repeated(60);
    constexpr int kKeys = 40;
    for (int i = 0; i < kKeys; ++i) {
        line += u'x';
        colourer.colour(line, u"cpp"_qs);
    }
    EXPECT_LE(colourer.highlight.cachedCharacters(), kBudget);
    // The newest piece is still at hand.
    const int before = HighlightJsEngine::instance().highlightCount();
    // If eviction could drop the piece just added, the line being typed would be highlighted again
    // on this request.
    colourer.colour(line, u"cpp"_qs);
    EXPECT_EQ(HighlightJsEngine::instance().highlightCount(), before);
}

// A paint never loads the highlighter nor compiles a grammar: the piece shows plain, is
// coloured after the frame, and the views are asked to restyle once.
TEST(CodeBlockHighlightTest, APaintNeverWaitsForTheHighlighter)
{
    // Each test runs in a process of its own, where the highlighter starts cold.
    if (HighlightJsEngine::instance().state() != HighlightJsEngine::State::cold)
        GTEST_SKIP() << "the highlighter was loaded by an earlier test of this process";
    // The parts are built by hand because Colourer's constructor warms the highlighter up, which
    // would end the cold state this test needs.
    Queue queue;
    int restyles = 0;
    CodeBlockHighlight highlight(&cachedNoteEditorCodeThemeLight(),
                                 &cachedNoteEditorCodeThemeDark(), [&] { ++restyles; },
                                 queue.defer());
    const CodeLineSpan first =
        highlight.highlightCodeBlock(u"local x = 1"_qs, u"lua"_qs, u"Noto Sans"_qs, {},
                                              AppBrightness::light);
    EXPECT_EQ(colourAt(first, 0).rgba(), kLightRoot);
    EXPECT_EQ(highlight.pendingCount(), 1);
    EXPECT_EQ(HighlightJsEngine::instance().highlightCount(), 0);

    queue.run(); // starts loading in steps on the event loop
    // Loading advances on the event loop, so the test has to pump it. The loop also ends after 30
    // seconds, which is why the state is asserted afterwards.
    QElapsedTimer timer;
    timer.start();
    while (HighlightJsEngine::instance().state() != HighlightJsEngine::State::ready &&
           timer.elapsed() < 30'000)
        QCoreApplication::processEvents();
    ASSERT_EQ(HighlightJsEngine::instance().state(), HighlightJsEngine::State::ready);
    queue.run(); // the engine's readiness queued the pass
    EXPECT_EQ(restyles, 1);
    EXPECT_EQ(highlight.pendingCount(), 0);
    const CodeLineSpan coloured = highlight.highlightCodeBlock(
        u"local x = 1"_qs, u"lua"_qs, u"Noto Sans"_qs, {}, AppBrightness::light);
    EXPECT_EQ(colourAt(coloured, 0).rgba(), kLightKeyword);

    // With the frame's budget spent, a new piece waits for the next pass too.
    HighlightJsEngine::instance().setFrameBudgetNs(0);
    // The engine is ready and has already highlighted Lua, so the zero budget is what makes this
    // piece wait.
    const CodeLineSpan waiting = highlight.highlightCodeBlock(
        u"local y = 2"_qs, u"lua"_qs, u"Noto Sans"_qs, {}, AppBrightness::light);
    EXPECT_EQ(colourAt(waiting, 0).rgba(), kLightRoot);
    EXPECT_EQ(highlight.pendingCount(), 1);
    // The budget belongs to the shared engine, so it is put back for tests that run later in the
    // same process.
    HighlightJsEngine::instance().setFrameBudgetNs(HighlightJsEngine::kFrameBudgetNs);
}

TEST(NoteEditorCodeThemeTest, TheMapsAreBuiltOnceWithTheirRoots)
{
    // Comparing addresses shows that repeated calls return the same object. The highlighter and
    // the controller are given these maps as pointers, so a temporary or rebuilt map would not do.
    EXPECT_EQ(&cachedNoteEditorCodeThemeLight(), &cachedNoteEditorCodeThemeLight());
    EXPECT_EQ(&cachedNoteEditorCodeThemeDark(), &cachedNoteEditorCodeThemeDark());
    const struct {
        const CodeThemeMap* map;
        QRgb text;
        QRgb background;
    } cases[] = {{&cachedNoteEditorCodeThemeLight(), 0xFF383A42, 0xFFFAFAFA},
                 {&cachedNoteEditorCodeThemeDark(), 0xFFABB2BF, 0xFF282C34}};
    for (const auto& c : cases) {
        const QTextCharFormat root = c.map->value(u"root"_qs);
        EXPECT_EQ(root.foreground().color().rgba(), c.text);
        EXPECT_EQ(root.background().color().rgba(), c.background);
        // Both keys must give an equal format, including the background.
        EXPECT_EQ(c.map->value(u"code_block"_qs), root);
        EXPECT_TRUE(c.map->value(u"comment"_qs).fontItalic());
    }
}

TEST(NoteEditorTypographyTest, GutterLinesAreAsTallAsTextLines)
{
    const NoteEditorTypeScale scale = NoteEditorTypography::scaleForFontSize(15);
    EXPECT_DOUBLE_EQ(scale.fontSize, 15);
    EXPECT_DOUBLE_EQ(scale.lineHeight, 1.6);
    // Both heights are multipliers of their own font size. Text lines are 1.6 * 15 = 24 high, so
    // the smaller or larger gutter font needs a multiplier that gives 24 as well, or the numbers
    // drift away from their lines.
    EXPECT_DOUBLE_EQ(scale.lineNumberHeight() * scale.lineNumberFontSize(),
                     scale.lineHeight * scale.fontSize);
}

mirt::core_bridge::CoreLib& realCore()
{
    // One core serves all fixtures. The static flag after it exists for its initialiser, which
    // awaits init() on the first call and is skipped on later ones.
    static mirt::core_bridge::CoreLib lib;
    static const bool ready = [] {
        mirt::testing::await(lib.init());
        return true;
    }();
    (void)ready;
    return lib;
}

struct NoteFixture {
    explicit NoteFixture(const QString& text)
        : controller(
              text, realCore().api(), [](const QList<mirt::core_bridge::AstTag>&) {},
              [](const QList<MarkdownHeading>&) {}, queue.defer(),
              [](const QString&, const QString&) {})
    {
        // The controller receives its code themes separately from construction, so the fixture
        // sets them before any test paints.
        controller.initCodeTheme(&cachedNoteEditorCodeThemeLight(),
                                 &cachedNoteEditorCodeThemeDark());
    }
    // Builds one line's span without a widget. The base style's dark grey differs from the theme
    // colours the tests look for, so a match can't come from the base style.
    std::optional<CodeLineSpan> paint(int line)
    {
        mirt::engine::CodeTextStyle style;
        style.font = QFont(u"Noto Sans"_qs);
        style.color = QColor(0x20, 0x20, 0x20);
        const auto& codeLine = controller.codeLines().at(line);
        return controller.buildTextSpan(line, codeLine, {codeLine.text(), {}}, style);
    }

    Queue queue;
    VeskoCodeEditingController controller;
};

TEST(MarkdownCodeColouringTest, FencedCodeAndRawHtmlAreColouredByLanguage)
{
    ASSERT_TRUE(HighlightJsEngine::instance().warmUpNow());
    NoteFixture fixture(u"```python\nimport os\n```\n\n```\nimport os\n```\n\nA <b>bold</b> tag\n"_qs);
    int restyles = 0;
    const auto listener = mirt::engine::makeListener([&] { ++restyles; });
    fixture.controller.addSpansListener(listener);
    // This first paint is made for its side effect of requesting the pieces, and its spans are
    // ignored. The colours are checked on a second paint after the queue has run.
    for (int line : {1, 5, 8})
        fixture.paint(line);
    fixture.queue.run();
    EXPECT_GE(restyles, 1);
    // The listener refers to the local counter, which is destroyed before the fixture, so it is
    // removed while both still exist.
    fixture.controller.removeSpansListener(listener);

    const auto python = fixture.paint(1);
    ASSERT_TRUE(python);
    EXPECT_EQ(colourAt(*python, 0).rgba(), kLightKeyword);
    // A block without a language keeps the Markdown style of its kinds.
    const auto plain = fixture.paint(5);
    ASSERT_TRUE(plain);
    EXPECT_NE(colourAt(*plain, 0).rgba(), kLightKeyword);
    const auto html = fixture.paint(8);
    ASSERT_TRUE(html);
    // In the line's text the bracket is at column 2 and the b at column 3.
    EXPECT_EQ(colourAt(*html, 3).rgba(), 0xFFE45649u); // the tag name
}

// A note with python, javascript, C++ and JSON blocks painted offscreen in both appearances:
// once the highlighter is done the editor lays its lines out again in the code colours.
TEST(MarkdownCodeColouringTest, CodeBlocksPaintInTheirColours)
{
    // Done before any editor is created, so that layout can use these fonts.
    MarkdownFonts::install();
    const QString note =
        u"# Code samples\n\n```python\ndef greet(name):\n    # say hello\n"
        "    return f\"hi {name} \U0001F600\"\n```\n\n"
        "```js\nconst total = items.reduce((a, b) => a + b, 0); // sum\n```\n\n"
        "```cpp\n#include <vector>\nint main() { return 42; }\n```\n\n"
        "```json\n{\"name\": \"mirt\", \"count\": 3, \"ok\": true}\n```\n"_qs;
    for (const auto brightness : {AppBrightness::light, AppBrightness::dark}) {
        const bool dark = brightness == AppBrightness::dark;
        mirt::testing::setShippedHighlightTheme(brightness);
        // A new note and controller for each appearance keep the first pass's colours from
        // satisfying the second. The editor below points to the controller and is declared later,
        // so it is destroyed first.
        NoteFixture fixture(note);
        fixture.controller.setBrightness(brightness);
        mirt::engine::CodeScrollController scroll;
        mirt::engine::CodeEditorStyle style;
        style.fontSize = 15;
        style.fontFamily = u"Noto Sans"_qs;
        style.fontHeight = 1.6;
        style.textColor = dark ? QColor(0xAB, 0xB2, 0xBF) : QColor(0x38, 0x3A, 0x42);
        style.backgroundColor = dark ? QColor(0x28, 0x2C, 0x34) : QColor(0xFA, 0xFA, 0xFA);
        mirt::engine::CodeEditor editor(&fixture.controller, &scroll, style);
        editor.resize(640, 560);
        editor.show();
        QCoreApplication::processEvents();
        (void)editor.grab();
        fixture.queue.run();
        QElapsedTimer timer;
        timer.start();
        // When this test runs alone the engine may still be cold, so both the event loop and the
        // held queue have to be driven until it is ready.
        while (HighlightJsEngine::instance().state() != HighlightJsEngine::State::ready &&
               timer.elapsed() < 30'000) {
            QCoreApplication::processEvents();
            fixture.queue.run();
        }
        // Readiness may have queued a last pass on the final turn of the loop, and the image needs
        // its colours.
        fixture.queue.run();
        const QImage shot = editor.grab().toImage();
        const QColor keyword = QColor::fromRgba(dark ? 0xFFC678DD : kLightKeyword);
        int keywordPixels = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const QColor pixel = shot.pixelColor(x, y);
                // Antialiasing blends glyph edges with the background, so a pixel counts when each
                // channel is within 11 of the keyword colour. The comparison adds 0 or 1.
                keywordPixels += std::abs(pixel.red() - keyword.red()) < 12 &&
                                 std::abs(pixel.green() - keyword.green()) < 12 &&
                                 std::abs(pixel.blue() - keyword.blue()) < 12;
            }
        }
        EXPECT_GT(keywordPixels, 20);
        // When the variable names a directory, the image is also written there for viewing. The
        // checks do not depend on it.
        const QString out = qEnvironmentVariable("VESKO_SHOT_DIR");
        if (!out.isEmpty())
            shot.save(out + (dark ? u"/code_blocks_dark.png"_qs : u"/code_blocks_light.png"_qs));
        // The theme is set per brightness outside the fixture, so it is cleared before the next
        // appearance or test.
        HighlightStyle::setTheme(brightness, std::nullopt);
    }
}

TEST(CodeLineEditingControllerAdapterTest, ReadsAndWritesLinearOffsets)
{
    VeskoCodeEditingController controller(u"ab\ncd"_qs);
    CodeLineEditingControllerAdapter adapter(controller);
    int notified = 0;
    const auto listener = mirt::engine::makeListener([&] { ++notified; });
    adapter.addListener(listener);

    controller.setSelection(CodeLineSelection::fromPosition({1, 1}));
    EXPECT_EQ(adapter.selection(), TextSelection::collapsed(4));
    EXPECT_EQ(adapter.text(), u"ab\ncd"_qs);
    EXPECT_EQ(notified, 1);

    adapter.setSelection({99, -4});
    // Out-of-range ends are clamped to 0 and the text length of 5. The base stays behind the
    // extent, so a backward selection keeps its direction.
    EXPECT_EQ(adapter.selection(), (TextSelection{5, 0}));
    // Linear offset 5 maps back to the end of the second line.
    EXPECT_EQ(controller.selection().baseIndex, 1);
    EXPECT_EQ(controller.selection().baseOffset, 2);

    adapter.setValue({u"x\ny\nz"_qs, {1, 99}});
    EXPECT_EQ(controller.codeLines().length(), 3);
    EXPECT_EQ(adapter.value().text, u"x\ny\nz"_qs);
    // The selection is clamped against the new text, which also has 5 characters, so 99 becomes 5.
    EXPECT_EQ(adapter.value().selection, (TextSelection{1, 5}));
    ASSERT_TRUE(controller.preValue());
    EXPECT_EQ(controller.preValue()->codeLines.asString(), u"ab\ncd"_qs);
    // The two selection changes and the value change notify once each, even though setValue
    // replaces both text and selection.
    EXPECT_EQ(notified, 3);

    // After detaching, the controller can still change, but the adapter passes nothing on and
    // reads as empty text.
    adapter.detach();
    controller.setSelection(CodeLineSelection::fromPosition({0, 0}));
    EXPECT_EQ(notified, 3);
    EXPECT_TRUE(adapter.text().isEmpty());
}

} // namespace
