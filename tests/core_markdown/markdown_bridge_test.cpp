// The Markdown operations through the binding layer against the real core: the shared-buffer
// protocol and its failure kinds, the records on the wire, and the fragment of the last text.

#include "../core_bridge/await_task.h"
#include "core_bridge/core_lib.h"
#include "core_bridge/markdown_highlight.h"
#include "vesko/wire/errors.h"
#include "vesko/wire/writer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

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
