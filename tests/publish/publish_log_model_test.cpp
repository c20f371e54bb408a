// The log viewer's logic: levels, the filter, the tail merge, line splitting, stored choices
// and download names.
#include "platform/in_memory_preferences_store.h"
#include "publish/logs/publish_log_document.h"
#include "publish/logs/publish_log_editor.h"
#include "publish/logs/publish_log_level.h"
#include "publish/logs/publish_log_level_filter_repository.h"
#include "publish/logs/publish_preview_log_dialog_header.h"

#include <gtest/gtest.h>

#include <ostream>

// Readable failures for Qt texts.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// Kept in the global namespace, where Qt's own types live, so that gtest finds it by
// argument-dependent lookup when a list comparison fails.
inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

using namespace mirt::publish;
using Level = PublishLogLevel;

namespace {

// Maps a missing level to "none", so one table column of plain strings can hold both outcomes and
// print them readably.
std::string levelName(const std::optional<Level>& level)
{
    return level ? PublishLogLevels::token(*level).toStdString() : "none";
}

// A read of `text` as the reader would answer from `offset`.
PublishLogReadResult readOf(const QByteArray& file, qint64 offset)
{
    // The size is that of the whole file, while the lines cover just the bytes from the offset on.
    // The offset is also handed to splitLines as a base, so lastLineOffset stays a position in the
    // whole file and can serve as the start of the next read.
    PublishLogReadResult result;
    result.exists = true;
    result.size = file.size();
    result.fromOffset = offset;
    PublishLogFileReader::splitLines(file.mid(offset), offset, result.lines, result.lastLineOffset);
    return result;
}

} // namespace

TEST(PublishLogLevelTest, ParsesTheSecondWord)
{
    // The level is the second word, whatever the first one is: "INFO" alone has no second word and
    // gives none. Extra spaces and letter case do not matter, and WARNING in a line counts as
    // WARN.
    const std::vector<std::pair<QString, std::string>> cases{
        {"t INFO a", "INFO"},   {"t WARNING a", "WARN"}, {"t warn", "WARN"},
        {"INFO", "none"},       {"", "none"},            {"   ", "none"},
        {"t   ERROR", "ERROR"}, {"t OTHER", "none"},     {"  t debug x", "DEBUG"},
    };
    for (const auto& [line, expected] : cases)
        EXPECT_EQ(levelName(PublishLogLevels::parseLine(line)), expected) << line.toStdString();
    // Stricter than parseLine: the long form WARNING is not a token here, though case and
    // surrounding spaces are still forgiven.
    EXPECT_EQ(PublishLogLevels::fromToken("WARNING"), std::nullopt);
    EXPECT_EQ(PublishLogLevels::fromToken(" error "), Level::error);
}

TEST(PublishLogLevelTest, UnleveledLinesFollowTheLevelAbove)
{
    // "trace b" stays because the line above it is an error, and "more a" goes with its INFO line.
    // "head" has no level above it and is kept even though just errors are enabled.
    const QStringList lines{"head",      "t INFO a", "more a", "t ERROR b",
                            "trace b",   "t INFO c", "more c"};
    EXPECT_EQ(PublishLogLevels::filterLines(lines, {Level::error}),
              (QStringList{"head", "t ERROR b", "trace b"}));
    EXPECT_EQ(PublishLogLevels::filterLines(lines, PublishLogLevels::all()), lines);
}

TEST(PublishLogDocumentTest, TailMergeTable)
{
    // One state of the whole file, with the kind of edit its read must yield and the full view
    // afterwards.
    struct Step {
        QByteArray file;
        PublishLogEdit::Kind kind;
        QStringList visible;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    using K = PublishLogEdit::Kind;
    // In the first case the unfinished "t INFO pa" starts at byte 9, so the second read begins
    // there and replaces it with "t INFO part". In the third case both files have two lines, and
    // the drop from 21 to 18 bytes is what tells them apart.
    const std::vector<Case> cases{
        {"a line completed between reads shows once, complete",
         {{"t INFO a\nt INFO pa", K::whole, {"t INFO a", "t INFO pa"}},
          {"t INFO a\nt INFO part\nt INFO b\n", K::tail, {"t INFO a", "t INFO part", "t INFO b"}}}},
        {"a shorter file is shown anew",
         {{"t INFO a\nt INFO b\n", K::whole, {"t INFO a", "t INFO b"}},
          {"t INFO z\n", K::whole, {"t INFO z"}}}},
        {"a truncated file with as many lines is shown anew",
         {{"t INFO aaaa\nt INFO b\n", K::whole, {"t INFO aaaa", "t INFO b"}},
          {"t INFO c\nt INFO d\n", K::whole, {"t INFO c", "t INFO d"}}}},
        {"the same lines read again change nothing",
         {{"t INFO a\nt INFO b\n", K::whole, {"t INFO a", "t INFO b"}},
          {"t INFO a\nt INFO b\n", K::none, {"t INFO a", "t INFO b"}}}},
    };
    for (const Case& test : cases) {
        // One document lives through all steps of a case, since each offset depends on what the
        // earlier reads left in it.
        PublishLogDocument document;
        for (const Step& step : test.steps) {
            const bool shrunk = document.lastSize() && step.file.size() < *document.lastSize();
            // Reading restarts at 0 when no line is known yet or the file has shrunk, because the
            // remembered offset would then point into other content. Otherwise the last known line
            // is read again, as it may have grown.
            const qint64 offset = document.readLineCount() == 0 || shrunk
                                      ? 0
                                      : document.lastLineOffset();
            const PublishLogEdit edit = document.applyRead(readOf(step.file, offset));
            EXPECT_EQ(edit.kind, step.kind) << test.name;
            EXPECT_EQ(document.visibleLines(), step.visible) << test.name;
        }
    }
}

TEST(PublishLogDocumentTest, TailEditsReplaceOnlyTheEndOfTheFilteredView)
{
    PublishLogDocument document;
    (void)document.setEnabledLevels({Level::error});
    const QByteArray first = "t ERROR a\nt INFO b\nmore b\nt ERROR c\n";
    PublishLogEdit edit = document.applyRead(readOf(first, 0));
    EXPECT_EQ(edit.lines, (QStringList{"t ERROR a", "t ERROR c"}));
    // The last known line is read again; the view keeps "t ERROR a" and rewrites from there.
    const QByteArray grown = first + "trace c\nt INFO d\nt ERROR e\n";
    // The last line of the first read starts at byte 26 (10 + 9 + 7), so this read repeats "t
    // ERROR c" before the new lines.
    edit = document.applyRead(readOf(grown, document.lastLineOffset()));
    EXPECT_EQ(edit.kind, PublishLogEdit::Kind::tail);
    EXPECT_EQ(edit.fromLine, 1);
    EXPECT_EQ(edit.lines, (QStringList{"t ERROR c", "trace c", "t ERROR e"}));
    // Merging piece by piece must give the same view as filtering all raw lines in one go.
    EXPECT_EQ(document.visibleLines(),
              PublishLogLevels::filterLines(document.rawLines(), {Level::error}));
    // Only hidden lines arrive: the view does not change.
    const QByteArray hidden = grown + "t INFO f\n";
    (void)document.applyRead(readOf(hidden, document.lastLineOffset()));
    // "more f" carries no level, so it takes INFO from the line above, which this read repeats,
    // and stays hidden.
    edit = document.applyRead(readOf(hidden + "more f\n", document.lastLineOffset()));
    EXPECT_EQ(edit.kind, PublishLogEdit::Kind::none);
    EXPECT_EQ(document.visibleCount(), 4);
}

TEST(PublishLogDocumentTest, AReadFromAnotherOffsetIsIgnored)
{
    PublishLogDocument document;
    (void)document.applyRead(readOf("t INFO a\nt INFO b\n", 0));
    // The document's last line starts at byte 9, so a read from byte 3 does not fit its state.
    // Merging it would cut into the first line.
    PublishLogReadResult stale = readOf("t INFO a\nt INFO b\nt INFO c\n", 3);
    EXPECT_EQ(document.applyRead(stale).kind, PublishLogEdit::Kind::none);
    EXPECT_EQ(document.readLineCount(), 2);
}

TEST(PublishLogReaderTest, SplitsLikeALineSplitter)
{
    // The number is the byte offset where the last line starts. A lone \r and the pair \r\n each
    // end one line: in "a\rb\n\n" the empty last line starts at byte 4. A final line end adds no
    // extra empty line.
    const std::vector<std::tuple<QByteArray, QStringList, qint64>> cases{
        {"", {}, 0},
        {"a\nb\n", {"a", "b"}, 2},
        {"a\r\nb", {"a", "b"}, 3},
        {"a\rb\n\n", {"a", "b", ""}, 4},
        {"\xc3\xa9t\n", {QString::fromUtf8("\xc3\xa9t")}, 0},
    };
    for (const auto& [bytes, lines, last] : cases) {
        QStringList split;
        // Starts at -1 so that the empty input shows that splitLines really writes 0.
        qint64 lastOffset = -1;
        PublishLogFileReader::splitLines(bytes, 0, split, lastOffset);
        EXPECT_EQ(split, lines) << bytes.toStdString();
        EXPECT_EQ(lastOffset, last) << bytes.toStdString();
    }
}

TEST(PublishLogRepositoryTest, StoredFilterAndWrap)
{
    using mirt::platform::InMemoryPreferencesStore;
    // Unknown tokens are dropped. When nothing usable remains, all levels are enabled, so a bad
    // stored value cannot hide the whole log.
    const std::vector<std::pair<QStringList, PublishLogLevelSet>> cases{
        {{}, PublishLogLevels::all()},
        {{"WARNING"}, PublishLogLevels::all()},
        {{"error", "WARNING", "INFO"}, {Level::info, Level::error}},
    };
    for (const auto& [stored, expected] : cases) {
        // The cache is shared by all repositories, so without this a case could see the levels of
        // the one before.
        PublishLogLevelFilterRepository::resetCache();
        InMemoryPreferencesStore store;
        store.setStringList(PublishLogLevelFilterRepository::kLevelFilterKey, stored);
        EXPECT_EQ(PublishLogLevelFilterRepository(&store).loadEnabledLevels(), expected);
        EXPECT_EQ(PublishLogLevelFilterRepository::readCachedEnabledLevels(), expected);
    }
    InMemoryPreferencesStore store;
    PublishLogLevelFilterRepository repository(&store);
    // Given as error, debug but stored as DEBUG, ERROR: the saved order does not follow the order
    // of the call.
    repository.saveEnabledLevels({Level::error, Level::debug});
    EXPECT_EQ(store.getStringList(PublishLogLevelFilterRepository::kLevelFilterKey),
              (QStringList{"DEBUG", "ERROR"}));
    repository.saveWordWrap(true);
    // Empties the cache so that the wrap choice has to come from the store.
    PublishLogLevelFilterRepository::resetCache();
    EXPECT_TRUE(PublishLogLevelFilterRepository(&store).loadWordWrap());
    // A failing store gives the defaults.
    store.setFailing(true);
    EXPECT_EQ(PublishLogLevelFilterRepository(&store).loadEnabledLevels(), PublishLogLevels::all());
    EXPECT_FALSE(PublishLogLevelFilterRepository(&store).loadWordWrap());
    PublishLogLevelFilterRepository::resetCache();
}

TEST(PublishLogDownloadTest, NamesAndExtensions)
{
    // The name comes from the path when it has a file part, in its own case. Otherwise the title
    // is used, with "/" turned into "_", cut to 80 characters before ".log" is added; a blank
    // title gives "publish-log.log".
    EXPECT_EQ(PublishLogEditor::downloadFileName("/x/logs/preview.log", "t"), "preview.log");
    EXPECT_EQ(PublishLogEditor::downloadFileName("/x/", "a/b"), "a_b.log");
    EXPECT_EQ(PublishLogEditor::downloadFileName("/x/", "  "), "publish-log.log");
    EXPECT_EQ(PublishLogEditor::downloadFileName("/x/E.LOG", "t"), "E.LOG");
    EXPECT_EQ(PublishLogEditor::downloadFileName("/x/", QString(100, 'a')),
              QString(80, 'a') + ".log");
    // The text after the last dot counts, in lower case; with no dot, or nothing after it, the
    // answer is "log".
    const std::vector<std::pair<QString, QString>> extensions{
        {"X.LOG.TXT", "txt"}, {"name.", "log"}, {"name", "log"}, {"a.Zip", "zip"}};
    for (const auto& [name, extension] : extensions)
        EXPECT_EQ(PublishPreviewLogDialogHeader::fileExtension(name), extension)
            << name.toStdString();
}
