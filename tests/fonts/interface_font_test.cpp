/*
 * Tests how the interface font and its size are read, resolved, stored and applied. The plain
 * mapping functions are checked by direct calls, while the two notifiers are driven through an
 * in-memory preferences store: a test seeds the store, constructs the notifier, runs the event
 * loop until the stored value has arrived, and then compares state and store. The font tests also
 * share a temporary root folder whose manifest and files decide which fonts are installed.
 */
#include "fonts/font_manifest_service.h"
#include "fonts/font_notifier.h"
#include "fonts/font_paths.h"
#include "fonts/font_runtime_loader.h"
#include "fonts/ui_font_resolve.h"
#include "fonts/ui_font_scale.h"
#include "fonts/ui_font_scale_notifier.h"
#include "platform/in_memory_preferences_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>

using namespace mirt::fonts;

namespace {

// Runs the event loop until `done` holds or a generous number of turns passed.
bool spinUntil(const std::function<bool()>& done)
{
    // done() is asked before each turn, so a condition that already holds costs nothing. The sleep
    // gives work outside this thread time to finish and makes a failing wait last at least about
    // 2.5 seconds (500 times 5 ms).
    for (int i = 0; i < 500 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    // Asked once more because the last turn may have met the condition just as the count ran out.
    return done();
}

} // namespace

TEST(UiFontScale, ReadsStoredSizes)
{
    struct Case {
        std::optional<QString> stored;
        std::optional<int> size;
    };
    // Numbers are clamped to 12 to 20, so "30" gives 20 and "8" gives 12. Names must match in case
    // too: "Large" gives no size.
    const QList<Case> cases{{"30", 20},           {"8", 12},         {"16", 16},
                            {"comfortable", 16}, {"extraLarge", 20}, {"xl", 20},
                            {"Large", {}},       {"huge", {}},      {std::nullopt, {}}};
    for (const Case& c : cases) {
        EXPECT_EQ(UiFontScale::fromStorage(c.stored), c.size) << c.stored.value_or("<none>").toStdString();
    }
    // The scale is size / 12.88, and 12.88 is 14 * 0.92, so the default size of 14 ends up at 1
    // after the factor 0.92.
    EXPECT_DOUBLE_EQ(UiFontScale::resolveUserScale(14) * 0.92, 1.0);
    EXPECT_DOUBLE_EQ(UiFontScale::resolveUserScale(20), 20 / 12.88);
}

TEST(UiFontScaleNotifier, LoadsAndStoresTheClampedSize)
{
    mirt::platform::InMemoryPreferencesStore preferences;
    preferences.setString(UiFontScaleNotifier::kPreferenceKey, "large");
    UiFontScaleNotifier notifier(preferences);
    // Loading is deferred: right after construction the state is still the default, and "large"
    // becomes 18 only once events have run.
    EXPECT_EQ(notifier.state(), 14);
    EXPECT_TRUE(spinUntil([&] { return notifier.state() == 18; }));
    // 25 is above the range, so state and stored text both become 20, here without another run of
    // the event loop.
    notifier.setFontSize(25);
    EXPECT_EQ(notifier.state(), 20);
    EXPECT_EQ(preferences.getString(UiFontScaleNotifier::kPreferenceKey), "20");

    mirt::platform::InMemoryPreferencesStore unknown;
    unknown.setString(UiFontScaleNotifier::kPreferenceKey, "huge");
    UiFontScaleNotifier fallback(unknown);
    QCoreApplication::processEvents();
    // A value that cannot be read leaves the default in place, and loading must not overwrite what
    // the store held.
    EXPECT_EQ(fallback.state(), 14);
    EXPECT_EQ(unknown.getString(UiFontScaleNotifier::kPreferenceKey), "huge");
}

class FontNotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        // QFile::copy does not create folders, so the fonts folder has to exist before install()
        // runs.
        ASSERT_TRUE(QDir().mkpath(FontPaths::userFontsDir(m_root.path())));
    }

    // Installs a renamed copy of a packaged font under `fontId` in the manifest.
    void install(const QString& fontId)
    {
        const QString name = fontId + "-Regular.ttf";
        if (!QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                         FontPaths::userFontsDir(m_root.path()) + "/" + name)) {
            GTEST_SKIP() << "no DejaVu fonts on this machine";
        }
        InstalledFontEntry entry;
        entry.displayName = fontId;
        entry.files = {name, {}, {}, {}};
        (void)FontManifestService().update(m_root.path(), [&](const FontManifest& current) {
            return std::optional(FontManifestService::upsertInstalled(entry, fontId, current));
        });
    }

    QString root() const { return m_root.path(); }

    // Notifiers are locals of the test bodies, so they are destroyed before the folder and the
    // store they work on.
    QTemporaryDir m_root;
    mirt::platform::InMemoryPreferencesStore m_preferences;
};

TEST_F(FontNotifierTest, AStoredInstalledFontIsRegisteredBeforeItIsChosen)
{
    install("Chosen");
    m_preferences.setString(FontNotifier::kPreferenceKey, "Chosen");
    FontNotifier notifier(m_preferences, [this] { return root(); });
    EXPECT_EQ(notifier.state(), std::nullopt);
    ASSERT_TRUE(spinUntil([&] { return notifier.state().has_value(); }));
    EXPECT_EQ(notifier.state(), "Chosen");
    // Once the state names the font it must already be registered, or text could be laid out with
    // a family Qt does not know yet.
    EXPECT_TRUE(FontRuntimeLoader::isLoaded("Chosen"));
    // The current font stays while it is available and goes once it is not.
    notifier.clearIfUnavailable({"Chosen", "Other"});
    EXPECT_EQ(notifier.state(), "Chosen");
    notifier.clearIfUnavailable({"Other"});
    EXPECT_TRUE(spinUntil([&] { return !notifier.state().has_value(); }));
    EXPECT_EQ(m_preferences.getString(FontNotifier::kPreferenceKey), "system");
}

TEST_F(FontNotifierTest, AStoredFontThatIsGoneFallsBackToTheSystemFont)
{
    m_preferences.setString(FontNotifier::kPreferenceKey, "Removed");
    FontNotifier notifier(m_preferences, [this] { return root(); });
    // The state is empty from the start, so waiting for that would succeed at once; only the
    // rewritten preference shows that the stored font was looked up and rejected.
    EXPECT_TRUE(spinUntil([&] {
        return m_preferences.getString(FontNotifier::kPreferenceKey) == QStringLiteral("system");
    }));
    EXPECT_EQ(notifier.state(), std::nullopt);
}

TEST_F(FontNotifierTest, SettingAFontStoresItOrTheSystemFont)
{
    install("Picked");
    FontNotifier notifier(m_preferences, [this] { return root(); });
    notifier.setFont(QStringLiteral("Picked"));
    ASSERT_TRUE(spinUntil([&] { return notifier.state() == QStringLiteral("Picked"); }));
    EXPECT_EQ(m_preferences.getString(FontNotifier::kPreferenceKey), "Picked");
    notifier.setFont(QStringLiteral("NotInstalled"));
    ASSERT_TRUE(spinUntil([&] { return !notifier.state().has_value(); }));
    EXPECT_EQ(m_preferences.getString(FontNotifier::kPreferenceKey), "system");
}

TEST(UiFontResolve, ResolvesFamiliesAndCapsHeavyWeights)
{
    const QString system = UiFontResolve::systemUiFamily();
    EXPECT_EQ(UiFontResolve::resolve(QStringLiteral("  noto ")),
              (UiFontResolution{"noto", QStringList{system}}));
    EXPECT_EQ(UiFontResolve::resolve(QString()), (UiFontResolution{system, std::nullopt}));
    EXPECT_EQ(UiFontResolve::resolve(std::nullopt), (UiFontResolution{system, std::nullopt}));

    const auto theme = UiFontResolve::applyToTheme(mirt::ui_kit::AppTheme::base(mirt::ui_kit::AppBrightness::light),
                                                   QStringLiteral("noto"));
    EXPECT_EQ(theme.fontFamily, "noto");
    EXPECT_EQ(theme.fontFallbacks, QStringList{system});
    // Weights above 500 are lowered to 500, so 700 and 600 both give 500 while 400 stays. The
    // theme has to agree with normalizeUiFontWeight, checked below.
    EXPECT_EQ(theme.fontOfSize(14, 700).weight(), 500);
    EXPECT_EQ(theme.fontOfSize(14, 600).weight(), 500);
    EXPECT_EQ(theme.fontOfSize(14, 400).weight(), 400);
    for (const auto& [weight, expected] : QList<std::pair<int, int>>{{700, 500}, {600, 500}, {500, 500}, {400, 400}}) {
        EXPECT_EQ(UiFontResolve::normalizeUiFontWeight(weight), expected);
    }
}

TEST(UiFontResolve, KeepsFallbacksAfterAnOverride)
{
    // Names are trimmed, and blanks and repeats dropped. When nothing remains, as with " " below,
    // the result is no list rather than an empty one.
    EXPECT_EQ(UiFontResolve::fallbackAfterOverride(QStringLiteral("Code"), QStringLiteral("Code"),
                                                   QStringList{"A", " A ", "", "B"}),
              (QStringList{"A", "B"}));
    EXPECT_EQ(UiFontResolve::fallbackAfterOverride(QStringLiteral("Code"), QStringLiteral("Code"),
                                                   QStringList{" "}),
              std::nullopt);
    // The first family is absent here, and the second becomes the only fallback; above, where both
    // are "Code", it is not added.
    EXPECT_EQ(UiFontResolve::fallbackAfterOverride(std::nullopt, QStringLiteral("Base"), std::nullopt),
              (QStringList{"Base"}));
}
