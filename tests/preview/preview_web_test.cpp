// The preview page in a real web view (needs an X server): a note with a formula, code, a
// table and a stored picture loads through "vesko://" with the real core, the load check
// completes and the outline arrives; asynchronous page calls report errors; links leave the
// view only for the system opener; the pool renews its view; a page that never completes
// times out on the injected clock; an installed font reaches the page through "vesko://" and
// a change of the interface font restyles the loaded page. The live page patched with the
// changed blocks of an edit equals the page given the edited note whole, keeps its reading
// position and maps source offsets as that page does.
//
// With MIRT_PREVIEW_SHOT_DIR set, the note's page is also saved there as light and dark PNGs.

#include "../core_bridge/await_task.h"

#include "analytics/analytics_service.h"
#include "core_bridge/core_lib.h"
#include "fonts/font_manifest_service.h"
#include "fonts/font_notifier.h"
#include "fonts/font_paths.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/fake_address_opener.h"
#include "platform/fake_clock.h"
#include "preview/preview_loading_cover.h"
#include "preview/preview_outline_messages.h"
#include "preview/preview_page_bridge.h"
#include "preview/preview_page_scripts.h"
#include "preview/installed_preview_font_services.h"
#include "preview/preview_web_content.h"
#include "preview/preview_web_page.h"
#include "preview/preview_web_profile.h"
#include "preview/preview_web_view.h"
#include "preview/note_preview_live_updater.h"
#include "preview/web_view_load_check.h"
#include "preview/web_view_pool.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

using namespace mirt::preview;
using mirt::ui_kit::AppBrightness;

namespace {

// The longest real time to wait for the web engine. The QTRY macros return as soon as their
// condition holds, so a large value costs time only when a test fails.
constexpr int kLoadTimeoutMs = 30'000;

// Built and initialised on first use, then shared by all the tests that convert Markdown or
// resolve pictures.
mirt::core_bridge::CoreLib& realCore()
{
    static mirt::core_bridge::CoreLib lib;
    // A static's initialiser runs once, so later calls skip init(). If it throws, the static
    // counts as not initialised and the next call tries again.
    static const bool ready = [] {
        mirt::testing::await(lib.init());
        return true;
    }();
    (void)ready;
    return lib;
}

// The checks count what is in here: two formulas, four body cells (the header cells are th, not
// td), four headings and one highlighted code block. Changing the note means changing those
// numbers. The picture is named by the first 12 digits of its stored file name.
const char* const kNote = R"(# Field notes

Energy is $E = mc^2$, and in display:

$$
\int_0^1 x^2 \, dx = \frac{1}{3}
$$

## Code

```cpp
int main() { return 0; }
```

## Table

| Name | Count |
| ---- | ----: |
| alpha | 1 |
| beta | 22 |

## Picture

![chart](vesko://assets/0a1b2c3d4e5f.png)

Visit [the site](https://example.com/page) for more.
)";

// Records what the page and the load check report.
struct Reports {
    // The latest list only, not a history. A request to clear the outline is stored as an empty
    // list.
    QList<PreviewOutlineItem> outline;
    QStringList errors;
    bool loading = false;
    // Counts the changes to "not loading", so a test can tell that a load has finished from one
    // that never began, which the flag alone cannot show.
    int loadsEnded = 0;
};

// Records the failures the preview reports.
class RecordingAnalytics final : public mirt::analytics::AnalyticsService {
public:
    QList<QPair<QString, QVariantMap>> failures;
    // Keeps the event and its data; the exception and the last text are left aside because no test
    // here looks at them.
    void trackFailure(const QString& event, const QVariantMap& data, const std::exception_ptr&,
                      const QString&) override
    {
        failures.append({event, data});
    }
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString&, const QVariantMap&) override {}
};

// A core whose Markdown conversion fails.
class FailingConvertCore final : public mirt::core_bridge::CoreLibApi {
public:
    QCoro::Task<QString> markdownToHtml(QString) override
    {
        // The co_return below is never reached, but it is what makes this function a coroutine.
        // The exception is thereby kept in the task and raised where the task is awaited, instead
        // of escaping from the call itself.
        throw std::runtime_error("parser broke");
        co_return QString();
    }
};

// Waits for the script's value, so the tests can read the page as if it were local. Scripts should
// end in a plain value such as a number, a text or a flag, because a DOM node has no QVariant
// form.
QVariant evaluate(QWebEnginePage* page, const QString& script)
{
    return mirt::testing::await(PreviewPageScripts::evaluate(page, script));
}

// A note with a block of each kind an edit can land in, long enough to scroll.
QString patchNote()
{
    // The edits of the patch test look for exact pieces of this text, so wording changed here has
    // to be changed there too.
    QString text = QStringLiteral("# Title\n\nFirst paragraph with $a^2$.\n\n- one\n- two\n  - nested\n\n"
                                  "```cpp\nint f() { return 1; }\n```\n\n| A | B |\n| - | - |\n| 1 | 2 |\n\n"
                                  "## Middle\n\nMiddle paragraph.\n\n![chart](vesko://assets/0a1b2c3d4e5f.png)\n\n");
    // Gives paragraphs 0 to 59. They make the page much taller than the view, so that number 50
    // can be scrolled near the top and lies below every edit.
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("Filler paragraph %1 that runs on for a while so that the page is long.\n\n").arg(i);
    return text + QStringLiteral("## End\n\nLast words.\n");
}

// The page's scroll tops for source offsets, as the editor's positions move it.
QString scrollTopsFor(QWebEnginePage* page, const QList<int>& offsets)
{
    QStringList list;
    for (int offset : offsets)
        list << QString::number(offset);
    return evaluate(page, QStringLiteral("[%1].map(function (u) { veskoSetPreviewScrollFromSourceU16(u);"
                                         " return Math.round(window.scrollY); }).join(',')")
                              .arg(list.join(u',')))
        .toString();
}

} // namespace

// The test functions run one after another on the same documents folder, address opener and web
// view pool. The cleanup slot resets the pool between them; the folder and the opener's list carry
// over.
class PreviewWebTest final : public QObject {
    Q_OBJECT

    QTemporaryDir m_documents;
    // Keeps its list for the whole run, so a test notes the count at its start and compares
    // against that.
    mirt::platform::FakeAddressOpener m_opener;

    // Mounts a preview as a note surface would and wires its callbacks to reports, which they hold
    // by reference: declare the Reports before the content so that it is destroyed after it.
    std::unique_ptr<PreviewWebContent> makeContent(Reports& reports, const QString& markdown,
                                                   AppBrightness brightness = AppBrightness::light,
                                                   mirt::platform::Clock* clock = nullptr,
                                                   std::function<void(PreviewWebPage*)> created = {},
                                                   std::function<void(PreviewWebContent::Options&)> adjust = {})
    {
        PreviewWebContent::Options options;
        options.markdown = markdown;
        options.brightness = brightness;
        // Takes a key from the pool and counts one use, as each new surface does. Contents made
        // within one test therefore normally share a single web view.
        options.webViewKey = WebViewPool::instance().getWebViewKey();
        WebViewPool::instance().addUse();
        options.core = []() -> mirt::core_bridge::CoreLibApi& { return realCore().api(); };
        options.opener = &m_opener;
        options.clock = clock;
        // Also runs for a surface that takes over an existing view, which is how that surface's
        // outline comes to its own reports. The created function is captured by copy because this
        // callback may run after makeContent has returned.
        options.onWebViewCreated = [&reports, created](PreviewWebPage* page) {
            PreviewOutlineMessages::registerHandlers(
                *page->bridge(),
                {[&reports](const auto& items) { reports.outline = items.value_or(QList<PreviewOutlineItem>{}); },
                 {}});
            if (created)
                created(page);
        };
        options.showError = [&reports](const QString& message) { reports.errors << message; };
        options.onLoadingChanged = [&reports](bool loading) {
            reports.loading = loading;
            if (!loading)
                ++reports.loadsEnded;
        };
        // Comes last so that a test can replace anything set above, such as the core or the editor
        // flag.
        if (adjust)
            adjust(options);
        auto content = std::make_unique<PreviewWebContent>(std::move(options));
        // A fixed size keeps the layout, and with it the scroll positions, the same from run to
        // run.
        content->resize(760, 900);
        content->show();
        return content;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_documents.isValid());
        // Stored as the asset store keeps pictures: by content digest, two two-digit folders.
        const QString folder = m_documents.filePath(QStringLiteral("uploads/0a/1b"));
        // The two folders repeat the first four digits of the file's name, 0a and 1b.
        QVERIFY(QDir().mkpath(folder));
        // The tests expect a natural width of 480 in the page, so this number is tied to those
        // checks.
        QImage chart(480, 160, QImage::Format_RGB32);
        chart.fill(QColor(0x2f, 0x80, 0xed));
        QPainter painter(&chart);
        painter.fillRect(40, 40, 120, 100, QColor(0xf2, 0x99, 0x4a));
        painter.fillRect(200, 20, 120, 120, QColor(0x27, 0xae, 0x60));
        painter.end();
        // The 12 digits that the notes use plus 52 sevens make the 64 digits of a full digest. The
        // core has to find the file from the short form.
        QVERIFY(chart.save(folder + QStringLiteral("/0a1b2c3d4e5f") + QString(52, u'7') +
                           QStringLiteral(".png")));
        VeskoSchemeEnvironment environment;
        environment.documentsRoot = [this] { return m_documents.path(); };
        environment.core = []() -> mirt::core_bridge::CoreLibApi& { return realCore().api(); };
        // Set once, before any test creates a view, and used by all of them. The callbacks refer
        // to this object's folder, which lives until the end of main.
        PreviewWebProfile::setSchemeEnvironment(environment);
    }

    void cleanup()
    {
        // The clock goes first. Tests lend the pool a FakeClock that lives on their own stack, and
        // it is already gone when this slot runs.
        WebViewPool::instance().setClock(nullptr);
        WebViewPool::instance().reset();
    }

    void aNoteWithFormulaCodeTableAndPictureLoads()
    {
        // Each round makes its own Reports and content, so the dark page cannot pass on what the
        // light one reported.
        for (const AppBrightness brightness : {AppBrightness::light, AppBrightness::dark}) {
            Reports reports;
            auto content = makeContent(reports, QString::fromUtf8(kNote), brightness);
            QTRY_VERIFY_WITH_TIMEOUT(reports.loadsEnded > 0, kLoadTimeoutMs);
            QVERIFY2(reports.errors.isEmpty(), qPrintable(reports.errors.join(u'\n')));
            QVERIFY(!content->loadingCover()->isVisible());
            // The outline comes as a message from the page, apart from the load check, so it may
            // arrive a little later and has to be waited for.
            QTRY_COMPARE(reports.outline,
                         (QList<PreviewOutlineItem>{{1, QStringLiteral("Field notes")},
                                                    {2, QStringLiteral("Code")},
                                                    {2, QStringLiteral("Table")},
                                                    {2, QStringLiteral("Picture")}}));
            QWebEnginePage* page = content->page();
            // One for the inline formula and one for the displayed one; a formula left as source
            // text would lower the count.
            QCOMPARE(evaluate(page, QStringLiteral("document.querySelectorAll('.katex').length")).toInt(), 2);
            QVERIFY(evaluate(page, QStringLiteral("!!document.querySelector('pre code .hljs-keyword')")).toBool());
            QCOMPARE(evaluate(page, QStringLiteral("document.querySelectorAll('td').length")).toInt(), 4);
            // The picture is fetched on its own after the markup is in place, so its width reads 0
            // until it has been decoded.
            QTRY_COMPARE(evaluate(page, QStringLiteral("document.querySelector('img').naturalWidth")).toInt(), 480);
            QCOMPARE(evaluate(page, QStringLiteral("document.documentElement.className")).toString(),
                     brightness == AppBrightness::dark ? QStringLiteral("dark") : QStringLiteral("light"));
            // The page came from memory under the scheme's folder, not as inline HTML.
            QVERIFY(page->url().toString().startsWith(QStringLiteral("vesko://web-static/")));

            const QString shots = qEnvironmentVariable("MIRT_PREVIEW_SHOT_DIR");
            if (!shots.isEmpty()) {
                // Gives the view time to paint, because a finished load does not mean that the
                // last frame is already on the widget.
                QTest::qWait(300);
                const QString name = brightness == AppBrightness::dark ? QStringLiteral("dark")
                                                                       : QStringLiteral("light");
                QVERIFY(content->grab().save(shots + QStringLiteral("/preview-") + name +
                                             QStringLiteral(".png")));
            }
        }
    }

    void theLiveShellTakesFragmentsOnceReady()
    {
        Reports reports;
        // Empty until the page reports itself ready, and emptied again by Qt if the page is
        // deleted, so it can serve as the condition to wait on.
        QPointer<PreviewWebPage> ready;
        auto content = makeContent(reports, QString(), AppBrightness::light, nullptr, {},
                                   [&ready](PreviewWebContent::Options& options) {
                                       // With an editor attached the content loads the empty live
                                       // shell rather than a page with the note in it; the text
                                       // comes later as fragments.
                                       options.isEditorAttached = true;
                                       options.onLivePageReady = [&ready](PreviewWebPage* page) {
                                           ready = page;
                                       };
                                   });
        QTRY_VERIFY_WITH_TIMEOUT(ready, kLoadTimeoutMs);
        const QString fragment = mirt::testing::await(
            realCore().api().markdownToHtml(QStringLiteral("# One\n\n## Two $x^2$\n")));
        // The fragment travels as a named argument and not as part of the script, so quotes and
        // line ends in the HTML need no escaping here.
        mirt::testing::await(PreviewPageScripts::runPreviewWebViewJsAsync(
            ready, QStringLiteral("await applyPreviewHtml(html);"), {{QStringLiteral("html"), fragment}}));
        QTRY_COMPARE(reports.outline.size(), 2);
        // A formula in a heading appears in the outline as its source without the dollar signs.
        QCOMPARE(reports.outline.at(1).title, QStringLiteral("Two x^2"));
        QVERIFY(evaluate(ready, QStringLiteral("document.querySelector('#preview-root .katex') !== null")).toBool());
        // Clearing the page must clear the outline as well; the handler in makeContent stores that
        // message as an empty list.
        evaluate(ready, QStringLiteral("clearPreviewHtml()"));
        QTRY_VERIFY(reports.outline.isEmpty());
    }

    void aPatchedLivePageEqualsThePageOfTheWholeEditedNote()
    {
        Reports reports;
        QPointer<PreviewWebPage> page;
        auto content = makeContent(reports, QString(), AppBrightness::light, nullptr, {},
                                   [&page](PreviewWebContent::Options& options) {
                                       options.isEditorAttached = true;
                                       options.onLivePageReady = [&page](PreviewWebPage* ready) { page = ready; };
                                   });
        QTRY_VERIFY_WITH_TIMEOUT(page, kLoadTimeoutMs);
        const QString note = patchNote();
        const auto html = [](const QString& text) {
            return mirt::testing::await(realCore().api().markdownToHtml(text));
        };
        // One change to the note: every occurrence of was is replaced by now, so was has to be a
        // piece that occurs just where the edit is meant.
        struct Edit {
            const char* name;
            QString was;
            QString now;
        };
        const Edit edits[] = {
            {"a paragraph at the top", QStringLiteral("# Title\n"), QStringLiteral("Opening words.\n\n# Title\n")},
            {"a paragraph in the middle", QStringLiteral("Middle paragraph."), QStringLiteral("Middle, longer.")},
            {"a paragraph goes", QStringLiteral("Filler paragraph 3 that runs on for a while so that the page is long.\n\n"),
             QString()},
            {"inside a list", QStringLiteral("- two\n"), QStringLiteral("- two and more\n")},
            {"inside a code block", QStringLiteral("return 1;"), QStringLiteral("return 42 + f();")},
            {"inside a table", QStringLiteral("| 1 | 2 |"), QStringLiteral("| 10 | $b$ |")},
            {"a formula", QStringLiteral("$a^2$"), QStringLiteral("$a^{22}$")},
            {"a picture", QStringLiteral("![chart]"), QStringLiteral("![a chart]")},
            {"a heading's text", QStringLiteral("## Middle"), QStringLiteral("## Centre $x$")},
        };
        for (const Edit& edit : edits) {
            const QByteArray name = edit.name;
            QString edited = note;
            edited.replace(edit.was, edit.now);
            // Guards against an edit whose search text no longer occurs in the note: both pages
            // would then be equal and the comparison would prove nothing.
            QVERIFY2(edited != note, name);
            // Looked up in the edited text, since an edit shifts everything after it. QString
            // counts in UTF-16 units, which is what the page's scroll function expects. When the
            // heading loses the word "Middle", the search finds the paragraph below it, so each
            // offset stays valid.
            const QList<int> offsets = {int(edited.indexOf(u"Filler paragraph 20")), int(edited.indexOf(u"## End")),
                                        int(edited.indexOf(u"Last words")) + 4, int(edited.indexOf(u"Middle")) + 2};

            // The edited note given whole: the page to match.
            reports.outline.clear();
            // The reference is taken on the same live page, so both results go through the same
            // shell and the same scripts and differ only in how the text got there.
            mirt::testing::await(PreviewPageScripts::applyPreviewHtml(page, html(edited), QStringLiteral("whole")));
            const QString whole = evaluate(page, QStringLiteral("document.getElementById('preview-root').innerHTML")).toString();
            // The list was cleared beforehand, so a filled one must come from this application. It
            // is copied only once it has arrived.
            QTRY_VERIFY(!reports.outline.isEmpty());
            const QList<PreviewOutlineItem> outline = reports.outline;
            const QString wholeTops = scrollTopsFor(page, offsets);

            // The note before the edit, then the edit as a patch.
            QString text = note;
            int patched = 0;
            mirt::platform::FakeClock clock;
            // The updater works on the local text through references: changing text and pushing it
            // plays one editing step, with the real core converting and the real page applying.
            NotePreviewLiveUpdater live({
                .clock = clock,
                .isMounted = [] { return true; },
                .currentText = [&text] { return text; },
                .buildFragment =
                    [&] {
                        return mirt::core_bridge::MarkdownPreviewFragmentResult{true, 0, html(text), std::nullopt};
                    },
                .latestContentHash = {},
                .applyHtml = [&page](QString fragment, QString token) {
                    return PreviewPageScripts::applyPreviewHtml(page, std::move(fragment), std::move(token));
                },
                .applyPatch = [&page, &patched](QVariantMap patch) -> QCoro::Task<bool> {
                    const bool applied = co_await PreviewPageScripts::applyPreviewPatch(page, std::move(patch));
                    // Counts only the patches the page accepted, so the test can tell a patch from
                    // a fragment that was applied whole.
                    patched += applied ? 1 : 0;
                    co_return applied;
                },
                .clearHtml = {},
                .showError = {},
                .setSourceLength = {},
                .afterApplied = {},
            });
            reports.outline.clear();
            mirt::testing::await(live.push(text));
            // The first push has no earlier blocks to compare with, so it has to go in whole.
            QCOMPARE(patched, 0);
            QTRY_COMPARE(reports.outline.size(), 3);
            // Read from further down, where no edit lands.
            const QString readBlock = QStringLiteral(
                "Array.from(document.querySelectorAll('#preview-root > p'))"
                ".find(function (p) { return p.textContent.startsWith('Filler paragraph 50'); })");
            // Puts the block 40 pixels below the top of the view: a block at 5000 in the document
            // leads to a scroll to 4960. The wrapper marks the movement as the program's own
            // rather than the reader's.
            evaluate(page, QStringLiteral("veskoWithPreviewProgrammaticScroll(function () {"
                                          " window.scrollTo(0, %1.getBoundingClientRect().top + window.scrollY - 40); })")
                               .arg(readBlock));
            const int readTop = evaluate(page, QStringLiteral("Math.round(%1.getBoundingClientRect().top)").arg(readBlock)).toInt();
            // On a page that had not scrolled, the position check below could pass without
            // anything being kept in place.
            QVERIFY2(evaluate(page, QStringLiteral("window.scrollY")).toInt() > 0, name);

            // The text is changed before the push because the updater also reads the current text
            // through its callback.
            text = edited;
            mirt::testing::await(live.push(text));
            // Exactly one patch: none would mean that the whole page was replaced, which would
            // make the equality below worthless.
            QVERIFY2(patched == 1, name);
            // The edits lie above this block and may change the height there, so the page has to
            // adjust its scroll for the block to stay where the reader had it.
            QCOMPARE(evaluate(page, QStringLiteral("Math.round(%1.getBoundingClientRect().top)").arg(readBlock)).toInt(), readTop);
            QTRY_COMPARE(reports.outline, outline);
            QCOMPARE(evaluate(page, QStringLiteral("document.getElementById('preview-root').innerHTML")).toString(),
                     whole);
            // Looks for formulas and code blocks without their "done" mark. Zero means that the
            // inserted blocks were rendered as well, not just those of the first push.
            QCOMPARE(evaluate(page, QStringLiteral("document.querySelectorAll('span.math:not([data-vesko-math=done]),"
                                                   " pre code:not([data-vesko-code=done])').length"))
                         .toInt(),
                     0);
            // Pictures take up height, so they have to be loaded before the scroll positions are
            // compared in the next step.
            QTRY_VERIFY(evaluate(page, QStringLiteral("Array.from(document.images).every(function (image) {"
                                                      " return image.complete && image.naturalWidth === 480; })"))
                            .toBool());
            // Equal tops show that the map from source offsets to blocks was shifted for the
            // unchanged blocks too, not only rebuilt for the patched ones.
            QCOMPARE(scrollTopsFor(page, offsets), wholeTops);
        }
    }

    void aFailedConversionIsShownAndReported()
    {
        RecordingAnalytics analytics;
        // The service keeps a pointer to this local recorder, so it has to be taken back before
        // the function ends.
        mirt::analytics::AnalyticsService::setInstance(&analytics);
        FailingConvertCore failing;
        Reports reports;
        auto content = makeContent(reports, QStringLiteral("text"), AppBrightness::light, nullptr, {},
                                   [&failing](PreviewWebContent::Options& options) {
                                       options.core = [&failing]() -> mirt::core_bridge::CoreLibApi& {
                                           return failing;
                                       };
                                   });
        QTRY_VERIFY(!reports.errors.isEmpty());
        // Done before the comparisons, since a failing QCOMPARE returns at once and would leave
        // the pointer behind.
        mirt::analytics::AnalyticsService::setInstance(nullptr);
        // The user sees the core's own error text after the prefix, and sees it once.
        QCOMPARE(reports.errors, QStringList{QStringLiteral("Failed to convert Markdown: parser broke")});
        // A failure before any page was loaded still has to end the loading state, or the cover
        // would stay up.
        QVERIFY(!reports.loading);
        QCOMPARE(analytics.failures.size(), 1);
        QCOMPARE(analytics.failures.at(0).first, QStringLiteral("preview_fail"));
        QCOMPARE(analytics.failures.at(0).second.value(QStringLiteral("stage")).toString(),
                 QStringLiteral("convert"));
    }

    void asynchronousPageFunctionsSettleAndRaiseTheirError()
    {
        Reports reports;
        auto content = makeContent(reports, QStringLiteral("text"));
        QTRY_VERIFY_WITH_TIMEOUT(reports.loadsEnded > 0, kLoadTimeoutMs);
        PreviewWebPage* page = content->page();
        // The script finishes only after a timer has run, so the sum is there afterwards only if
        // the call really waited for the promise: 2 + 3 gives 5.
        mirt::testing::await(PreviewPageScripts::runPreviewWebViewJsAsync(
            page, QStringLiteral("await new Promise(r => setTimeout(r, 20)); window.__sum = a + b;"),
            {{QStringLiteral("a"), 2}, {QStringLiteral("b"), 3}}));
        QCOMPARE(evaluate(page, QStringLiteral("window.__sum")).toInt(), 5);
        // The message of the JavaScript error comes out as the text of the C++ failure, without a
        // prefix.
        QCOMPARE(mirt::testing::failureText(PreviewPageScripts::runPreviewWebViewJsAsync(
                     page, QStringLiteral("throw new Error('broken ' + what);"),
                     {{QStringLiteral("what"), QStringLiteral("page")}})),
                 QStringLiteral("broken page"));
        // Both the successful and the failed call have left the bridge's list of waiting calls.
        QCOMPARE(page->bridge()->pendingCallCount(), 0);
    }

    void linksLeaveOnlyThroughTheSystemOpener()
    {
        Reports reports;
        auto content = makeContent(reports, QString::fromUtf8(kNote));
        QTRY_VERIFY_WITH_TIMEOUT(reports.loadsEnded > 0, kLoadTimeoutMs);
        PreviewWebPage* page = content->page();
        const QUrl served = page->url();
        const qsizetype opened = m_opener.opened().size();

        // A click by script takes the same way as one by the user: the policy hands the web
        // address to the opener and the page stays.
        evaluate(page, QStringLiteral("document.querySelector('a[href^=\"https\"]').click()"));
        QTRY_COMPARE(m_opener.opened().size(), opened + 1);
        QCOMPARE(m_opener.opened().last(), QUrl(QStringLiteral("https://example.com/page")));

        // Three ways to replace the page: a script's navigation to a file, a load asked for from
        // C++ and a javascript: link. None may load, and none may go to the opener either.
        evaluate(page, QStringLiteral("location.href = 'file:///etc/passwd'"));
        page->load(QUrl(QStringLiteral("data:text/html,<p>x</p>")));
        evaluate(page, QStringLiteral(
                           "var a = document.createElement('a'); a.href = 'javascript:window.__ran = 1';"
                           "document.body.appendChild(a); a.click();"));
        // A refused navigation gives no signal to wait for, so the test leaves a fixed time in
        // which a wrong one could happen.
        QTest::qWait(500);
        QCOMPARE(page->url(), served);
        QVERIFY(evaluate(page, QStringLiteral("window.__ran === undefined")).toBool());
        QCOMPARE(m_opener.opened().size(), opened + 1);
    }

    // An imported note can carry a scripted SVG and link to it by its digest: clicked, it must
    // not become the page, where its script would reach the web channel and the network.
    void aNoteLinkingToItsOwnScriptedPictureRunsNothing()
    {
        QTcpServer listener;
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        int contacts = 0;
        // Every connection counts, whatever it asks for. The inner loop empties the queue because
        // one signal may stand for several waiting connections.
        connect(&listener, &QTcpServer::newConnection, &listener, [&] {
            while (QTcpSocket* socket = listener.nextPendingConnection()) {
                ++contacts;
                socket->close();
            }
        });
        // Stored under its digest; notes name it by the first 12 digits.
        const QString reference = QStringLiteral("0a1b99999999.svg");
        // "0a1b" and 60 nines make the 64 digits of a stored name, and the note's reference is its
        // first 12 digits. The folder is the one that initTestCase made for the chart, since both
        // names begin with the same four digits.
        QFile svg(m_documents.filePath(QStringLiteral("uploads/0a/1b/0a1b")) + QString(60, u'9') +
                  QStringLiteral(".svg"));
        QVERIFY(svg.open(QIODevice::WriteOnly));
        // Tries two ways to reach the listener, a fetch and an image, so that a block on only one
        // of them would still show up as a contact.
        svg.write(QStringLiteral(
                      "<svg xmlns='http://www.w3.org/2000/svg' width='10' height='10'><script>"
                      "fetch('http://127.0.0.1:%1/ran'); new Image().src='http://127.0.0.1:%1/img';"
                      "</script></svg>")
                      .arg(listener.serverPort())
                      .toUtf8());
        svg.close();

        Reports reports;
        auto content = makeContent(
            reports, QStringLiteral("[open](vesko://assets/%1)\n").arg(reference));
        QTRY_VERIFY_WITH_TIMEOUT(reports.loadsEnded > 0, kLoadTimeoutMs);
        PreviewWebPage* page = content->page();
        const QUrl served = page->url();
        const qsizetype opened = m_opener.opened().size();
        // The same address is tried by a click, by a script and by a direct load, because each
        // reaches the page's navigation check by another way.
        evaluate(page, QStringLiteral("document.querySelector('a').click()"));
        evaluate(page, QStringLiteral("location.href = 'vesko://assets/%1'").arg(reference));
        page->load(QUrl(QStringLiteral("vesko://assets/") + reference));
        QTest::qWait(1500);
        QCOMPARE(page->url(), served);
        // No contact means that the picture's script did not run, which an unchanged address alone
        // would not prove.
        QCOMPARE(contacts, 0);
        QCOMPARE(m_opener.opened().size(), opened);
        // The page itself still answers: nothing replaced it.
        QCOMPARE(evaluate(page, QStringLiteral("document.querySelectorAll('a').length")).toInt(), 1);
    }

    void aNewSurfaceTakesTheSharedViewAndItsReports()
    {
        Reports first;
        Reports second;
        auto older = makeContent(first, QStringLiteral("# One"));
        QTRY_VERIFY_WITH_TIMEOUT(first.loadsEnded > 0, kLoadTimeoutMs);
        auto newer = makeContent(second, QStringLiteral("# Two"));
        // Both surfaces got the same key from the pool, so there is one view, and the newer
        // surface takes it over as its child.
        QCOMPARE(newer->webView(), older->webView());
        QCOMPARE(newer->webView()->parentWidget(), newer.get());
        QTRY_VERIFY_WITH_TIMEOUT(second.loadsEnded > 0, kLoadTimeoutMs);
        QTRY_COMPARE(second.outline, (QList<PreviewOutlineItem>{{1, QStringLiteral("Two")}}));
        // From the takeover on the older surface hears nothing more: its count and its outline
        // stay as its own load left them.
        QCOMPARE(first.loadsEnded, 1);
        QCOMPARE(first.outline, (QList<PreviewOutlineItem>{{1, QStringLiteral("One")}}));
        // Destroying the older surface must not take the view along. A widget deletes its
        // children, so this holds only because the view has moved to the newer one.
        older.reset();
        QVERIFY(newer->webView() != nullptr);
        QCOMPARE(newer->webView()->parentWidget(), newer.get());
    }

    void theHundredAndFirstSurfaceGetsANewView()
    {
        WebViewPool& pool = WebViewPool::instance();
        const int key = pool.getWebViewKey();
        bool created = false;
        // The flag tells whether this call had to build the view. The pointer empties itself when
        // the view is deleted, which the end of the test waits for.
        QPointer<PreviewWebView> first = pool.viewForKey(key, &m_opener, &created);
        QVERIFY(created);
        // Asks for the key before each use is added: it stays the same through use number
        // kMaxUses. The count starts at zero because cleanup resets the pool after each test.
        for (int surface = 1; surface <= WebViewPool::kMaxUses; ++surface) {
            QCOMPARE(pool.getWebViewKey(), key);
            pool.addUse();
        }
        // The limit is reached, so asking for the key once more gives a new one and starts the
        // count again at zero.
        const int renewed = pool.getWebViewKey();
        QVERIFY(renewed != key);
        QCOMPARE(pool.useCount(), 0);
        QCOMPARE(pool.viewForKey(renewed, &m_opener, &created) == first, false);
        QVERIFY(created);
        // The old view need not be gone the moment its successor is made, so its end is waited
        // for.
        QTRY_VERIFY(first.isNull());
    }

    // Hidden past the delay, the pooled page gives back its renderer; a surface that shows it
    // again gets its current note, with the page bridge working (the outline arrives).
    void aHiddenViewIsDiscardedAndComesBackWithTheCurrentNote_data()
    {
        // The flag says whether the surface is destroyed or just hidden. Both start the same delay
        // but end differently: a destroyed surface's view is deleted, a hidden one's page is only
        // discarded.
        QTest::addColumn<bool>("released");
        QTest::newRow("surface hidden, shown again") << false;
        QTest::newRow("surface closed, next one mounts") << true;
    }

    void aHiddenViewIsDiscardedAndComesBackWithTheCurrentNote()
    {
        QFETCH(bool, released);
        using State = QWebEnginePage::LifecycleState;
        mirt::platform::FakeClock clock;
        WebViewPool& pool = WebViewPool::instance();
        // Handed over before the content is made, so that the pool's delay is measured on the
        // test's clock from the start.
        pool.setClock(&clock);
        Reports first;
        auto content = makeContent(first, QStringLiteral("# One\n\nfirst note"));
        QTRY_VERIFY_WITH_TIMEOUT(first.loadsEnded > 0, kLoadTimeoutMs);
        QPointer<PreviewWebPage> page = content->page();
        QVERIFY(!pool.isDiscardPending());

        if (released)
            content.reset();
        else
            content->hide();
        QVERIFY(pool.isDiscardPending());
        // Stops one millisecond short of the delay, where the page must still be active. The
        // single millisecond added next reaches the limit exactly.
        clock.advance(WebViewPool::kDiscardDelay - std::chrono::milliseconds(1));
        QCOMPARE(page->lifecycleState(), State::Active);
        clock.advance(std::chrono::milliseconds(1));
        // Nothing holds a released view: it goes whole, with its page.
        QCOMPARE(page.isNull(), released);
        if (!released)
            QCOMPARE(page->lifecycleState(), State::Discarded);

        Reports second;
        if (released) {
            content = makeContent(second, QStringLiteral("# Two\n\nsecond note"));
            page = content->page();
        } else {
            // A new text loaded while hidden wakes the page for it.
            content->reload(QStringLiteral("# Two\n\nsecond note"), AppBrightness::light);
            // Asks isHidden and not isVisible: the content itself is hidden, so the cover would
            // count as not visible even while it was up.
            QTRY_VERIFY_WITH_TIMEOUT(content->loadingCover()->isHidden(), kLoadTimeoutMs);
            QCOMPARE(page->lifecycleState(), State::Active);
            // The delay starts anew once the load made while hidden is done, and it discards the
            // page a second time.
            QTRY_VERIFY(pool.isDiscardPending());
            clock.advance(WebViewPool::kDiscardDelay);
            QCOMPARE(page->lifecycleState(), State::Discarded);
            // Forgets the loads so far, so that what is checked below can only come from showing
            // the surface again.
            first = Reports{};
            content->show();
        }
        // The released case reports to the new content's Reports, the hidden case to the one that
        // its content has used since the beginning.
        Reports& shown = released ? second : first;
        QCOMPARE(page->lifecycleState(), State::Active);
        // Built afresh under the cover, as on a first show.
        QVERIFY(shown.loading);
        QVERIFY(!pool.isDiscardPending());
        QTRY_VERIFY_WITH_TIMEOUT(shown.loadsEnded > 0 && !shown.loading, kLoadTimeoutMs);
        QTRY_COMPARE(shown.outline, (QList<PreviewOutlineItem>{{1, QStringLiteral("Two")}}));
        // Reads the text from the page itself, because an outline could also have come from a page
        // that was replaced afterwards.
        QCOMPARE(evaluate(page, QStringLiteral("document.body.innerText.includes('second note')")),
                 QVariant(true));
        QVERIFY(!content->loadingCover()->isVisible());
        QVERIFY2(shown.errors.isEmpty(), qPrintable(shown.errors.join(u'\n')));
    }

    // A script sent to the pooled page while nothing shows it (a measurement, an outline call)
    // wakes a discarded page and holds the delay off until it has answered.
    void aScriptOnAHiddenViewWakesItAndHoldsTheDelay()
    {
        using State = QWebEnginePage::LifecycleState;
        mirt::platform::FakeClock clock;
        WebViewPool& pool = WebViewPool::instance();
        pool.setClock(&clock);
        Reports reports;
        auto content = makeContent(reports, QStringLiteral("# One"));
        QTRY_VERIFY_WITH_TIMEOUT(reports.loadsEnded > 0, kLoadTimeoutMs);
        QPointer<PreviewWebPage> page = content->page();
        content->hide();
        clock.advance(WebViewPool::kDiscardDelay);
        QCOMPARE(page->lifecycleState(), State::Discarded);

        bool answered = false;
        QVariant answer;
        // A coroutine lambda reads its captures from the lambda object, so that object is kept in
        // a variable that outlives the task instead of being called on the spot.
        auto pending = [&]() -> QCoro::Task<void> {
            answer = co_await PreviewPageScripts::evaluate(page, QStringLiteral("6 * 7"));
            answered = true;
        };
        // The task runs up to its first suspension right here, so the page is already awake when
        // the call returns, though the answer is still to come.
        auto task = pending();
        QCOMPARE(page->lifecycleState(), State::Active);
        QVERIFY(!pool.isDiscardPending());
        // Twice the delay passes while the script is unanswered. The pool must not discard the
        // page under it, or the answer would be lost.
        clock.advance(WebViewPool::kDiscardDelay * 2);
        QCOMPARE(page->lifecycleState(), State::Active);
        QTRY_VERIFY_WITH_TIMEOUT(answered, kLoadTimeoutMs);
        QCOMPARE(answer, QVariant(42));
        // With the answer in, nothing uses the hidden page any more and the delay runs again.
        QVERIFY(pool.isDiscardPending());
    }

    void theInstalledFontStylesThePageAndFollowsChanges()
    {
        // Renamed copies of a packaged font, installed the way the fonts feature records them.
        const QString fonts = mirt::fonts::FontPaths::userFontsDir(m_documents.path());
        QVERIFY(QDir().mkpath(fonts));
        for (const QString& id : {QStringLiteral("Chosen"), QStringLiteral("Other")}) {
            const QString name = id + QStringLiteral(" Regular.ttf");
            // The copy fails when the source is not there, and the test is then skipped rather
            // than failed, since it depends on a font of the machine.
            if (!QFile::copy(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                             fonts + u'/' + name))
                QSKIP("no DejaVu fonts on this machine");
            mirt::fonts::InstalledFontEntry entry;
            entry.displayName = id;
            // Only the first of the four file slots is filled; the font has no other faces.
            entry.files = {name, {}, {}, {}};
            (void)mirt::fonts::FontManifestService().update(
                m_documents.path(), [&](const mirt::fonts::FontManifest& current) {
                    return std::optional(
                        mirt::fonts::FontManifestService::upsertInstalled(entry, id, current));
                });
        }
        mirt::platform::InMemoryPreferencesStore preferences;
        mirt::fonts::FontNotifier font(preferences, [this] { return m_documents.path(); });
        font.setFont(QStringLiteral("Chosen"));
        QTRY_COMPARE(font.state(), std::optional(QStringLiteral("Chosen")));
        // Not passed to the content, which finds the service in use by itself. It is made before
        // the content and destroyed after it, so the page has it for its whole life.
        InstalledPreviewFontServices services(font, [this] { return m_documents.path(); });

        Reports reports;
        auto content = makeContent(reports, QStringLiteral("# Fonts\n\nSome text."));
        QTRY_VERIFY_WITH_TIMEOUT(reports.loadsEnded > 0, kLoadTimeoutMs);
        QWebEnginePage* page = content->page();
        const QString family = QStringLiteral("getComputedStyle(document.body).fontFamily");
        // Takes the first name of the computed list without its quotes, so a value like "Chosen",
        // system-ui gives Chosen.
        auto firstFamily = [&] {
            return evaluate(page, family).toString().section(u',', 0, 0).remove(u'"').trimmed();
        };
        QTRY_COMPARE(firstFamily(), QStringLiteral("Chosen"));
        // The face came through the scheme (a name with a space) and the text uses it.
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluate(page, QStringLiteral("[...document.fonts].some(f => f.family.includes('Chosen') "
                                          "&& f.status === 'loaded')")).toBool(),
            kLoadTimeoutMs);
        // The computed family only repeats the style. This asks the browser whether the face is
        // ready to draw text, so a name without its file would not do.
        QVERIFY(evaluate(page, QStringLiteral("document.fonts.check('16px \"Chosen\"')")).toBool());

        // Nothing is reloaded by the test: the page already shown has to take on the new family by
        // itself and then fetch the other face.
        font.setFont(QStringLiteral("Other"));
        QTRY_COMPARE(firstFamily(), QStringLiteral("Other"));
        QTRY_VERIFY_WITH_TIMEOUT(
            evaluate(page, QStringLiteral("[...document.fonts].some(f => f.family.includes('Other') "
                                          "&& f.status === 'loaded')")).toBool(),
            kLoadTimeoutMs);
        // With no font chosen the page goes back to the system's family instead of keeping the
        // last one.
        font.setFont(std::nullopt);
        QTRY_COMPARE(firstFamily(), QStringLiteral("system-ui"));
        QCOMPARE(reports.errors, QStringList{});
    }

    void aPageThatNeverCompletesTimesOut()
    {
        mirt::platform::FakeClock clock;
        Reports reports;
        auto neverComplete = [](PreviewWebPage* page) {
            QWebEngineScript script;
            // Runs before the page's own scripts, and in their world, so that anything the page or
            // the load check reads of readyState is the replaced value "loading".
            script.setInjectionPoint(QWebEngineScript::DocumentCreation);
            script.setWorldId(QWebEngineScript::MainWorld);
            script.setSourceCode(QStringLiteral(
                "Object.defineProperty(document, 'readyState', { get: function () { return 'loading'; } });"));
            page->scripts().insert(script);
        };
        auto content = makeContent(reports, QStringLiteral("text"), AppBrightness::light, &clock,
                                   neverComplete);
        // Loading is reported at once, while the content is being made, so the cover is up before
        // the page has answered anything.
        QVERIFY(reports.loading);
        // Polls wait on the fake clock; time only moves here.
        QTRY_VERIFY_WITH_TIMEOUT(clock.activeTimerCount() > 0, kLoadTimeoutMs);
        // Moves at most 50 steps of 10 seconds, 500 seconds of the fake clock, and stops at the
        // first error. The short real wait in each step lets the page answer a poll and the next
        // timer be set.
        for (int step = 0; step < 50 && reports.errors.isEmpty(); ++step) {
            clock.advance(std::chrono::seconds(10));
            QTest::qWait(50);
        }
        // Exactly one message: after the timeout the check has to stop polling rather than report
        // again on the following steps.
        QCOMPARE(reports.errors, QStringList{WebViewLoadCheck::timeoutMessage(true)});
        QVERIFY(!reports.loading);
        QVERIFY(!content->loadingCover()->isVisible());
    }
};

int main(int argc, char** argv)
{
    PreviewWebProfile::registerSchemeIfNeeded();
    QApplication app(argc, argv);
    PreviewWebTest test;
    const int result = QTest::qExec(&test, argc, argv);
    // The pool outlives this function, but its web views are widgets and have to be destroyed
    // while the application object still exists.
    WebViewPool::instance().reset();
    return result;
}

#include "preview_web_test.moc"
