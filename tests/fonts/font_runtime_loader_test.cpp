/*
 * Exercises the runtime font loader: choosing which files to register, listing a folder, and
 * registering real font files under an id. The fixture gives its tests a fresh documents root,
 * place copies a system font there under the name wanted, and outcome turns the returned future
 * into a message. Loading goes through static calls and a loaded id stays known, so the loading
 * tests use different ids; reusing one would let a test pass on another's registration.
 */
#include "fonts/font_load_error.h"
#include "fonts/font_paths.h"
#include "fonts/font_runtime_loader.h"
#include "font_test_support.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

using mirt::fonts::FontLoadError;
using mirt::fonts::FontPaths;
using mirt::fonts::FontRuntimeLoader;
using mirt::fonts::FontVariantFiles;

namespace {

const QString kDejaVu = QStringLiteral("/usr/share/fonts/truetype/dejavu/");

class FontRuntimeLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running. The filesToRegister test needs no
        // fixture, as it handles names only.
        if (!QFile::exists(kDejaVu + "DejaVuSans.ttf")) {
            GTEST_SKIP() << "no DejaVu fonts on this machine";
        }
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(folder()));
    }

    QString folder() const { return FontPaths::userFontsDir(m_root.path()); }

    // A renamed copy of a packaged free font in the user fonts folder.
    void place(const QString& name, const QString& source = QStringLiteral("DejaVuSans.ttf"))
    {
        ASSERT_TRUE(QFile::copy(kDejaVu + source, folder() + "/" + name));
    }

    // Waits for a registration; the error message, or empty on success.
    static QString outcome(QFuture<void> future)
    {
        // Events are processed while waiting so that work queued to this thread can run; blocking
        // here right away could leave such work undone and the future unfinished.
        while (!future.isFinished()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        try {
            // The future is finished by now, so this returns at once or rethrows the exception
            // stored in it.
            future.waitForFinished();
        } catch (const FontLoadError& error) {
            return error.message();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
        return {};
    }

    QTemporaryDir m_root;
};

} // namespace

TEST(FontRuntimeLoaderFiles, ListsWhatToRegisterInOrder)
{
    struct Case {
        const char* what;
        FontVariantFiles declared;
        QStringList onDisk;
        QStringList expected;
    };
    // Listing order does not decide the result: Foo-Light.ttf comes before Foo-Medium.otf on disk,
    // yet Medium is registered first. Bar-Bold.ttf is passed over because the id is Foo. Foo.ttc
    // is returned although the listing is empty, so declared names are not checked against the
    // disk here.
    const QList<Case> cases{
        {"fills bold and italic from disk; bold italic falls back to bold",
         {"Foo-Regular.ttf", {}, {}, {}},
         {"Foo-Bold.ttf", "Foo-Italic.ttf", "Foo-Regular.ttf"},
         {"Foo-Regular.ttf", "Foo-Bold.ttf", "Foo-Italic.ttf"}},
        {"a lone regular is registered once",
         {"Foo-Regular.ttf", {}, {}, {}},
         {"Foo-Regular.ttf", "Bar-Bold.ttf"},
         {"Foo-Regular.ttf"}},
        {"bold-slot aliases follow the slots; disk-only collections and web files stay out",
         {"Foo-Regular.ttf", QStringLiteral("Foo-Bold.ttf"), {}, {}},
         {"Foo-Bold.ttf", "Foo-Extra.ttc", "Foo-Light.ttf", "Foo-Medium.otf", "Foo-Regular.ttf"},
         {"Foo-Regular.ttf", "Foo-Bold.ttf", "Foo-Medium.otf", "Foo-Light.ttf"}},
        {"a declared collection is registered",
         {"Foo.ttc", {}, {}, {}},
         {},
         {"Foo.ttc"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FontRuntimeLoader::filesToRegister(c.declared, c.onDisk, "Foo"), c.expected) << c.what;
    }
}

TEST_F(FontRuntimeLoaderTest, ListsOnlyDirectFontFiles)
{
    place("A-Regular.TTF");
    place("b.otc");
    place("c.woff2");
    // Neither a folder nor a symbolic link counts, even with a font extension.
    ASSERT_TRUE(QDir().mkpath(folder() + "/sub.ttf"));
    ASSERT_TRUE(QFile::link(folder() + "/A-Regular.TTF", folder() + "/link.ttf"));
    EXPECT_EQ(FontRuntimeLoader::listFontFiles(folder()), (QStringList{"A-Regular.TTF", "b.otc"}));
    EXPECT_TRUE(FontRuntimeLoader::listFontFiles(folder() + "/missing").isEmpty());
}

TEST_F(FontRuntimeLoaderTest, RegistersUnderTheFontIdAndFillsBoldFromDisk)
{
    place("Foo-Regular.ttf");
    place("Foo-Bold.ttf", "DejaVuSans-Bold.ttf");
    place("Foo-Italic.ttf", "DejaVuSans-Oblique.ttf");
    // Created before the load so that the line about the undeclared bold face is caught.
    mirt::testing::FontLogCapture log;
    EXPECT_FALSE(FontRuntimeLoader::isLoaded("Foo"));
    EXPECT_EQ(outcome(FontRuntimeLoader::ensureLoaded(m_root.path(), {"Foo-Regular.ttf", {}, {}, {}}, "Foo")),
              QString());
    EXPECT_TRUE(FontRuntimeLoader::isLoaded("Foo"));
    EXPECT_EQ(log.count(QStringLiteral("字体 Foo 已用磁盘变体补齐 bold ← Foo-Bold.ttf")), 1);
    // The copies still carry DejaVu Sans as their inner family name, so a request for the id "Foo"
    // is expected to lead to that family.
    EXPECT_EQ(QFontInfo(QFont("Foo")).family(), QStringLiteral("DejaVu Sans"));
    // Registered ids complete at once, even after their files are gone.
    QFile::remove(folder() + "/Foo-Regular.ttf");
    EXPECT_TRUE(FontRuntimeLoader::ensureLoaded(m_root.path(), {"Foo-Regular.ttf", {}, {}, {}}, "Foo").isFinished());
}

TEST_F(FontRuntimeLoaderTest, ConcurrentCallersShareOneRegistration)
{
    place("Shared-Regular.ttf");
    QFuture<void> first =
        FontRuntimeLoader::ensureLoaded(m_root.path(), {"Shared-Regular.ttf", {}, {}, {}}, "Shared");
    // A second caller naming a file that does not exist still succeeds: it shares the first.
    QFuture<void> second =
        FontRuntimeLoader::ensureLoaded(m_root.path(), {"Shared-Missing.ttf", {}, {}, {}}, "Shared");
    // On its own the second request would fail, as the missing-file test below shows. Waiting for
    // it first still processes events the first may need.
    EXPECT_EQ(outcome(second), QString());
    EXPECT_EQ(outcome(first), QString());
    EXPECT_TRUE(FontRuntimeLoader::isLoaded("Shared"));
}

TEST_F(FontRuntimeLoaderTest, AMissingFileFailsAndALaterCallRetries)
{
    const FontVariantFiles declared{"Gone-Regular.ttf", {}, {}, {}};
    mirt::testing::FontLogCapture log;
    EXPECT_EQ(outcome(FontRuntimeLoader::ensureLoaded(m_root.path(), declared, "Gone")),
              QStringLiteral("字体文件不存在，无法加载"));
    EXPECT_FALSE(FontRuntimeLoader::isLoaded("Gone"));
    EXPECT_GE(log.count(QStringLiteral("动态加载字体失败: Gone")), 1);
    // A failure must not stick to the id: the same declaration succeeds once the file is in place.
    place("Gone-Regular.ttf");
    EXPECT_EQ(outcome(FontRuntimeLoader::ensureLoaded(m_root.path(), declared, "Gone")), QString());
    EXPECT_TRUE(FontRuntimeLoader::isLoaded("Gone"));
}

TEST_F(FontRuntimeLoaderTest, DataTheEngineRefusesFails)
{
    QFile bad(folder() + "/Junk-Regular.ttf");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The name is valid and the file exists, so the refusal has to come from the contents. The
    // test does not fix the message, only that there is one.
    bad.write("not a font");
    bad.close();
    EXPECT_FALSE(outcome(FontRuntimeLoader::ensureLoaded(m_root.path(), {"Junk-Regular.ttf", {}, {}, {}}, "Junk"))
                     .isEmpty());
    EXPECT_FALSE(FontRuntimeLoader::isLoaded("Junk"));
}

TEST_F(FontRuntimeLoaderTest, BlockingRegistrarWorksFromAWorker)
{
    place("Worker-Regular.ttf");
    const auto registrar = FontRuntimeLoader::blockingRegistrar();
    // The registrar blocks the pool thread while outcome keeps this thread's events running. The
    // lambda holds references to locals, so the run must end before the test returns; waiting in
    // outcome sees to that.
    QFuture<void> run = QtConcurrent::run([&] {
        registrar(m_root.path(), {"Worker-Regular.ttf", {}, {}, {}}, "Worker");
    });
    EXPECT_EQ(outcome(run), QString());
    EXPECT_TRUE(FontRuntimeLoader::isLoaded("Worker"));
    // An exception thrown in the worker travels through its future and is rethrown in outcome.
    QFuture<void> missing = QtConcurrent::run([&] {
        registrar(m_root.path(), {"Nope-Regular.ttf", {}, {}, {}}, "Nope");
    });
    EXPECT_EQ(outcome(missing), QStringLiteral("字体文件不存在，无法加载"));
}
