// The "vesko://" scheme's rules: which picture paths are served, the width asked of the core,
// the web-static paths (and every way out of the folder), and the content types.

#include "preview/vesko_scheme_rules.h"

#include <gtest/gtest.h>

using mirt::preview::VeskoSchemeRules;

// A path counts as a picture only when its last part has both a name and a known extension:
// "/.png" lacks the name, "/photo." lacks the extension, and "/notes.txt" has one that is not a
// picture's. Letter case is ignored ("P.HEIC"), and doubled slashes do not matter as long as a
// file name follows them.
TEST(VeskoSchemeRules, SupportedPicturePaths)
{
    const struct {
        const char* path;
        bool supported;
    } cases[] = {
        {"/uploads/photo.png", true}, {"//a//b.jpg", true}, {"/x/P.HEIC", true},
        {"/photo", false},            {"/.png", false},     {"/photo.", false},
        {"", false},                  {"///", false},       {"/notes.txt", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VeskoSchemeRules::isSupportedVeskoAssetPath(QString::fromUtf8(c.path)),
                  c.supported)
            << c.path;
    }
}

// The accepted range ends at 4096, and a width outside it is refused, not clamped: 4097 and 0 both
// give nullopt, as do missing, empty and non-numeric values. 99999999999 does not fit an int, so
// it must not come back wrapped into some other width.
TEST(VeskoSchemeRules, WidthFromAddress)
{
    const struct {
        const char* url;
        std::optional<int> width;
    } cases[] = {
        {"vesko://assets/uploads/a.png?w=800", 800},
        {"vesko://assets/uploads/a.png?w=4096", 4096},
        {"vesko://assets/uploads/a.png?w=abc", std::nullopt},
        {"vesko://assets/uploads/a.png?w=", std::nullopt},
        {"vesko://assets/uploads/a.png", std::nullopt},
        {"vesko://assets/uploads/a.png?w=-5", std::nullopt},
        {"vesko://assets/uploads/a.png?w=0", std::nullopt},
        {"vesko://assets/uploads/a.png?w=4097", std::nullopt},
        {"vesko://assets/uploads/a.png?w=99999999999", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VeskoSchemeRules::extractWidthFromUrl(QUrl(QString::fromUtf8(c.url))), c.width)
            << c.url;
    }
}

// The rows bracket the steps without fixing the exact thresholds: 640 gives way to 1200 somewhere
// between 1000 and 1940, and 1200 to 1600 between 3636 and 3700.
TEST(VeskoSchemeRules, WidthByScreenAndThumbnailSkip)
{
    const struct {
        double logicalWidth;
        int width;
    } cases[] = {{400, 640}, {1000, 640}, {1940, 1200}, {3636, 1200}, {3700, 1600}, {700, 640}};
    for (const auto& c : cases) {
        EXPECT_EQ(VeskoSchemeRules::selectWidthByLogicalScreenWidth(c.logicalWidth), c.width)
            << c.logicalWidth;
    }
    // The extension has to be read without regard to case and before the query, since "b.svg?w=9"
    // does not end in ".svg".
    EXPECT_TRUE(VeskoSchemeRules::shouldSkipVeskoImageThumbnail("vesko://assets/uploads/a.GIF"));
    EXPECT_TRUE(VeskoSchemeRules::shouldSkipVeskoImageThumbnail("vesko://assets/u/b.svg?w=9"));
    EXPECT_FALSE(VeskoSchemeRules::shouldSkipVeskoImageThumbnail("vesko://assets/u/c.png"));
}

// An empty result means the address is refused. Escapes are judged in decoded form: "%61" becomes
// "a", while "%2E%2E%2Fsecret" becomes "../secret" and must be caught like the plain spelling. The
// last two rows change only the host or the scheme, so both have to match.
TEST(VeskoSchemeRules, WebStaticPathsStayInTheirFolder)
{
    const struct {
        const char* url;
        const char* asset;
    } cases[] = {
        {"vesko://web-static/vesko-preview.css", "assets/web-static/vesko-preview.css"},
        {"vesko://web-static/css/a.css", "assets/web-static/css/a.css"},
        {"vesko://web-static//css/./a.css", "assets/web-static/css/a.css"},
        {"vesko://web-static/css/%61.css", "assets/web-static/css/a.css"},
        {"vesko://web-static/../secret", ""},
        {"vesko://web-static/css/../../secret", ""},
        {"vesko://web-static/%2e%2e/secret", ""},
        {"vesko://web-static/%2E%2E%2Fsecret", ""},
        {"vesko://web-static/", ""},
        {"vesko://assets/vesko-preview.css", ""},
        {"file://web-static/vesko-preview.css", ""},
    };
    for (const auto& c : cases) {
        // QString compares null and empty as equal, so a refusal may return either.
        EXPECT_EQ(VeskoSchemeRules::webStaticAssetPath(QUrl(QString::fromUtf8(c.url))),
                  QString::fromUtf8(c.asset))
            << c.url;
    }
}

TEST(VeskoSchemeRules, ContentTypes)
{
    const struct {
        const char* path;
        const char* type;
    } fonts[] = {{"/f/A.WOFF2", "font/woff2"},  {"/f/a.woff", "font/woff"},
                 {"/f/a.otf", "font/otf"},      {"/f/a.ttc", "font/collection"},
                 {"/f/a.ttf", "font/ttf"},      {"/f/a.unknownext", "application/octet-stream"}};
    for (const auto& c : fonts) {
        EXPECT_EQ(VeskoSchemeRules::fontMimeType(QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.type))
            << c.path;
    }
    // Each kind has its own fallback for an unknown extension: fonts become a plain byte stream,
    // pictures JPEG and web-static files plain text.
    EXPECT_EQ(VeskoSchemeRules::imageContentType("/u/a.SVG"), "image/svg+xml");
    EXPECT_EQ(VeskoSchemeRules::imageContentType("/u/a.png"), "image/png");
    EXPECT_EQ(VeskoSchemeRules::imageContentType("/u/a.noext"), "image/jpeg");
    EXPECT_EQ(VeskoSchemeRules::webStaticContentType("assets/web-static/a.css"), "text/css");
    EXPECT_EQ(VeskoSchemeRules::webStaticContentType("assets/web-static/a.zzq"), "text/plain");
}
