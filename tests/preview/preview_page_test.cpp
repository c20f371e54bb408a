// The preview page without a web view: page assembly, the "vesko://" answers, the outline
// messages, the link policy, the font folders and the asynchronous call wrapper.

#include "../core_bridge/await_task.h"

#include "core_bridge/core_lib_api.h"
#include "core_bridge/core_lib_wire.h"
#include "preview/preview_font_services.h"
#include "preview/preview_link_policy.h"
#include "preview/preview_outline_messages.h"
#include "preview/preview_page_assets.h"
#include "preview/preview_page_bridge.h"
#include "preview/preview_page_builder.h"
#include "preview/preview_page_scripts.h"
#include "preview/preview_page_store.h"
#include "preview/vesko_scheme_handler.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

using mirt::preview::PreviewFontServices;
using mirt::preview::PreviewLinkPolicy;
using mirt::preview::PreviewOutlineItem;
using mirt::preview::PreviewOutlineMessages;
using mirt::preview::PreviewPageAssets;
using mirt::preview::PreviewPageBridge;
using mirt::preview::PreviewPageBuilder;
using mirt::preview::PreviewPageScripts;
using mirt::preview::PreviewPageStore;
using mirt::preview::VeskoSchemeHandler;
using mirt::preview::VeskoSchemeResponse;
using mirt::ui_kit::AppBrightness;

namespace {

// Takes the place of the real piece reader: it answers with the last segment of the asked path in
// angle brackets, so "assets/html-page-pieces/init.html" becomes "<init.html>". The expected pages
// below then show which pieces are joined and in what order, without depending on the pieces'
// text.
QString namedPiece(const QString& assetPath)
{
    return QStringLiteral("<") + assetPath.section(QLatin1Char('/'), -1) + QStringLiteral(">");
}

// The head that the full page, the screenshot page and the live shell share. The %1 takes the
// brightness class through arg(), and each test appends its own tail afterwards, so nothing in the
// tail is taken for a place marker.
const char* const kPageStart = "<!DOCTYPE html>\n"
                               "<html class=\"%1\">\n"
                               "<head>\n"
                               "  <meta charset=\"UTF-8\">\n"
                               "  <meta name=\"viewport\" content=\"width=device-width, "
                               "initial-scale=1.0, maximum-scale=1.0, user-scalable=no\">\n"
                               "  <link rel=\"stylesheet\" "
                               "href=\"vesko://web-static/vesko-preview.css\">\n";

} // namespace

TEST(PreviewPageBuilderTest, FullPageScreenshotVariantAndLiveShellJoinTheirPieces)
{
    // With the screenshot flag false, the slots of the screenshot-only pieces stay as empty lines:
    // one after katex.html, where screenshot-fix.html would stand, and one after the body, where
    // the footer would stand. The comparison is exact, so these empty lines count too.
    const QString full = PreviewPageBuilder::fullPage(QStringLiteral("<p>x</p>"),
                                                      AppBrightness::dark, QStringLiteral("<F>"),
                                                      false, namedPiece);
    EXPECT_EQ(full, QString::fromLatin1(kPageStart).arg(QStringLiteral("dark")) +
                        "<prism.html>\n<F>\n<preview-math-code-runtime.html>\n<katex.html>\n\n"
                        "<init.html>\n</head>\n<body class=\"markdown-body fab-padding\">\n"
                        "<p>x</p>\n\n<outline.html>\n</body>\n</html>\n");

    // The screenshot variant fills both of those slots and leaves the outline's slot empty
    // instead. The body also loses fab-padding but keeps the space before it, hence the class
    // "markdown-body " with its trailing blank.
    const QString shot = PreviewPageBuilder::fullPage(QStringLiteral("<p>x</p>"),
                                                      AppBrightness::light, QStringLiteral("<F>"),
                                                      true, namedPiece);
    EXPECT_EQ(shot, QString::fromLatin1(kPageStart).arg(QStringLiteral("light")) +
                        "<prism.html>\n<F>\n<preview-math-code-runtime.html>\n<katex.html>\n"
                        "<screenshot-fix.html>\n<init.html>\n</head>\n"
                        "<body class=\"markdown-body \">\n"
                        "<p>x</p>\n<MirtNote-footer.html>\n\n</body>\n</html>\n");

    // The live shell holds no note. Its body carries no class; the styling classes sit on the
    // empty preview-root element, which is what later fragments fill, and the incremental-shell
    // piece comes last in the head.
    const QString shell =
        PreviewPageBuilder::liveShell(AppBrightness::light, QStringLiteral("<F>"), namedPiece);
    EXPECT_EQ(shell, QString::fromLatin1(kPageStart).arg(QStringLiteral("light")) +
                         "<prism.html>\n<F>\n<preview-math-code-runtime.html>\n<katex.html>\n"
                         "<init.html>\n<preview-incremental-shell.html>\n</head>\n<body>\n"
                         "<div id=\"preview-root\" class=\"markdown-body fab-padding\"></div>\n"
                         "<outline.html>\n</body>\n</html>\n");
}

TEST(PreviewPageBuilderTest, RealPiecesExistAndThePolicyComesBeforeAnyScript)
{
    // No reader is passed here, so the builder falls back to its own and the packaged pieces are
    // read. A piece that is missing or renamed makes this test fail.
    const QString page = PreviewPageBuilder::fullPage(QStringLiteral("<p>x</p>"),
                                                      AppBrightness::light, QString(), true);
    const qsizetype policy = page.indexOf(QStringLiteral("Content-Security-Policy"));
    // indexOf gives -1 for text that is not there, and -1 would pass the "comes before" check
    // below. The position is therefore required to be real first.
    ASSERT_GE(policy, 0);
    // The policy's position is at least 0, so this also fails when the page has no script at all,
    // since the right side would then be -1.
    EXPECT_LT(policy, page.indexOf(QStringLiteral("<script")));
    // The font styles are built from an installed font's names: they come after the policy.
    const QString withFont = PreviewPageBuilder::fullPage(
        QStringLiteral("<p>x</p>"), AppBrightness::light, QStringLiteral("<style>font</style>"),
        false);
    EXPECT_LT(withFont.indexOf(QStringLiteral("Content-Security-Policy")),
              withFont.indexOf(QStringLiteral("<style>font</style>")));
    EXPECT_TRUE(page.contains(QStringLiteral("script-src vesko:")));
    EXPECT_TRUE(page.contains(QStringLiteral("connect-src 'none'")));
    EXPECT_NO_THROW((void)PreviewPageBuilder::liveShell(AppBrightness::dark, QString()));
    // A missing piece raises an error instead of giving an empty text, so a page cannot quietly be
    // built without one of its parts.
    EXPECT_THROW((void)PreviewPageAssets::readPiece(QStringLiteral("assets/html-page-pieces/none.html")),
                 std::runtime_error);
}

namespace {

// The core as the scheme uses it: pictures resolve inside uploads/ of the given root, and every
// request is recorded.
class FakeImageCore final : public mirt::core_bridge::CoreLibApi {
public:
    // One call as the core received it. A width without a value means that the scheme asked for
    // the picture as stored, with no target width.
    struct Request {
        QString url;
        std::optional<uint32_t> width;
    };
    // When set, this is the answer to every request whatever its address, which lets a test play a
    // core that points outside uploads/ or at a missing file.
    QString answerOverride;
    std::vector<Request> requests;

    // The parameters are taken by value so that the coroutine's frame owns them; references could
    // dangle once the coroutine is suspended. The request is recorded before the override is
    // looked at, so overridden calls are counted as well.
    QCoro::Task<QString> resolveImagePath(QString documentsPath, QString url,
                                          std::optional<uint32_t> width) override
    {
        requests.push_back({url, width});
        if (!answerOverride.isEmpty())
            co_return answerOverride;
        // Decodes the path and folds doubled slashes before joining, so "//uploads//a/b.jpg"
        // becomes "/uploads/a/b.jpg". The path brings its own leading slash, which is why none is
        // added between it and the root.
        const QString path = QDir::cleanPath(QUrl(url).path(QUrl::FullyDecoded));
        co_return QDir::cleanPath(documentsPath + path);
    }
    QCoro::Task<QString> markdownToHtml(QString markdown) override
    {
        co_return QStringLiteral("<p>") + markdown + QStringLiteral("</p>");
    }
};

// Gives each test a fresh documents folder, the recording core and a handler over both. The
// handler's callbacks read the members at the time of the call, so a test may change the window
// width or the core's answer between two requests.
class VeskoSchemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure during SetUp makes the framework skip the test's body, so no test runs
        // against a folder that could not be made.
        ASSERT_TRUE(m_dir.isValid());
        m_root = m_dir.filePath(QStringLiteral("docs"));
        // The upper-case ending is deliberate: the content type has to be found whatever the case
        // of the suffix.
        write(QStringLiteral("uploads/a/b/photo.PNG"), "png");
        write(QStringLiteral("uploads/anim.gif"), "gif");
        write(QStringLiteral("uploads/pic.svg"), "<svg/>");
        write(QStringLiteral("uploads/a/b.jpg"), "jpg");
        // Lies beside uploads/, not in it. The file exists, so a request that climbs out with ".."
        // would find something to serve, and a refusal cannot be explained by a missing file.
        write(QStringLiteral("secret.png"), "secret");
        write(QStringLiteral("user/fonts/Face.WOFF2"), "w2");
        write(QStringLiteral("user/fonts/c.ttc"), "ttc");
        // An ending with no known font type, for the case where a font is served with the general
        // binary type.
        write(QStringLiteral("user/fonts/x.zzq"), "zz");
        write(QStringLiteral("cache/fonts/web-faces/f.woff"), "wf");
        mirt::preview::VeskoSchemeEnvironment environment;
        environment.documentsRoot = [this] { return m_root; };
        // The return type is spelled out to keep the reference. A lambda's deduced return type
        // would drop it and hand back a copy, and the requests would then be recorded in the wrong
        // object.
        environment.core = [this]() -> mirt::core_bridge::CoreLibApi& { return m_core; };
        environment.logicalWindowWidth = [this] { return m_windowWidth; };
        m_handler = std::make_unique<VeskoSchemeHandler>(environment);
    }

    // Creates the parent folders on the way, so SetUp can list files in any order. It returns
    // nothing because the ASSERT macros can only be used in functions that return void.
    void write(const QString& relative, const QByteArray& bytes) const
    {
        const QString path = QDir(m_root).filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Runs the handler's coroutine to its end and hands back its result. An answer without a value
    // means that the scheme serves nothing for the address.
    std::optional<VeskoSchemeResponse> ask(const QString& url)
    {
        return mirt::testing::await(m_handler->handleVeskoCustomScheme(QUrl(url)));
    }

    QTemporaryDir m_dir;
    QString m_root;
    FakeImageCore m_core;
    // No value stands for the case where there is no window to measure.
    std::optional<double> m_windowWidth = 1000;
    // Declared last so that it is destroyed first, while the core, the root and the folder its
    // callbacks refer to are still alive.
    std::unique_ptr<VeskoSchemeHandler> m_handler;
};

} // namespace

TEST_F(VeskoSchemeTest, PicturesResolveAtTheAskedOrChosenWidth)
{
    // A usable w is taken as it is. Values that are not a number, are negative or exceed 32 bits,
    // as 99999999999 does, count as absent, and the window decides: 599 and 1000 give 640, 1940
    // gives 1200, 3700 gives 1600 and no window gives 1200. GIF and SVG pictures are asked for
    // without a width, even when the address names one.
    const struct {
        const char* url;
        std::optional<double> windowWidth;
        std::optional<uint32_t> width;
    } cases[] = {
        {"vesko://assets/uploads/a/b/photo.PNG?w=800", 1000, 800},
        {"vesko://assets/uploads/a/b/photo.PNG?w=abc", 1000, 640},
        {"vesko://assets/uploads/a/b/photo.PNG?w=-5", 1000, 640},
        {"vesko://assets/uploads/a/b/photo.PNG?w=99999999999", 1000, 640},
        {"vesko://assets/uploads/a/b/photo.PNG", 1940, 1200},
        {"vesko://assets/uploads/a/b/photo.PNG", 3700, 1600},
        {"vesko://assets/uploads/a/b/photo.PNG", 599, 640},
        {"vesko://assets/uploads/a/b/photo.PNG", std::nullopt, 1200},
        {"vesko://assets/uploads/anim.gif?w=800", 1000, std::nullopt},
        {"vesko://assets/uploads/pic.svg", 1000, std::nullopt},
        {"vesko://assets//uploads//a/b.jpg", 1000, 640},
    };
    for (const auto& c : cases) {
        m_windowWidth = c.windowWidth;
        m_core.requests.clear();
        const auto response = ask(QString::fromLatin1(c.url));
        ASSERT_TRUE(response.has_value()) << c.url;
        // Exactly one request is required before the first is read. The list is cleared for each
        // case, so a request left from the case before cannot satisfy it.
        ASSERT_EQ(m_core.requests.size(), 1u) << c.url;
        EXPECT_EQ(m_core.requests[0].width, c.width) << c.url;
        EXPECT_EQ(response->contentEncoding, "utf-8");
    }
    // The answers are dereferenced without a check because the loop above has already shown that
    // both addresses are served.
    EXPECT_EQ(ask(QStringLiteral("vesko://assets/uploads/pic.svg"))->contentType, "image/svg+xml");
    EXPECT_EQ(ask(QStringLiteral("vesko://assets/uploads/a/b/photo.PNG"))->contentType, "image/png");
    // The fake core makes no scaled copy but points at the stored file, so the bytes are the ones
    // SetUp wrote.
    EXPECT_EQ(ask(QStringLiteral("vesko://assets/uploads/a/b/photo.PNG"))->bytes, "png");
}

TEST_F(VeskoSchemeTest, BadPicturePathsAreNeverAskedOfTheCore)
{
    // Names without an ending, with nothing but an ending or with an empty one are refused, as are
    // paths that climb out of uploads/. The percent-encoded dots mean the same parent folder once
    // decoded, so they must fare no better than plain ones.
    for (const char* url : {"vesko://assets/photo", "vesko://assets/.png", "vesko://assets/photo.",
                            "vesko://assets/uploads/../secret.png",
                            "vesko://assets/uploads/%2e%2e/secret.png", "vesko://assets/"}) {
        m_core.requests.clear();
        EXPECT_FALSE(ask(QString::fromLatin1(url)).has_value()) << url;
        // The refusal has to come before the core is called: a request that was recorded and then
        // answered with nothing would fail here.
        EXPECT_TRUE(m_core.requests.empty()) << url;
    }
}

TEST_F(VeskoSchemeTest, AnAnswerOutsideUploadsOrMissingIsNotServed)
{
    // The address itself is fine and the file named by the answer exists, so only the handler's
    // check of the core's answer can refuse it.
    m_core.answerOverride = QDir(m_root).filePath(QStringLiteral("secret.png"));
    EXPECT_FALSE(ask(QStringLiteral("vesko://assets/uploads/a/b.jpg")).has_value());
    // This answer does lie inside uploads/, but no such file was written; a missing file gives no
    // answer rather than an empty one.
    m_core.answerOverride = QDir(m_root).filePath(QStringLiteral("uploads/none.png"));
    EXPECT_FALSE(ask(QStringLiteral("vesko://assets/uploads/none.png")).has_value());
}

TEST_F(VeskoSchemeTest, WebStaticServesAssetsAndBuiltPagesOnly)
{
    const auto css = ask(QStringLiteral("vesko://web-static/vesko-preview.css"));
    ASSERT_TRUE(css.has_value());
    EXPECT_EQ(css->contentType, "text/css");
    EXPECT_TRUE(ask(QStringLiteral("vesko://web-static/katex/katex.min.js")).has_value());
    EXPECT_TRUE(ask(QStringLiteral("vesko://web-static/highlight/highlight.bundle.js")).has_value());
    EXPECT_TRUE(ask(QStringLiteral("vesko://web-static/qwebchannel.js")).has_value());
    // The html-page-pieces folder is a neighbour of the served one and holds real files, so both
    // ".." forms aim at something that exists. The others have a wrong host, a wrong scheme, a
    // missing file or no file name.
    for (const char* url :
         {"vesko://web-static/missing.css", "vesko://web-static/../html-page-pieces/init.html",
          "vesko://web-static/%2e%2e/html-page-pieces/init.html", "vesko://other/vesko-preview.css",
          "https://web-static/vesko-preview.css", "vesko://web-static/"})
        EXPECT_FALSE(ask(QString::fromLatin1(url)).has_value()) << url;

    const QUrl page = PreviewPageStore::instance().put(QStringLiteral("<p>page</p>"));
    EXPECT_EQ(page.toString().section(QLatin1Char('/'), 0, 2), "vesko://web-static");
    const auto served = ask(page.toString());
    ASSERT_TRUE(served.has_value());
    EXPECT_EQ(served->bytes, "<p>page</p>");
    EXPECT_EQ(served->contentType, "text/html");
    PreviewPageStore::instance().remove(page);
    // After the removal the same address has no answer, so a page can be fetched only while the
    // store holds it.
    EXPECT_FALSE(ask(page.toString()).has_value());
}

TEST_F(VeskoSchemeTest, FontsComeOnlyFromTheirFolders)
{
    // Each host has its own folder: user-fonts reads user/fonts and web-font-faces reads
    // cache/fonts/web-faces. The last case asks one host for a file that exists only under the
    // other, so the two must not be searched together.
    const struct {
        const char* url;
        const char* type; // null: no answer
    } cases[] = {
        {"vesko://user-fonts/Face.WOFF2", "font/woff2"},
        {"vesko://user-fonts/c.ttc", "font/collection"},
        {"vesko://user-fonts/x.zzq", "application/octet-stream"},
        {"vesko://web-font-faces/f.woff", "font/woff"},
        {"vesko://user-fonts/", nullptr},
        {"vesko://user-fonts/../secret.png", nullptr},
        {"vesko://user-fonts/%2e%2e/secret.png", nullptr},
        {"vesko://user-fonts/missing.ttf", nullptr},
        {"vesko://web-font-faces/Face.WOFF2", nullptr},
    };
    for (const auto& c : cases) {
        const auto response = ask(QString::fromLatin1(c.url));
        if (c.type == nullptr) {
            EXPECT_FALSE(response.has_value()) << c.url;
        } else {
            ASSERT_TRUE(response.has_value()) << c.url;
            EXPECT_EQ(response->contentType, QString::fromLatin1(c.type)) << c.url;
        }
    }
}

TEST(PreviewOutlineMessagesTest, OnlyWholeLevelsOneToSixWithATitleBecomeItems)
{
    // Unfit entries are dropped one by one and do not spoil the list. A fractional level is cut to
    // its whole part, so 2.9 becomes 2, while a level given as text is refused. Titles are trimmed
    // first, which leaves the second entry with none.
    const QJsonArray entries = QJsonDocument::fromJson(R"([
        {"level": 7, "title": "too deep"},
        {"level": 1, "title": "   "},
        {"level": 2.9, "title": "  Kept  "},
        {"level": "2", "title": "text level"},
        "not an object"
    ])").array();
    const auto message = PreviewOutlineMessages::readOutlineList(entries);
    ASSERT_EQ(message.kind, PreviewOutlineMessages::ListKind::items);
    // The extra parentheses are needed because the preprocessor does not treat braces as grouping;
    // without them the commas inside would split the macro's arguments.
    EXPECT_EQ(message.items, (QList<PreviewOutlineItem>{{2, QStringLiteral("Kept")}}));
    // A missing value asks for the outline to be cleared, whereas a value of another type, such as
    // the number 3, is a bad message. The handlers act on the first and ignore the second.
    EXPECT_EQ(PreviewOutlineMessages::readOutlineList(QJsonValue(QJsonValue::Undefined)).kind,
              PreviewOutlineMessages::ListKind::clear);
    EXPECT_EQ(PreviewOutlineMessages::readOutlineList(QJsonValue(3)).kind,
              PreviewOutlineMessages::ListKind::invalid);

    // Null is a proper message that says no heading is active, so validity and the index are
    // reported separately. Numbers are cut as levels are, 2.7 to 2, and text is invalid.
    const auto none = PreviewOutlineMessages::readActiveIndex(QJsonValue(QJsonValue::Null));
    EXPECT_TRUE(none.valid);
    EXPECT_FALSE(none.index.has_value());
    EXPECT_EQ(PreviewOutlineMessages::readActiveIndex(QJsonValue(2.7)).index, 2);
    EXPECT_FALSE(PreviewOutlineMessages::readActiveIndex(QJsonValue(QStringLiteral("2"))).valid);
}

TEST(PreviewOutlineMessagesTest, HandlersDeliverThroughTheBridgeAndIgnoreBadMessages)
{
    PreviewPageBridge bridge;
    std::vector<std::optional<QList<PreviewOutlineItem>>> lists;
    std::vector<std::optional<int>> actives;
    // The handlers write into the two vectors through references, so what each vector holds
    // afterwards is the exact sequence of messages that got through.
    PreviewOutlineMessages::registerHandlers(
        bridge, {[&](const auto& items) { lists.push_back(items); },
                 [&](std::optional<int> index) { actives.push_back(index); }});
    // The second argument is the JSON array of the call's arguments. The outer brackets here are
    // that array and the inner ones are the outline list itself.
    bridge.call(QStringLiteral("outlineList"), QStringLiteral(R"([[{"level":1,"title":"A"}]])"));
    // A call with no argument reads as a missing value, which arrives at the handler as a list
    // without a value: clear the outline.
    bridge.call(QStringLiteral("outlineList"), QStringLiteral("[]"));
    bridge.call(QStringLiteral("outlineList"), QStringLiteral(R"(["no list"])"));
    bridge.call(QStringLiteral("outlineActiveIndex"), QStringLiteral("[null]"));
    bridge.call(QStringLiteral("outlineActiveIndex"), QStringLiteral("[1]"));
    bridge.call(QStringLiteral("outlineActiveIndex"), QStringLiteral(R"([{}])"));
    // Three calls were made and two delivered: the text argument was ignored, not turned into a
    // clear. In the same way the object sent as an active index leaves no trace in the other
    // vector.
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0], (QList<PreviewOutlineItem>{{1, QStringLiteral("A")}}));
    EXPECT_FALSE(lists[1].has_value());
    EXPECT_EQ(actives, (std::vector<std::optional<int>>{std::nullopt, 1}));
}

TEST(PreviewLinkPolicyTest, OnlyOwnPagesLoadAndWebAndMailGoOutside)
{
    using Decision = PreviewLinkPolicy::Decision;
    // The page the preview itself served. In the main frame no other address of the scheme may
    // load, and a fragment such as #intro does not make it a different page.
    const QUrl own(QStringLiteral("vesko://web-static/preview-page-1.html"));
    // The frame matters: web-static pages may load in a sub-frame but assets may not, and data
    // addresses are refused in both. Schemes are compared without regard to case, as the
    // upper-case VESKO and HTTP cases show. Of the about addresses only about:blank loads.
    const struct {
        const char* url;
        bool mainFrame;
        Decision decision;
    } cases[] = {
        {"", true, Decision::load},
        {"vesko://web-static/preview-page-1.html", true, Decision::load},
        {"vesko://web-static/preview-page-1.html#intro", true, Decision::load},
        // A note's own picture, or another page of the scheme, never becomes the page: an SVG
        // would run its script beside the web channel.
        {"vesko://assets/0123abcd.svg", true, Decision::refuse},
        {"VESKO://assets/0123abcd.svg#x", true, Decision::refuse},
        {"vesko://web-static/preview-page-2.html", true, Decision::refuse},
        {"vesko://web-static/katex/katex.min.js", true, Decision::refuse},
        {"vesko://assets/0123abcd.svg", false, Decision::refuse},
        {"vesko://web-static/frame.html", false, Decision::load},
        {"about:blank", true, Decision::load},
        {"about:config", true, Decision::refuse},
        {"https://example.com/a", true, Decision::openExternally},
        {"HTTP://example.com", true, Decision::openExternally},
        {"mailto:a@example.com", true, Decision::openExternally},
        {"file:///etc/passwd", true, Decision::refuse},
        {"javascript:alert(1)", true, Decision::refuse},
        {"data:text/html,<p>x</p>", true, Decision::refuse},
        {"data:image/svg+xml,<svg/>", false, Decision::refuse},
        {"ftp://example.com", true, Decision::refuse},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PreviewLinkPolicy::decide(QUrl(QString::fromLatin1(c.url)), c.mainFrame, own),
                  c.decision)
            << c.url << (c.mainFrame ? " (main frame)" : " (frame)");
    // Before the preview served a page, no page of the scheme loads.
    EXPECT_EQ(PreviewLinkPolicy::decide(own, true, QUrl()), Decision::refuse);
}

TEST(PreviewFontServicesTest, FilesStayInsideTheirFolderAndTheBaseHeadIsAnEmptyStyle)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("fonts"));
    QDir().mkpath(folder + QStringLiteral("/sub"));
    // A path has to start with a slash, and any dot segment rules it out. "/./a.ttf" would stay
    // inside the folder and is refused all the same.
    for (const char* path : {"", "/", "\\a.ttf", "..", "/../a.ttf", "/sub/../../a.ttf", "/./a.ttf"})
        EXPECT_FALSE(PreviewFontServices::fileInsideFolder(folder, QString::fromLatin1(path)))
            << path;
    // Only the folder sub was created, not a.ttf, so the function judges the path alone; whether
    // the file exists is for the caller to find out.
    EXPECT_EQ(PreviewFontServices::fileInsideFolder(folder, QStringLiteral("/sub/a.ttf")),
              folder + QStringLiteral("/sub/a.ttf"));
    // With no font to offer, the base service still gives the style element with its id, only
    // without rules in it.
    EXPECT_EQ(mirt::testing::await(PreviewFontServices::instance().buildPreviewFontHeadPiece({})),
              "<style id=\"vesko-preview-font\"></style>");
}

TEST(PreviewPageScriptsTest, AsyncCallsPassNamedArgumentsAsJsonAndSettleById)
{
    // The argument names become the parameters of the generated function and the values become
    // entries of a JSON array picked by index. The quotes inside the value arrive escaped, so the
    // text cannot end its string early and run as script.
    const QString script = PreviewPageScripts::asyncCallScript(
        7, QStringLiteral("await applyPreviewHtml(html);"),
        {{QStringLiteral("html"), QStringLiteral("<p>\"x\"</p>")}});
    EXPECT_TRUE(script.contains(QStringLiteral("async function (html)")));
    EXPECT_TRUE(script.contains(QStringLiteral(R"(body(["<p>\"x\"</p>"][0]))")));
    EXPECT_TRUE(script.contains(QStringLiteral("'__veskoSettle', 7, error")));
    // Names are pasted into the script as parameter names, so one that is no identifier, like "a
    // b", has to be refused before any script is built.
    EXPECT_THROW((void)PreviewPageScripts::asyncCallScript(1, QString(),
                                                           {{QStringLiteral("a b"), 1}}),
                 std::exception);

    PreviewPageBridge bridge;
    QStringList settled;
    const quint64 first = bridge.addPendingCall([&](const QString& e) { settled << e; });
    const quint64 second = bridge.addPendingCall([&](const QString& e) { settled << e; });
    // Settles the second call before the first: calls are matched by their id, not by the order in
    // which they were made.
    bridge.call(QStringLiteral("__veskoSettle"), QStringLiteral("[%1, \"boom\"]").arg(second));
    // The id was dropped when the call settled, so a repeated answer finds nothing and the
    // callback does not run twice.
    bridge.call(QStringLiteral("__veskoSettle"), QStringLiteral("[%1, \"again\"]").arg(second));
    // Ends whatever still waits, here only the first call, with the given text. That is why "gone"
    // appears once and follows "boom".
    bridge.failPendingCalls(QStringLiteral("gone"));
    EXPECT_EQ(settled, (QStringList{QStringLiteral("boom"), QStringLiteral("gone")}));
    EXPECT_EQ(bridge.pendingCallCount(), 0);
    (void)first;
}
