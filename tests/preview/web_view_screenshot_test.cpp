// The full-page screenshot without a web view: the tile plan, the proposed file name and
// folder, the page readings, and a capture driven on a fake clock through a scripted off-screen view —
// the 60-second limit, six empty grabs, a controller that never comes, and tiles of a
// coloured-band page joined by the real core without a doubled band at the seam.

#include "../core_bridge/await_task.h"

#include "core_bridge/core_lib.h"
#include "platform/fake_clock.h"
#include "platform/fake_file_dialogs.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/localized_text.h"
#include "preview/note_preview_screenshot.h"
#include "preview/screenshot_file_name.h"
#include "preview/screenshot_page_readings.h"
#include "preview/screenshot_surface.h"
#include "preview/screenshot_tile_plan.h"
#include "preview/web_view_screenshot.h"

#include <QBuffer>
#include <QDir>
#include <QColor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include "platform/localized_text.h"

#include <gtest/gtest.h>

using namespace mirt::preview;
using namespace std::chrono_literals;

namespace {

// Matched by its exact text in answer(), which then records that the capture has injected its
// ready script.
constexpr const char* kReadyScript = "/* ready */";

// An off-screen view that answers the capture's scripts from a page model: the page's height,
// the viewport, the scroll position (clamped like a browser) and the device pixel ratio. Grabs
// come from `render` (none: empty).
class ScriptedSurface final : public ScreenshotSurface {
public:
    bool controller = true;
    int pageHeight = 1000;
    // Set at creation by the fixture's makeSurface and later by setViewportHeight(). It also
    // limits how far the page can scroll.
    int viewport = 0;
    int scrollY = 0;
    QVariant ratio = 1;
    std::function<QByteArray(int scrollY, int viewport)> render;
    // Kept so that a test can play the page and report its size at a moment of its own choosing.
    ReadyHandler ready;
    bool injected = false;
    bool removed = false;
    int grabs = 0;

    [[nodiscard]] bool hasController() const override { return controller; }
    void setReadyHandler(ReadyHandler handler) override { ready = std::move(handler); }
    // Completes without suspending, as do evaluate() and nextFrame(), so the capture runs on
    // inside the caller until it waits for the clock, the ready report or the core.
    QCoro::Task<std::optional<QString>> waitUntilLoaded(mirt::platform::Clock&, std::optional<QString>) override
    {
        co_return std::nullopt;
    }
    QCoro::Task<QVariant> evaluate(QString script) override
    {
        co_return answer(script);
    }
    void setViewportHeight(int height) override { viewport = height; }
    QCoro::Task<void> nextFrame() override { co_return; }
    QByteArray grabPng() override
    {
        // Counted before rendering, so an empty grab is counted as an attempt too.
        ++grabs;
        return render ? render(scrollY, viewport) : QByteArray();
    }
    void remove() override { removed = true; }

private:
    // Scripts are recognised by exact text. One that matches nothing here yields an invalid
    // QVariant and changes nothing.
    QVariant answer(const QString& script)
    {
        if (script == QLatin1String(kReadyScript)) {
            injected = true;
            return {};
        }
        if (script == QLatin1String(ScreenshotPageReadings::kInnerHeightScript))
            return viewport;
        if (script == QLatin1String(ScreenshotPageReadings::kScrollYScript))
            return scrollY;
        if (script == QLatin1String(ScreenshotPageReadings::kDevicePixelRatioScript))
            return ratio;
        // The size travels as JSON text, not as an object. The width is fixed at 40, the width
        // start() asks for.
        if (script == QLatin1String(ScreenshotPageReadings::kMeasureScript))
            return QString::fromUtf8(QJsonDocument(QJsonObject{{"width", 40}, {"height", pageHeight}})
                                         .toJson(QJsonDocument::Compact));
        // Only this spelling moves the page. If the capture words its scroll differently, scrollY
        // stays put and later tiles show the wrong rows.
        static const QRegularExpression scrollTo(QStringLiteral("^window\\.scrollTo\\(0, (\\d+)\\);$"));
        // A 5000 pixel page in a 2048 viewport cannot scroll past 2952, so a request for 4096 ends
        // there. The inner max keeps the upper bound from falling below zero when the page is
        // shorter than the viewport, which std::clamp does not allow.
        if (const QRegularExpressionMatch match = scrollTo.match(script); match.hasMatch())
            scrollY = std::clamp(match.captured(1).toInt(), 0, std::max(0, pageHeight - viewport));
        return {};
    }
};

// The outcome of a capture started with start().
struct CaptureRun {
    // Set on success and on failure alike, so a test has to look at error to tell the two apart.
    bool done = false;
    QString path;
    QString error;
};

// Turns the task's exception into text a test can compare. The run is held by reference across the
// wait and must outlive this coroutine; done is set last, once path or error is filled in.
QCoro::Task<void> collect(QCoro::Task<QString> task, CaptureRun& run)
{
    try {
        run.path = co_await task;
    } catch (const std::exception& error) {
        run.error = QString::fromUtf8(error.what());
    }
    run.done = true;
}

// Wraps the JSON text in a string value, the shape in which the tests hand a size to the ready
// handler.
QJsonValue sizeArgument(int width, int height)
{
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"width", width}, {"height", height}})
                                 .toJson(QJsonDocument::Compact));
}

class WebViewScreenshotTest : public ::testing::Test {
protected:
    // Time passes only when a test advances it, so the long limits can be checked to the
    // millisecond without real waiting.
    mirt::platform::FakeClock m_clock{1'000'000};
    QTemporaryDir m_root;
    // Shared with the capture, so a test can still read the counters and flags after the capture
    // has let go of the view.
    std::shared_ptr<ScriptedSurface> m_surface = std::make_shared<ScriptedSurface>();
    CaptureRun m_run;
    std::optional<QCoro::Task<void>> m_task;

    // The core is left empty by default, since only the test that joins tiles needs one.
    void start(std::function<mirt::core_bridge::CoreLibApi&()> core = {})
    {
        // This object is a local and is gone when start() returns, while the capture may still be
        // suspended in m_task. The callbacks reach the fixture through this, so the fixture has to
        // outlive the capture.
        WebViewScreenshot screenshot(WebViewScreenshot::Services{
            .clock = m_clock,
            .core = std::move(core),
            .documentsRoot = [this] { return m_root.path(); },
            .makeSurface = [this](QWidget*, const QString&, int, int height) -> std::shared_ptr<ScreenshotSurface> {
                // The view starts at the height it was asked for, so the inner-height script
                // reports a matching value from the start.
                m_surface->viewport = height;
                return m_surface;
            },
            .readyScript = [] { return QString::fromLatin1(kReadyScript); },
        });
        m_task.emplace(collect(screenshot.captureFullPage(nullptr, QStringLiteral("<p>page</p>"), 40, std::nullopt),
                               m_run));
    }

    // Advances the clock in small steps while the capture waits on it, and only lets events in
    // while it waits for the core (the overall time-out is the one timer left then), until the
    // capture ends.
    void runToEnd()
    {
        // Limits the loop in real time, so a capture that never ends fails the test instead of
        // hanging it. The fake clock cannot do this, as the loop itself moves it.
        QElapsedTimer guard;
        guard.start();
        while (!m_run.done && guard.elapsed() < 60'000) {
            // The core works in real time. Advancing 10 ms on every pass while waiting for it
            // would use up the 60 second limit in 6000 passes, perhaps before the core has
            // answered.
            if (m_clock.activeTimerCount() > 1)
                m_clock.advance(10ms);
            QCoreApplication::processEvents();
        }
        // A fatal assertion in a helper returns from the helper only; the calling test still goes
        // on to its own checks.
        ASSERT_TRUE(m_run.done);
    }
};

// One core serves the whole test process. The second static makes its initialisation run and be
// awaited once, on the first call, and it comes after lib because it uses it.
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

} // namespace

// The viewport is the page height, at most 2048. The last offset is pulled back so that its tile
// ends at the page's bottom: for 5000 it is 5000 - 2048 = 2952, not 4096, and that tile overlaps
// the one before. 6144 is exactly three viewports, so nothing overlaps, while 2049 needs a second
// tile for a single row.
TEST(ScreenshotTilePlanTest, TilesCoverThePageAndTheLastOneEndsAtTheBottom)
{
    struct Case {
        int total;
        QList<int> offsets;
        int viewport;
        bool stitched;
    };
    const Case cases[] = {
        {1500, {0}, 1500, false},
        {2048, {0}, 2048, false},
        {2049, {0, 1}, 2048, true},
        {5000, {0, 2048, 2952}, 2048, true},
        {6144, {0, 2048, 4096}, 2048, true},
    };
    for (const Case& c : cases) {
        const int viewport = ScreenshotTilePlan::viewportHeight(c.total);
        EXPECT_EQ(viewport, c.viewport) << c.total;
        EXPECT_EQ(ScreenshotTilePlan::offsets(c.total, viewport), c.offsets) << c.total;
        EXPECT_EQ(ScreenshotTilePlan::needsStitch(c.total, viewport), c.stitched) << c.total;
    }
}

// The limit is compared before rounding, but the message cuts the fraction off: 10000 passes,
// while 10000.5 is refused and shown as 10000.
TEST(ScreenshotTilePlanTest, PagesAboveTenThousandPixelsAreRefusedInTheInterfacesLanguage)
{
    using mirt::platform::ActiveLocalization;
    using mirt::platform::LocalizationKind;
    EXPECT_EQ(ScreenshotTilePlan::heightRefusal(10000), std::nullopt);
    EXPECT_EQ(ScreenshotTilePlan::heightRefusal(12345.9),
              QStringLiteral("The page is too tall for a screenshot (12345 px, at most 10000 px)"));
    // The language is a process-wide setting, so it is cleared again at the end; other tests here
    // compare English messages.
    ActiveLocalization::instance().setKind(LocalizationKind::ZhCn);
    EXPECT_EQ(ScreenshotTilePlan::heightRefusal(10000.5),
              QStringLiteral("NotePreviewScreen: 页面高度超过限制（10000 > 10000），无法截图"));
    EXPECT_EQ(ScreenshotTilePlan::heightRefusal(12345.9),
              QStringLiteral("NotePreviewScreen: 页面高度超过限制（12345 > 10000），无法截图"));
    ActiveLocalization::instance().setKind(std::nullopt);
}

// The title is trimmed, each character not allowed in file names becomes one underscore, and the
// result is cut to 80 characters before the extension is added. A blank title falls back to
// "screenshot", and a picture path without an extension to ".png".
TEST(ScreenshotFileNameTest, TheTitleBecomesASafeNameWithThePicturesExtension)
{
    const QString hundred(100, QLatin1Char('n'));
    const struct {
        QString title;
        QString path;
        QString expected;
    } cases[] = {
        {"Trip notes", "/c/1.png", "Trip notes.png"},
        {"  a/b:c  ", "/c/output.jpg", "a_b_c.jpg"},
        {"\\/:*?\"<>|", "/c/1.png", "_________.png"},
        {hundred, "/c/1.png", QString(80, QLatin1Char('n')) + ".png"},
        {"", "/c/output.jpg", "screenshot.jpg"},
        {"   ", "/c/1.png", "screenshot.png"},
        {"Plain", "/c/picture", "Plain.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenshotFileName::suggested(c.title, c.path), c.expected) << c.title.toStdString();
}

// An empty last folder counts as none, and a trailing slash is dropped from the answer. The home
// folder is never created here, so it is returned without having to exist.
TEST(ScreenshotFileNameTest, TheSaveDialogOpensInTheLastFolderStillThereElsePicturesElseHome)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString last = dir.filePath("last");
    const QString pictures = dir.filePath("Pictures");
    const QString home = dir.filePath("home");
    ASSERT_TRUE(QDir().mkpath(last) && QDir().mkpath(pictures));
    const QString gone = dir.filePath("gone");
    const struct {
        std::optional<QString> lastUsed;
        QString pictures;
        QString expected;
    } cases[] = {
        {last, pictures, last},
        {last + "/", pictures, last},
        {gone, pictures, pictures},
        {std::nullopt, pictures, pictures},
        {QString(), pictures, pictures},
        {std::nullopt, gone, home},
        {std::nullopt, QString(), home},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScreenshotFileName::initialFolder(c.lastUsed, c.pictures, home), c.expected)
            << c.lastUsed.value_or("none").toStdString() << " / " << c.pictures.toStdString();
}

// The save dialog of the screenshot action, in a home folder of its own.
class ScreenshotSaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        // Qt derives the Pictures folder from HOME and from the user-dirs file in the config
        // folder, so both are redirected to keep the test away from the user's own folders.
        m_savedHome = qgetenv("HOME");
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(".config").toUtf8());
        m_picture = m_home.filePath("1.png");
        QFile file(m_picture);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("png bytes");
    }
    void TearDown() override
    {
        qputenv("HOME", m_savedHome);
        qputenv("XDG_CONFIG_HOME", m_savedConfig);
    }

    // The answer has to be queued before the call, because the dialog is asked during it. nullopt
    // plays a cancelled dialog.
    std::optional<QString> save(mirt::platform::PreferencesStore* preferences, std::optional<QString> answer)
    {
        m_dialogs.queueAnswer(std::move(answer));
        return mirt::testing::await(
            NotePreviewScreenshot::saveToUserChosenLocation(m_dialogs, preferences, m_picture, "Trip"));
    }
    // Valid only after a save(), since the list of requests must not be empty.
    QString lastFolderAsked() const { return m_dialogs.saveRequests().constLast().directory; }

    QTemporaryDir m_home;
    QByteArray m_savedHome;
    QByteArray m_savedConfig;
    QString m_picture;
    mirt::platform::FakeFileDialogs m_dialogs;
};

TEST_F(ScreenshotSaveTest, TheDialogOpensInPicturesThenWhereThePictureWasLastSaved)
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Checks that the redirected HOME took effect before mkpath creates anything, which could
    // otherwise happen in the real home folder.
    ASSERT_TRUE(pictures.startsWith(m_home.path())) << pictures.toStdString();
    ASSERT_TRUE(QDir().mkpath(pictures));
    mirt::platform::InMemoryPreferencesStore preferences;

    EXPECT_EQ(save(&preferences, std::nullopt), std::nullopt);
    EXPECT_EQ(lastFolderAsked(), pictures);

    const QString elsewhere = m_home.filePath("shots");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    // The folder is remembered only after the dialog has been answered, so this save still opens
    // in Pictures and the next one opens in the new folder.
    EXPECT_EQ(save(&preferences, elsewhere + "/Trip.png"), elsewhere + "/Trip.png");
    EXPECT_EQ(lastFolderAsked(), pictures);
    EXPECT_EQ(save(&preferences, std::nullopt), std::nullopt);
    EXPECT_EQ(lastFolderAsked(), elsewhere);

    // A cancelled dialog keeps the folder; a store that fails neither blocks the save nor
    // remembers anything.
    EXPECT_EQ(save(&preferences, std::nullopt), std::nullopt);
    EXPECT_EQ(lastFolderAsked(), elsewhere);
    mirt::platform::InMemoryPreferencesStore failing;
    failing.setFailing(true);
    // This store is separate and unreadable, so the dialog falls back to Pictures even though the
    // other store remembers a folder.
    EXPECT_EQ(save(&failing, elsewhere + "/Again.png"), elsewhere + "/Again.png");
    EXPECT_EQ(lastFolderAsked(), pictures);
    // The returned path alone would not prove a save, so the bytes of the copy are compared too.
    QFile copy(elsewhere + "/Again.png");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), QByteArray("png bytes"));
}

// A ratio that is zero, negative, missing or not a number becomes 1, which keeps later scaling
// usable. Integers have no such default: a fraction is cut off, so 2048.7 gives 2048, and
// unreadable values give nullopt.
TEST(ScreenshotPageReadingsTest, RatiosAndIntegersAreReadLeniently)
{
    const struct {
        QVariant value;
        double ratio;
    } ratios[] = {{QStringLiteral("2"), 2.0}, {2, 2.0}, {1.5, 1.5}, {0, 1.0},
                  {QVariant(), 1.0},          {-3, 1.0}, {QStringLiteral("wide"), 1.0}};
    for (const auto& c : ratios)
        EXPECT_DOUBLE_EQ(ScreenshotPageReadings::devicePixelRatio(c.value), c.ratio) << c.value.toString().toStdString();

    EXPECT_EQ(ScreenshotPageReadings::integer(2048.7), 2048);
    EXPECT_EQ(ScreenshotPageReadings::integer(QStringLiteral("17")), 17);
    EXPECT_EQ(ScreenshotPageReadings::integer(QVariant()), std::nullopt);
    EXPECT_EQ(ScreenshotPageReadings::integer(QStringLiteral("x")), std::nullopt);

    // The object may arrive wrapped in an extra pair of quotes whose inner quotes are not escaped,
    // so the wrapper is not itself valid JSON. A size without a height is refused whole.
    EXPECT_EQ(ScreenshotPageReadings::measurement(QStringLiteral("\"{\"width\": 300, \"height\": 4500.5}\"")),
              (PageSize{300, 4500.5}));
    EXPECT_EQ(ScreenshotPageReadings::measurement(QStringLiteral("{\"width\": 300}")), std::nullopt);
}

TEST_F(WebViewScreenshotTest, WithoutAReadyCallTheCaptureTimesOutAfterSixtySecondsAndDropsTheView)
{
    start();
    // Already true here because the capture runs without suspending up to its wait for the ready
    // report.
    ASSERT_TRUE(m_surface->injected);
    // The two steps fix the limit exactly: still running at 59,999 ms, ended at 60,000 ms.
    m_clock.advance(59'999ms);
    EXPECT_FALSE(m_run.done);
    m_clock.advance(1ms);
    ASSERT_TRUE(m_run.done);
    EXPECT_EQ(m_run.error, QStringLiteral("WebViewScreenshot timeout（60 seconds）"));
    EXPECT_TRUE(m_surface->removed);

    // A page that reports ready afterwards changes nothing.
    m_surface->ready(sizeArgument(40, 800));
    m_clock.advance(10s);
    EXPECT_EQ(m_surface->grabs, 0);
}

TEST_F(WebViewScreenshotTest, SixEmptyGrabsFailTheCapture)
{
    // No render function is set, so every grab comes back empty until the attempts are used up.
    // The 1500 pixel page fits in one viewport, so all attempts go to the same tile.
    start();
    m_surface->pageHeight = 1500;
    m_surface->ready(sizeArgument(40, 1500));
    runToEnd();
    EXPECT_EQ(m_run.error, QStringLiteral("The screenshot came out empty"));
    EXPECT_EQ(m_surface->grabs, WebViewScreenshot::kGrabAttempts);
    EXPECT_EQ(m_surface->viewport, 1500);
    EXPECT_TRUE(m_surface->removed);
}

TEST_F(WebViewScreenshotTest, AViewWithoutControllerFailsAfterThirtyWaits)
{
    m_surface->controller = false;
    start();
    // Giving up at 6,000 ms, far before the overall limit, gives this failure its own message. The
    // script is not injected, since there is no controller to run it.
    m_clock.advance(5'999ms);
    EXPECT_FALSE(m_run.done);
    m_clock.advance(1ms);
    ASSERT_TRUE(m_run.done);
    EXPECT_EQ(m_run.error, QStringLiteral("The page for the screenshot did not start in time"));
    EXPECT_TRUE(m_surface->removed);
    EXPECT_FALSE(m_surface->injected);
}

TEST_F(WebViewScreenshotTest, AMissingSizeFailsTheCapture)
{
    start();
    // An undefined value plays a page that calls ready without an argument. The capture fails
    // within this call, with no clock step or event needed.
    m_surface->ready(QJsonValue(QJsonValue::Undefined));
    ASSERT_TRUE(m_run.done);
    EXPECT_EQ(m_run.error, QStringLiteral("The page did not report its size"));
}

TEST_F(WebViewScreenshotTest, APageThatFitsIsOnePngWithoutStitching)
{
    QImage page(40, 1500, QImage::Format_RGB32);
    page.fill(QColor(0x33, 0x99, 0x66));
    m_surface->pageHeight = 1500;
    // Cuts out the part of the page that the view would show. The ratio is 1 here, so logical and
    // picture pixels are the same.
    m_surface->render = [page](int scrollY, int viewport) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        page.copy(0, scrollY, page.width(), viewport).save(&buffer, "PNG");
        return png;
    };
    // A leftover of an earlier capture is cleared first.
    const QString folder = WebViewScreenshot::scratchFolder(m_root.path());
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile stale(folder + QStringLiteral("/output.jpg"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    start();
    m_surface->ready(sizeArgument(40, 1500));
    runToEnd();
    EXPECT_EQ(m_run.error, QString());
    // With a single tile, the tile itself is the result. Nothing writes output.jpg in this run, so
    // its absence below shows that the old one was deleted.
    EXPECT_EQ(m_run.path, folder + QStringLiteral("/1.png"));
    EXPECT_EQ(QImage(m_run.path).size(), QSize(40, 1500));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/output.jpg")));
    EXPECT_TRUE(m_surface->removed);
}

TEST_F(WebViewScreenshotTest, TilesOfABandedPageStitchWithTheRealCoreWithoutADoubledBand)
{
    // 5000 logical pixels in 20 bands of 250, each its own colour, at a device pixel ratio of 2
    // (reported as the text "2").
    constexpr int kTotal = 5000;
    constexpr int kBand = 250;
    constexpr int kRatio = 2;
    // Neighbouring bands are 37 degrees of hue apart and, since 37 and 360 share no factor, no two
    // of the 20 bands have the same hue. A shift by one band therefore shows.
    auto bandColour = [](int band) { return QColor::fromHsv((band * 37) % 360, 255, 230); };
    QImage page(40 * kRatio, kTotal * kRatio, QImage::Format_RGB32);
    for (int band = 0; band < kTotal / kBand; ++band)
        for (int y = band * kBand * kRatio; y < (band + 1) * kBand * kRatio; ++y)
            for (int x = 0; x < page.width(); ++x)
                page.setPixelColor(x, y, bandColour(band));
    m_surface->pageHeight = kTotal;
    m_surface->ratio = QStringLiteral("2");
    QList<int> grabbedAt;
    // Captures locals by reference, so the view must not be grabbed after the test body ends.
    m_surface->render = [&page, &grabbedAt](int scrollY, int viewport) {
        grabbedAt << scrollY;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // The scroll position is in logical pixels and the picture in device pixels: offset 2952
        // starts at row 5904, and 4096 rows from there end at 10000, the bottom of the page.
        page.copy(0, scrollY * kRatio, page.width(), viewport * kRatio).save(&buffer, "PNG");
        return png;
    };

    start([]() -> mirt::core_bridge::CoreLibApi& { return realCore().api(); });
    m_surface->ready(sizeArgument(40, kTotal));
    runToEnd();
    ASSERT_EQ(m_run.error, QString());
    // The last tile repeats 4096 - 2952 = 1144 logical pixels of the second, or 2288 device rows,
    // which the join has to leave out.
    EXPECT_EQ(grabbedAt, (QList<int>{0, 2048, 2952}));
    const QString folder = WebViewScreenshot::scratchFolder(m_root.path());
    EXPECT_EQ(m_run.path, folder + QStringLiteral("/output.jpg"));
    for (const char* tile : {"/1.png", "/2.png", "/3.png"})
        EXPECT_TRUE(QFile::exists(folder + QLatin1String(tile))) << tile;

    const QImage joined(m_run.path);
    // Tiles simply placed under each other would be 3 * 4096 = 12288 rows high instead of 10000.
    ASSERT_EQ(joined.height(), kTotal * kRatio);
    ASSERT_EQ(joined.width(), 40 * kRatio);
    // Every band sits where the page has it: a doubled band would shift those below the seam.
    for (int band = 0; band < kTotal / kBand; ++band) {
        // Samples at 10, 125 and 240 of each 250 pixel band stay clear of its edges, where JPEG
        // compression mixes neighbouring colours.
        for (const int inside : {10, kBand / 2, kBand - 10}) {
            const QColor seen = joined.pixelColor(joined.width() / 2, (band * kBand + inside) * kRatio);
            const QColor want = bandColour(band);
            // The tolerance allows for JPEG loss. Neighbouring bands differ by about 142 in this
            // sum (37/60 of 230), so a wrong band cannot pass.
            EXPECT_LE(std::abs(seen.red() - want.red()) + std::abs(seen.green() - want.green()) +
                          std::abs(seen.blue() - want.blue()),
                      30)
                << "band " << band << " at " << inside;
        }
    }
}
