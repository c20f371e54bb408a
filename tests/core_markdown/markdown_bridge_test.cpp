// The Markdown operations through the binding layer against the real core: the shared-buffer
// protocol and its failure kinds, the records on the wire, the fragment of the last text, and
// random and hostile texts through every Markdown call.

#include "../core_bridge/await_task.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/markdown_highlight.h"
#include "vesko/wire/errors.h"
#include "vesko/wire/operations.h"
#include "vesko/wire/writer.h"

#include <QCoreApplication>
#include <chrono>
#include <gtest/gtest.h>
#include <random>

using namespace mirt::core_bridge;

namespace {

class MarkdownBridgeTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "markdown_bridge_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
        static CoreLib lib;
        mirt::testing::await(lib.init());
        s_lib = &lib;
    }

    CoreLibApi& api() { return s_lib->api(); }

    static CoreLib* s_lib;
};

CoreLib* MarkdownBridgeTest::s_lib = nullptr;

const MarkdownHighlightResult& resultOf(const MarkdownHighlightOutcome& outcome)
{
    if (const auto* failure = std::get_if<MarkdownHighlightFailure>(&outcome)) {
        ADD_FAILURE() << markdownHighlightFailureReason(failure->kind).toStdString();
    }
    return std::get<MarkdownHighlightResult>(outcome);
}

TEST_F(MarkdownBridgeTest, HighlightThenContextThenParentThenFragment)
{
    MarkdownSharedBufferHighlighter highlighter(api());
    const QString text = QStringLiteral("# 标题 😀\n\nSome **bold** word\n");
    const auto outcome = highlighter.highlight(text, 17, 17);
    ASSERT_TRUE(std::holds_alternative<MarkdownHighlightResult>(outcome));
    const MarkdownHighlightResult& result = resultOf(outcome);
    EXPECT_TRUE(result.success());
    EXPECT_NE(result.contentsHash(), 0u);
    ASSERT_EQ(result.headings().size(), 1);
    EXPECT_EQ(text.mid(result.headings()[0].start,
                       result.headings()[0].end - result.headings()[0].start),
              QStringLiteral("标题 😀"));
    EXPECT_NE(highlighter.bufferAddress(), 0);

    const CursorContext context = api().getCursorContext(result.contentsHash(), 17, 17);
    ASSERT_GE(context.ancestorTags->size(), 3u);
    EXPECT_EQ(context.ancestorTags->at(1).tag, MdNodeType::strong);
    EXPECT_EQ(context.ancestorTags->at(2).tag, MdNodeType::paragraph);
    EXPECT_EQ(context.ancestorTags->at(1), result.ancestorTags().at(1));

    // A backwards selection: the wrapper sends the smaller end first.
    EXPECT_EQ(api().expandToParentRangeU16(result.contentsHash(), 18, 16),
              std::make_pair(16, 20));

    const MarkdownPreviewFragmentResult fragment = api().tryBuildMarkdownPreviewFragment();
    EXPECT_TRUE(fragment.ok);
    EXPECT_EQ(fragment.extraNumber, result.contentsHash());
    EXPECT_TRUE(fragment.html.contains(QStringLiteral("<strong>bold</strong>")));
}

TEST_F(MarkdownBridgeTest, StaleHashGivesEmptyContextAndParentRangeError)
{
    MarkdownSharedBufferHighlighter highlighter(api());
    (void)resultOf(highlighter.highlight(QStringLiteral("one"), 0, 0));
    EXPECT_TRUE(api().getCursorContext(12345, 0, 0).ancestorTags->empty());
    EXPECT_THROW((void)api().expandToParentRangeU16(12345, 0, 0), vesko::wire::CoreCallException);
}

TEST_F(MarkdownBridgeTest, BufferLimitIsExactlyThreeMebibytes)
{
    MarkdownSharedBufferHighlighter highlighter(api());
    const QString largest(MarkdownSharedBufferHighlighter::kMaxCodeUnits, QLatin1Char('a'));
    ASSERT_EQ(largest.size(), 1'572'864);
    EXPECT_TRUE(std::holds_alternative<MarkdownHighlightResult>(highlighter.highlight(largest, 0, 0)));
    const auto tooLong = highlighter.highlight(largest + QLatin1Char('a'), 0, 0);
    ASSERT_TRUE(std::holds_alternative<MarkdownHighlightFailure>(tooLong));
    EXPECT_EQ(std::get<MarkdownHighlightFailure>(tooLong).kind,
              MarkdownHighlightFailureKind::bufferTooLong);
}

TEST_F(MarkdownBridgeTest, MarkdownToHtmlKeepsAssetAddressesAndEscapesRawHtml)
{
    const QString html = mirt::testing::await(api().markdownToHtml(
        QStringLiteral("![p](vesko://assets/a/b.png)\n\n<script>alert(1)</script>\n")));
    EXPECT_TRUE(html.contains(QStringLiteral("src=\"vesko://assets/a/b.png\"")));
    EXPECT_FALSE(html.contains(QStringLiteral("<script>")));
    EXPECT_TRUE(html.contains(QStringLiteral("&lt;script&gt;")));
}

// Pieces of notes around footnotes, links and code spans, and code units no note should hold:
// lone surrogates, noncharacters, NUL.
const QString& fuzzPiece(std::mt19937& random)
{
    static const QList<QString> pieces = [] {
        QList<QString> list;
        for (const char* utf8 :
             {"[^", "[^a]", "[^😀]", "]", "[", "](", ")", "](http://a.b/[^c)", "![", "^", "\\^",
              "&#94;", "&Hat;", "&amp;", "`", "``", "```\n", "<", ">", "<http://x/[^y>", "*",
              "_", "~~", "$", "$$", "\n", "\n\n", "\r\n", "> ", "- ", "1. ", "    ", "\t", "|",
              "|---|\n", "[^a]: note\n", "[^😀]: 注\n", "[x]: /u\n", "---\n", "word", " ", "😀",
              "中文", "é", "\\", "www.a.b"}) {
            list << QString::fromUtf8(utf8);
        }
        for (const char16_t unit : {u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF', u'\xFDD0',
                                    u'\xFDD1', u'\xFFFE', u'\0'}) {
            list << QString(QChar(unit));
        }
        return list;
    }();
    return pieces[static_cast<qsizetype>(random() % static_cast<uint32_t>(pieces.size()))];
}

// A new text of pieces, or the last one mutated: a piece put in anywhere (also between the
// halves of a surrogate pair), a stretch cut out or doubled, a code unit replaced by any value.
QString nextFuzzText(std::mt19937& random, const QString& last)
{
    const auto below = [&random](qsizetype bound) {
        return bound <= 0 ? 0 : static_cast<qsizetype>(random() % static_cast<uint32_t>(bound));
    };
    if (last.isEmpty() || random() % 3 == 0) {
        // Half the pieces are the ones a footnote label is cut around.
        static const QList<QString> around = {QStringLiteral("[^"), QStringLiteral("]"),
                                              QStringLiteral("\n"), QStringLiteral("😀"),
                                              QStringLiteral("中"), QStringLiteral("é")};
        QString text;
        for (qsizetype k = 1 + below(40); k > 0; --k) {
            text += random() % 2 == 0 ? around[below(around.size())] : fuzzPiece(random);
        }
        return text;
    }
    QString text = last;
    for (qsizetype k = 1 + below(4); k > 0; --k) {
        const qsizetype at = below(text.size() + 1);
        switch (random() % 4) {
        case 0:
            text.insert(at, fuzzPiece(random));
            break;
        case 1:
            text.remove(at, below(8));
            break;
        case 2:
            text.insert(at, text.mid(at, below(16)));
            break;
        default:
            if (at < text.size()) {
                text[at] = QChar(static_cast<char16_t>(random()));
            }
            break;
        }
    }
    return text.left(4000);
}

// The UTF-8 of text with bytes that are not UTF-8 put in next to a bracket, backtick or caret
// (or at the end): a lone continuation byte, a cut four-byte lead, a surrogate's encoding.
QByteArray withInvalidUtf8(std::mt19937& random, const QString& text)
{
    static const QByteArray bad[] = {QByteArray("\x80"), QByteArray("\xF0\x9F"),
                                     QByteArray("\xED\xA0\x80"), QByteArray("\xFF")};
    QByteArray bytes = text.toUtf8();
    qsizetype at = bytes.size();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (QByteArrayView("[]`^<").contains(bytes[i]) && random() % 4 == 0) {
            at = i + 1;
            break;
        }
    }
    bytes.insert(at, bad[random() % std::size(bad)]);
    return bytes;
}

bool hasLoneSurrogate(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
        } else if (text[i].isSurrogate()) {
            return true;
        }
    }
    return false;
}

// Every Markdown call with random and mutated texts (seeded, so every run is the same): each
// completes (a call that never does fails the test instead of hanging it), texts that come back
// are valid UTF-8 (the binding refuses anything else; valid input never gets a fault), invalid
// UTF-8 sent as raw bytes is refused with a fault, and lone surrogates in the shared buffer are
// analysed like any other text. Speed is measured in bench/core_markdown, not here.
TEST_F(MarkdownBridgeTest, RandomAndHostileTextsAlwaysComplete)
{
    constexpr auto kBound = std::chrono::seconds(60);
    std::mt19937 random(20261217);
    MarkdownSharedBufferHighlighter highlighter(api());
    QString text;
    const auto pick = [&random, &text] {
        return static_cast<uint32_t>(random() % static_cast<uint32_t>(text.size() + 3));
    };
    const auto checkText = [&] {
        const uint32_t start = pick();
        const uint32_t end = pick();
        const auto outcome = highlighter.highlight(text, start, end);
        ASSERT_TRUE(std::holds_alternative<MarkdownHighlightResult>(outcome));
        const MarkdownHighlightResult& result = std::get<MarkdownHighlightResult>(outcome);
        ASSERT_TRUE(result.success()) << result.error().value_or(QString()).toStdString();
        const uint64_t hash = result.contentsHash();

        const CursorContext context = api().getCursorContext(hash, pick(), pick());
        for (const AstTag& tag : *context.ancestorTags) {
            if (tag.meta && tag.meta->codeBlock && tag.meta->codeBlock->lang) {
                EXPECT_FALSE(hasLoneSurrogate(*tag.meta->codeBlock->lang));
            }
        }
        (void)api().expandToParentRangeU16(hash, pick(), pick());

        const MarkdownPreviewFragmentResult fragment = api().tryBuildMarkdownPreviewFragment();
        EXPECT_TRUE(fragment.ok) << fragment.error.value_or(QString()).toStdString();
        EXPECT_EQ(fragment.extraNumber, hash);
        EXPECT_FALSE(hasLoneSurrogate(fragment.html));

        const QString html = mirt::testing::awaitWithin(api().markdownToHtml(text), kBound);
        EXPECT_FALSE(hasLoneSurrogate(html));
        // The text as the wire carries it (lone surrogates become U+FFFD) renders alike.
        EXPECT_EQ(fragment.html.isEmpty(), html.isEmpty());
    };
    const auto checkInvalidUtf8 = [&] {
        const QByteArray raw = withInvalidUtf8(random, text);
        EXPECT_THROW((void)mirt::testing::awaitWithin(
                         s_lib->wire().callAsync(
                             vesko::wire::Op::markdownToHtml,
                             [&raw](vesko::wire::Writer& w) { w.writeBytes(QByteArrayView(raw)); },
                             [](vesko::wire::Reader& r) { return r.readText(); }),
                         kBound),
                     vesko::wire::CoreFaultException);
    };
    for (int round = 0; round < 600 && !HasFailure(); ++round) {
        text = nextFuzzText(random, text);
        const std::string shown =
            QString(text).replace(QLatin1Char('\n'), QStringLiteral("\\n")).toStdString();
        SCOPED_TRACE(testing::Message() << "round " << round << ": " << shown);
        try {
            checkText();
            if (round % 4 == 0) {
                checkInvalidUtf8();
            }
        } catch (const std::exception& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

// A core that answers oddly: each answer becomes its failure kind.
class FakeApi final : public CoreLibApi {
public:
    int64_t address = 0;
    int32_t size = 0;
    bool fail = false;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(64, 0);

    int64_t getSharedBufferPtr() override { return address; }
    int32_t parseMarkdownHighlightBySharedBuffer(uint64_t, uint32_t, uint32_t) override
    {
        if (fail) {
            throw std::runtime_error("boom");
        }
        return size;
    }
};

TEST(MarkdownHighlighterTest, FailureKinds)
{
    FakeApi fake;
    MarkdownSharedBufferHighlighter highlighter(fake);
    auto kindOf = [&] {
        const auto outcome = highlighter.highlight(QStringLiteral("ab"), 0, 0);
        return std::get<MarkdownHighlightFailure>(outcome).kind;
    };
    EXPECT_EQ(kindOf(), MarkdownHighlightFailureKind::nullPtr);
    fake.address = static_cast<int64_t>(reinterpret_cast<uintptr_t>(fake.buffer.data()));
    fake.fail = true;
    EXPECT_EQ(kindOf(), MarkdownHighlightFailureKind::ffi);
    fake.fail = false;
    EXPECT_EQ(kindOf(), MarkdownHighlightFailureKind::emptyResult);
    fake.size = 3 * 1024 * 1024 + 1; // more than the buffer holds is no answer
    EXPECT_EQ(kindOf(), MarkdownHighlightFailureKind::emptyResult);
    fake.size = 8; // the text's own bytes are no result
    EXPECT_EQ(kindOf(), MarkdownHighlightFailureKind::fbsParse);
    EXPECT_EQ(markdownHighlightFailureReason(MarkdownHighlightFailureKind::bufferTooLong),
              QStringLiteral("buffer_too_long"));
}

TEST(MarkdownRecordsTest, NodeKindAboveSixtyFiveIsARangeError)
{
    for (const int kind : {65, 66}) {
        vesko::wire::Writer w;
        w.writeListCount(1);
        w.writeI32(kind);
        w.writeBool(false);
        w.writeI32(0);
        w.writeI32(1);
        const QByteArray bytes = w.toByteArray();
        vesko::wire::Reader r{QByteArrayView(bytes)};
        if (kind == 65) {
            EXPECT_EQ(CursorContext::read(r).ancestorTags->at(0).tag, MdNodeType::extAttrClass);
        } else {
            EXPECT_THROW((void)CursorContext::read(r), vesko::wire::WireRangeError);
        }
    }
}

} // namespace
