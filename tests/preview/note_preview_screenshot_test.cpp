// The preview's Screenshot in a real web view with the real core (needs an X server): a tall
// note is rendered off screen, captured in three tiles, joined into "output.jpg" of the page's
// height times the device pixel ratio and offered for saving under the note's title; a page
// above 10000 pixels is refused with its message; while a capture runs More Actions and
// Outline are disabled, a second start does nothing and the progress dialog closes at the end;
// a preview closed during the capture ends it with a notice that it was cancelled, and one
// shown in no window fails for want of a context. A preview whose page was discarded while
// its window was hidden captures again once shown.
//
// With MIRT_PREVIEW_SHOT_DIR set, the joined picture and the menu are saved there.

#include "../core_bridge/await_task.h"

#include "core_bridge/core_lib.h"
#include "platform/fake_clock.h"
#include "platform/fake_file_dialogs.h"
#include "platform/frame_scheduler.h"
#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "platform/system_clock.h"
#include "preview/note_preview_screen.h"
#include "preview/note_preview_screenshot.h"
#include "preview/preview_outline_notifier.h"
#include "preview/preview_progress_dialog.h"
#include "preview/preview_web_content.h"
#include "preview/preview_web_page.h"
#include "preview/preview_web_profile.h"
#include "preview/preview_web_view.h"
#include "preview/saved_file_notice.h"
#include "preview/screenshot_page_readings.h"
#include "preview/web_view_pool.h"
#include "preview/web_view_screenshot.h"
#include "preview/web_view_screenshot_surface.h"
#include "ui_kit/app_popup_menu.h"
#include "ui_kit/app_snack_bar.h"
#include "ui_kit/modal_overlay.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>

using mirt::preview::NotePreviewScreen;
using mirt::preview::NotePreviewScreenshot;
using mirt::preview::ScreenshotSurface;

namespace {

constexpr int kLoadTimeoutMs = 30'000;
constexpr int kCaptureTimeoutMs = 90'000;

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

// A note of about `sections` × 250 logical pixels: headings, paragraphs, a list and code.
QString tallNote(int sections)
{
    QString markdown = QStringLiteral("# Tall note\n\n");
    for (int i = 1; i <= sections; ++i) {
        markdown += QStringLiteral("## Section %1\n\nParagraph %1 of a note long enough to be captured in "
                                   "several tiles, so that the seams between them can be seen.\n\n"
                                   "- first point of %1\n- second point of %1\n\n")
                        .arg(i);
        if (i % 4 == 0)
            markdown += QStringLiteral("```cpp\nint section = %1;\n```\n\n").arg(i);
    }
    return markdown;
}

// The real off-screen view, remembering the page height and ratio the capture read from it.
class RecordingSurface final : public ScreenshotSurface {
public:
    explicit RecordingSurface(std::shared_ptr<ScreenshotSurface> inner) : m_inner(std::move(inner)) {}

    std::shared_ptr<int> measuredHeight = std::make_shared<int>(0);
    std::shared_ptr<double> ratio = std::make_shared<double>(0);

    bool hasController() const override { return m_inner->hasController(); }
    void setReadyHandler(ReadyHandler handler) override { m_inner->setReadyHandler(std::move(handler)); }
    QCoro::Task<std::optional<QString>> waitUntilLoaded(mirt::platform::Clock& clock,
                                                        std::optional<QString> fontId) override
    {
        return m_inner->waitUntilLoaded(clock, std::move(fontId));
    }
    QCoro::Task<QVariant> evaluate(QString script) override
    {
        using mirt::preview::ScreenshotPageReadings;
        const auto height = measuredHeight;
        const auto seenRatio = ratio;
        const bool measuring = script == QLatin1String(ScreenshotPageReadings::kMeasureScript);
        const bool readingRatio = script == QLatin1String(ScreenshotPageReadings::kDevicePixelRatioScript);
        const std::shared_ptr<ScreenshotSurface> inner = m_inner;
        const QVariant answer = co_await inner->evaluate(std::move(script));
        if (measuring)
            if (const auto size = ScreenshotPageReadings::measurement(answer))
                *height = qRound(size->height);
        if (readingRatio)
            *seenRatio = ScreenshotPageReadings::devicePixelRatio(answer);
        co_return answer;
    }
    void setViewportHeight(int height) override { m_inner->setViewportHeight(height); }
    QCoro::Task<void> nextFrame() override { return m_inner->nextFrame(); }
    QByteArray grabPng() override { return m_inner->grabPng(); }
    void remove() override { m_inner->remove(); }

private:
    std::shared_ptr<ScreenshotSurface> m_inner;
};

} // namespace

class NotePreviewScreenshotTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;
    std::unique_ptr<mirt::platform::ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_window;
    mirt::platform::SystemClock m_clock;
    mirt::platform::FakeFileDialogs m_dialogs;
    std::shared_ptr<RecordingSurface> m_lastSurface;
    QStringList m_revealed;

    NotePreviewScreen* makeScreen(const QString& title, const QString& markdown,
                                  std::function<QCoro::Task<void>(NotePreviewScreen&)> capture = {})
    {
        mirt::notes::NotePreviewArgs args;
        args.title = title;
        args.content = markdown;
        NotePreviewScreen::Services services{.container = *m_container};
        services.core = []() -> mirt::core_bridge::CoreLibApi& { return realCore().api(); };
        services.documentsRoot = [this] { return m_root.path(); };
        services.captureScreenshot = capture ? std::move(capture) : [this](NotePreviewScreen& screen) {
            return NotePreviewScreenshot::run(
                screen, NotePreviewScreenshot::Services{
                            .clock = m_clock,
                            .core = []() -> mirt::core_bridge::CoreLibApi& { return realCore().api(); },
                            .dialogs = m_dialogs,
                            .documentsRoot = [this] { return m_root.path(); },
                            .makeSurface =
                                [this](QWidget* context, const QString& html, int width, int height) {
                                    m_lastSurface = std::make_shared<RecordingSurface>(
                                        mirt::preview::WebViewScreenshotSurface::make(context, html, width, height));
                                    return std::shared_ptr<ScreenshotSurface>(m_lastSurface);
                                },
                            .reveal = [this](const QString& path, auto) { m_revealed << path; },
                            .preferences = nullptr,
                        });
        };
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 700);
        auto* screen = new NotePreviewScreen(std::move(args), std::move(services), m_window.get());
        screen->resize(900, 700);
        m_window->show();
        return screen;
    }

    QString snackText() const
    {
        auto* bar = mirt::ui_kit::AppSnackBar::current(m_window.get());
        return bar != nullptr ? bar->text() : QString();
    }

    static bool offScreenViewAlive()
    {
        const QWidgetList widgets = QApplication::allWidgets();
        return std::any_of(widgets.cbegin(), widgets.cend(), [](const QWidget* widget) {
            return widget->objectName() == QLatin1String("WebViewScreenshotView");
        });
    }

    static void waitForPage(NotePreviewScreen* screen)
    {
        QTRY_VERIFY_WITH_TIMEOUT(screen->controller() != nullptr && !screen->webContent()->isLoading(),
                                 kLoadTimeoutMs);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_root.isValid());
        mirt::preview::VeskoSchemeEnvironment environment;
        environment.documentsRoot = [this] { return m_root.path(); };
        environment.core = []() -> mirt::core_bridge::CoreLibApi& { return realCore().api(); };
        mirt::preview::PreviewWebProfile::setSchemeEnvironment(environment);
    }

    void init()
    {
        m_container = std::make_unique<mirt::platform::ProviderContainer>();
        m_lastSurface.reset();
    }

    void cleanup()
    {
        mirt::preview::WebViewPool::instance().setClock(nullptr);
        m_window.reset();
        m_container.reset();
        mirt::preview::WebViewPool::instance().reset();
    }

    void aTallNoteIsJoinedFromThreeTilesAndOfferedUnderItsTitle()
    {
        NotePreviewScreen* screen = makeScreen(QStringLiteral("Tall: note/one"), tallNote(21));
        waitForPage(screen);
        const QString saved = m_root.filePath(QStringLiteral("chosen.jpg"));
        m_dialogs.queueAnswer(saved);

        (void)screen->takeScreenshot();
        QVERIFY(screen->isCapturingScreenshot());
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isCapturingScreenshot(), kCaptureTimeoutMs);
        QCOMPARE(snackText(), QString());

        const int total = *m_lastSurface->measuredHeight;
        const double ratio = *m_lastSurface->ratio;
        QVERIFY2(total > 2 * 2048 && total <= 10000, qPrintable(QString::number(total)));
        QVERIFY(ratio > 0);
        const QString folder = mirt::preview::WebViewScreenshot::scratchFolder(m_root.path());
        const QString output = folder + QStringLiteral("/output.jpg");
        const QImage joined(output);
        QCOMPARE(joined.height(), qRound(total * ratio));
        QVERIFY(QFile::exists(folder + QStringLiteral("/3.png")));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/4.png")));

        QCOMPARE(m_dialogs.saveRequests().size(), 1);
        const mirt::platform::SaveFileRequest& request = m_dialogs.saveRequests().constLast();
        QCOMPARE(request.suggestedName, QStringLiteral("Tall_ note_one.jpg"));
        QCOMPARE(request.extensions, QStringList{QStringLiteral("jpg")});
        QCOMPARE(request.title, mirt::platform::localized("Choose export destination", "选择导出保存位置"));
        QFile original(output);
        QVERIFY(original.open(QIODevice::ReadOnly));
        QFile copy(saved);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), original.readAll());
        QVERIFY(mirt::preview::SavedFileNotice::current(screen) != nullptr);
        QCOMPARE(screen->loadingDialog(), nullptr);
        // The off-screen view went with the capture.
        QTRY_VERIFY(!offScreenViewAlive());

        const QString shots = qEnvironmentVariable("MIRT_PREVIEW_SHOT_DIR");
        if (!shots.isEmpty()) {
            const QString target = QDir(shots).filePath(QStringLiteral("screenshot-output.jpg"));
            QFile::remove(target);
            QVERIFY(QFile::copy(output, target));
        }
    }

    void aPreviewWhosePageWasDiscardedWhileHiddenCapturesOnceShown()
    {
        mirt::platform::FakeClock clock;
        mirt::preview::WebViewPool& pool = mirt::preview::WebViewPool::instance();
        pool.setClock(&clock);
        NotePreviewScreen* screen = makeScreen(QStringLiteral("Back"), tallNote(3));
        waitForPage(screen);
        QPointer<mirt::preview::PreviewWebPage> page = screen->controller();
        m_window->hide();
        clock.advance(mirt::preview::WebViewPool::kDiscardDelay);
        QCOMPARE(page->lifecycleState(), QWebEnginePage::LifecycleState::Discarded);

        m_window->show();
        QCOMPARE(page->lifecycleState(), QWebEnginePage::LifecycleState::Active);
        waitForPage(screen);
        m_dialogs.queueAnswer(m_root.filePath(QStringLiteral("back.jpg")));
        (void)screen->takeScreenshot();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isCapturingScreenshot(), kCaptureTimeoutMs);
        QCOMPARE(snackText(), QString());
        QVERIFY(m_lastSurface != nullptr && *m_lastSurface->measuredHeight > 0);
        QVERIFY(QFile::exists(m_root.filePath(QStringLiteral("back.jpg"))));
    }

    void aPageAboveTenThousandPixelsIsRefused()
    {
        NotePreviewScreen* screen = makeScreen(QStringLiteral("Huge"), tallNote(60));
        waitForPage(screen);
        const qsizetype offered = m_dialogs.saveRequests().size();
        (void)screen->takeScreenshot();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isCapturingScreenshot(), kCaptureTimeoutMs);
        const QString text = snackText();
        // No class name and, in the English interface, no Chinese sentence.
        QVERIFY2(text.startsWith(QStringLiteral("Screenshot failed: The page is too tall for a "
                                                "screenshot (")) &&
                     text.endsWith(QStringLiteral(" px, at most 10000 px)")),
                 qPrintable(text));
        QVERIFY(m_lastSurface == nullptr);
        QCOMPARE(m_dialogs.saveRequests().size(), offered);
    }

    void closingThePreviewDuringTheCaptureCancelsIt()
    {
        NotePreviewScreen* screen = makeScreen(QStringLiteral("Closed"), tallNote(21));
        waitForPage(screen);
        const qsizetype offered = m_dialogs.saveRequests().size();
        (void)screen->takeScreenshot();
        QTRY_VERIFY_WITH_TIMEOUT(m_lastSurface != nullptr, kLoadTimeoutMs);
        delete screen;
        // Told at once, long before a capture of three tiles could have ended.
        QTRY_COMPARE_WITH_TIMEOUT(snackText(), QStringLiteral("Screenshot cancelled"), 5000);
        QTRY_VERIFY(!offScreenViewAlive());
        QTest::qWait(500);
        QCOMPARE(m_dialogs.saveRequests().size(), offered);
    }

    void aPreviewShownInNoWindowHasNoContext()
    {
        NotePreviewScreen* screen = makeScreen(QStringLiteral("Hidden"), QStringLiteral("# Short\n\nText.\n"));
        waitForPage(screen);
        (void)screen->takeScreenshot();
        screen->hide();
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isCapturingScreenshot(), kCaptureTimeoutMs);
        QCOMPARE(snackText(), QStringLiteral("Screenshot failed: Context unavailable"));
        QVERIFY(m_lastSurface == nullptr);
    }

    void whileCapturingTheButtonsAreDisabledAndASecondStartDoesNothing()
    {
        int starts = 0;
        bool release = false;
        NotePreviewScreen* screen =
            makeScreen(QStringLiteral("Gate"), QStringLiteral("# One\n\n## Two\n"),
                       [&starts, &release](NotePreviewScreen&) -> QCoro::Task<void> {
                           ++starts;
                           while (!release)
                               co_await mirt::platform::afterFrame(nullptr);
                       });
        waitForPage(screen);
        QTRY_VERIFY(screen->outlineButton()->isVisible());
        (void)screen->takeScreenshot();
        QVERIFY(screen->isCapturingScreenshot());
        QVERIFY(!screen->moreButton()->isEnabled());
        QVERIFY(!screen->outlineButton()->isEnabled());
        QVERIFY(screen->loadingDialog() != nullptr);
        QCOMPARE(screen->loadingDialog()->objectName(),
                 QString::fromLatin1(mirt::preview::PreviewProgressDialog::kObjectName));
        (void)screen->takeScreenshot();
        screen->runMoreAction(NotePreviewScreen::MoreAction::screenshot);
        QCOMPARE(starts, 1);

        const QString shots = qEnvironmentVariable("MIRT_PREVIEW_SHOT_DIR");
        if (!shots.isEmpty()) {
            QTest::qWait(200);
            QVERIFY(m_window->grab().save(QDir(shots).filePath(QStringLiteral("screenshot-progress.png"))));
        }
        release = true;
        QTRY_VERIFY(!screen->isCapturingScreenshot());
        QVERIFY(screen->moreButton()->isEnabled());
        QVERIFY(screen->outlineButton()->isEnabled());
        QCOMPARE(screen->loadingDialog(), nullptr);
    }
};

QTEST_MAIN(NotePreviewScreenshotTest)
#include "note_preview_screenshot_test.moc"
