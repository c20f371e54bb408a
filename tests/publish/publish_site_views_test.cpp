// The publish tab offscreen against a fake core: space labels, the site rows and their
// actions, the edit and delete flows, the preview surface's phases, the browser frame's
// reloads, loading bar and history with driven timers, the export dialog over a scripted
// event stream, and the address text actions.

#include "../core_bridge/await_task.h"
#include "../spaces/space_screens_fixture.h"
#include "analytics/analytics_service_provider.h"
#include "platform/fake_address_opener.h"
#include "platform/fake_file_dialogs.h"
#include "platform/platform_service_providers.h"
#include "preview_frame_fakes.h"
#include "publish/deploy/deploy_url_link_actions.h"
#include "publish/export/publish_export_file_name.h"
#include "publish/export/publish_site_export_dialog.h"
#include "publish/preview/publish_preview_experience.h"
#include "publish/preview/publish_preview_frame_controller.h"
#include "publish/preview/publish_preview_more_menu.h"
#include "publish/preview/publish_preview_route_screen.h"
#include "publish/preview/publish_preview_web_chrome.h"
#include "publish/publish_environment.h"
#include "publish/sites/publish_site_edit_flow.h"
#include "publish/sites/publish_site_list_notifier.h"
#include "publish/sites/publish_site_list_tile.h"
#include "publish/sites/publish_site_list_view.h"
#include "publish/sites/publish_site_space_mapping.h"
#include "ui_kit/app_alert_dialog.h"
#include "ui_kit/app_popup_menu.h"
#include "ui_kit/app_popup_menu_item.h"
#include "ui_kit/file_dialogs_provider.h"
#include "ui_kit/modal_overlay.h"
#include "ui_kit/toast_layer.h"
#include "ui_kit/web/web_view_more_menu_icon_row.h"
#include "ui_kit/web/web_view_more_menu_icon_row_menu_entry.h"

#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <stdexcept>

using namespace mirt::publish;
using mirt::core_bridge::ExportEvent;
using mirt::core_bridge::PublishSiteListItem;
using mirt::testing::await;
using mirt::testing::DrivenTimers;
using mirt::testing::ScriptedWebView;

namespace {

// Answers without waiting, or throws when the matching switch is set, and logs preview, detail,
// delete and export calls in calls before it fails. Export progress is not produced here: a test
// plays it by adding events to exportStream.
class ViewsCore final : public mirt::core_bridge::CoreLibApi {
public:
    std::vector<PublishSiteListItem> sites;
    QStringList calls;
    bool failStart = false;
    // The surface is expected to show this text word for word, so a test can swap in a long one to
    // check the wrapping.
    std::string startFailure = "port busy";
    bool failDelete = false;
    bool failDetail = false;
    bool failCancel = false;
    // publishExportSiteStream() returns a copy of this object, and events added here later still
    // reach the dialog, so the copies share one channel. The core has a single stream, whichever
    // site is exported.
    mirt::platform::EventStream<ExportEvent> exportStream;

    QCoro::Task<mirt::core_bridge::PublishSiteListOut> publishSiteList() override
    {
        mirt::core_bridge::PublishSiteListOut out;
        out.items = mirt::core_bridge::CoreList<PublishSiteListItem>(sites);
        co_return out;
    }
    QCoro::Task<mirt::core_bridge::PublishSiteDetail> publishSiteGet(uint32_t siteId) override
    {
        calls << QStringLiteral("get %1").arg(siteId);
        if (failDetail)
            throw std::runtime_error("detail unreadable");
        mirt::core_bridge::PublishSiteDetail detail;
        detail.id = int32_t(siteId);
        // The edit-flow test looks for this value and the root tag in the form's request, which
        // proves that they came from the detail and not from the list item.
        detail.configJson = QStringLiteral("{\"a\":1}");
        detail.contentTagRoot = QStringLiteral("blog");
        co_return detail;
    }
    QCoro::Task<QString> publishPreviewUrl(uint32_t siteId, std::optional<QString>) override
    {
        calls << QStringLiteral("start %1").arg(siteId);
        if (failStart)
            throw std::runtime_error(startFailure);
        co_return QStringLiteral("http://127.0.0.1:4000/");
    }
    QCoro::Task<QString> publishPreviewColdRestart(uint32_t siteId, std::optional<QString>) override
    {
        calls << QStringLiteral("cold %1").arg(siteId);
        // Another port than a normal start, so the two answers can be told apart. This method does
        // not look at failStart, so a reset works even while starts are set to fail.
        co_return QStringLiteral("http://127.0.0.1:4001/");
    }
    QCoro::Task<void> publishPreviewStop() override
    {
        calls << QStringLiteral("stop");
        co_return;
    }
    QCoro::Task<void> publishSiteDelete(uint32_t siteId) override
    {
        calls << QStringLiteral("delete %1").arg(siteId);
        if (failDelete)
            throw std::runtime_error("site locked");
        std::erase_if(sites, [siteId](const auto& s) { return s.id == int32_t(siteId); });
        co_return;
    }
    mirt::platform::EventStream<ExportEvent> publishExportSiteStream(uint32_t siteId) override
    {
        calls << QStringLiteral("export %1").arg(siteId);
        return exportStream;
    }
    QCoro::Task<void> publishExportCancel(uint32_t siteId) override
    {
        calls << QStringLiteral("cancel %1").arg(siteId);
        if (failCancel)
            throw std::runtime_error("cancel refused");
        co_return;
    }
    QCoro::Task<QByteArray> publishExportDistZipBytes(uint32_t) override
    {
        // Short fixed bytes: the export test checks the offered name and the toasts, not the
        // content of the saved file.
        co_return QByteArray("PK\x05\x06zip");
    }
};

class RecordingFailures final : public mirt::analytics::AnalyticsService {
public:
    QStringList failures;
    QStringList events;

    void trackFailure(const QString& event, const QVariantMap&, const std::exception_ptr& error,
                      const QString& message) override
    {
        // " kind " appears when an exception came with the report. A failure told by the export
        // stream gives "publish_export_fail cancelled", a thrown one gives "publish_export_fail
        // kind cancel refused".
        failures << event + (error ? QStringLiteral(" kind ") : QStringLiteral(" ")) + message;
    }
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString& name, const QVariantMap&) override { events << name; }
};

// Sites made here share one theme, so the row subtitles differ in their space part alone.
PublishSiteListItem site(int32_t id, const QString& title, const QString& spaceId = {})
{
    PublishSiteListItem item;
    item.id = id;
    item.title = title;
    item.spaceId = spaceId;
    item.theme = QStringLiteral("tarbek/paper");
    return item;
}

// Runs a fixed number of event passes and does not wait for a condition. Several are needed
// because handling one event can post the next. Work on a timer may still be pending afterwards,
// so such steps are polled with QTRY macros instead.
void settle(int rounds = 8)
{
    for (int i = 0; i < rounds; ++i)
        QCoreApplication::processEvents();
}

// Hidden matches are skipped, so a menu or sheet that still exists but is no longer shown counts
// as gone. An empty name accepts each T. The top-level windows themselves are not candidates, just
// what lies below them.
template <typename T> T* findShown(const QString& name = {})
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        for (T* found : top->findChildren<T*>()) {
            if ((name.isEmpty() || found->objectName() == name) && found->isVisible())
                return found;
        }
    }
    return nullptr;
}

// The last open alert of the first window that has one, or null. Callers wait for it with
// QTRY_VERIFY before they use the pointer, because the alert may open from the event loop.
mirt::ui_kit::AppAlertDialog* openAlert()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        const auto dialogs = mirt::ui_kit::AppAlertDialog::openDialogs(top);
        if (!dialogs.isEmpty())
            return dialogs.last();
    }
    return nullptr;
}

} // namespace

class PublishSiteViewsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<mirt::testing::ScreensFixture> m_fixture;
    std::shared_ptr<ViewsCore> m_core;
    // This and the next two pointers refer to objects owned by the container. They are set when
    // the provider factories run in init() and are valid until cleanup() resets the fixture.
    RecordingFailures* m_analytics = nullptr;
    mirt::platform::FakeFileDialogs* m_dialogs = nullptr;
    mirt::platform::FakeAddressOpener* m_opener = nullptr;
    std::unique_ptr<QWidget> m_window;

    // Reads the notifier from the container, so that a test and the widgets it built work on the
    // same state.
    PublishSiteListNotifier& list() { return m_fixture->container->read(publishSiteListProvider); }

    // A window of `width` with the container and a toast layer.
    QWidget* window(int width)
    {
        // Replacing m_window deletes the previous window with the widgets in it. Tests that loop
        // over widths must therefore be done with the old host before they call this again.
        m_window = std::make_unique<QWidget>();
        m_window->resize(width, 700);
        m_fixture->attach(m_window.get());
        // toasts() finds the layer through m_window, so a test has to call window() before it can
        // ask for messages.
        mirt::ui_kit::ToastLayer::install(m_window.get());
        m_window->show();
        return m_window.get();
    }
    QStringList toasts() const
    {
        return mirt::ui_kit::ToastLayer::of(m_window.get())->messages();
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<mirt::testing::ScreensFixture>();
        m_core = std::make_shared<ViewsCore>();
        // One site in space "A" and one without a space, so that the rows show both a listed space
        // and the inbox.
        m_core->sites = {site(1, QStringLiteral("Blog"), QStringLiteral("A")),
                         site(2, QStringLiteral("Notes"), QString())};
        auto& container = *m_fixture->container;
        std::shared_ptr<ViewsCore> core = m_core;
        container.overrideWith(publishSiteListProvider, [core](auto&) {
            return std::make_unique<PublishSiteListNotifier>(
                [](QString) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
                [](QString) -> QCoro::Task<void> { co_return; },
                [core]() -> mirt::core_bridge::CoreLibApi& { return *core; },
                [](const std::exception_ptr&, const QString&) {});
        });
        container.overrideWith(mirt::analytics::analyticsServiceProvider, [this](auto&) {
            auto recorder = std::make_unique<RecordingFailures>();
            // Taken before ownership moves to the container, since the unique_ptr is empty after
            // the return.
            m_analytics = recorder.get();
            return recorder;
        });
        container.overrideWith(mirt::ui_kit::fileDialogsProvider, [this](auto&) {
            auto dialogs = std::make_unique<mirt::platform::FakeFileDialogs>();
            m_dialogs = dialogs.get();
            return dialogs;
        });
        container.overrideWith(mirt::platform::addressOpenerProvider, [this](auto&) {
            auto opener = std::make_unique<mirt::platform::FakeAddressOpener>();
            m_opener = opener.get();
            return opener;
        });
        (void)container.read(mirt::analytics::analyticsServiceProvider);
        (void)container.read(mirt::ui_kit::fileDialogsProvider);
        (void)container.read(mirt::platform::addressOpenerProvider);
        // The reads above have already run the three factories, so the raw pointers are set even
        // if no widget asks for those services. Loading the list here means that the views find
        // both sites.
        await(list().refresh());
    }

    void cleanup()
    {
        // The widgets use the container, so the window goes first. The event passes then let
        // leftover work run while the container still exists, and the fixture goes last.
        m_window.reset();
        settle();
        m_fixture.reset();
    }

    void spaceLabels_data()
    {
        QTest::addColumn<QString>("spaceId");
        QTest::addColumn<QString>("label");
        QTest::newRow("empty is the inbox") << "" << "Inbox";
        QTest::newRow("INBOX is the inbox") << "INBOX" << "Inbox";
        QTest::newRow("listed space") << "A" << "Work";
        // An id that is not in the list is cut to its first eight characters: "abcdef123456"
        // becomes "space-abcdef12".
        QTest::newRow("deleted space") << "abcdef123456" << "space-abcdef12";
    }
    void spaceLabels()
    {
        QFETCH(QString, spaceId);
        QFETCH(QString, label);
        mirt::spaces::SpaceListWithCountOut spaces;
        spaces.spaces.push_back({{QStringLiteral("A"), QStringLiteral("Work")}, 1});
        // With the list at hand both the empty id and "INBOX" become "Inbox". Without it just the
        // empty id does, and "INBOX" is shown as it stands.
        QCOMPARE(PublishSiteSpaceMapping::displayLabelForSpaceId(QStringLiteral("Inbox"), spaceId,
                                                                 spaces),
                 label);
        // While the spaces load, the raw id (the inbox label for the empty one).
        QCOMPARE(PublishSiteSpaceMapping::labelWithoutList(QStringLiteral("Inbox"), spaceId),
                 spaceId.isEmpty() ? QStringLiteral("Inbox") : spaceId);
    }

    void exportFileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("name");
        // Unsafe characters become underscores one for one: "/" and ":" in "a/b:c" give "a_b_c",
        // then "-T" and ".zip" follow.
        QTest::newRow("unsafe characters") << "a/b:c" << "T" << "a_b_c-T.zip";
        // With neither title nor tag to use, the name is made from the site id and the time, here
        // 7 and the 2nd of January 2026 at 03:04:05.
        QTest::newRow("blank title and tag") << "  " << "" << "publish-site-7-20260102-030405.zip";
        QTest::newRow("unsafe tag") << "Blog" << "x*y" << "Blog-x_y.zip";
        // The limit applies to title and tag together: the 100 characters are cut to 76, "-T"
        // falls away with the rest, and ".zip" brings the name to 80.
        QTest::newRow("long title") << QString(100, QLatin1Char('x')) << "T"
                                    << QString(76, QLatin1Char('x')) + ".zip";
    }
    void exportFileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, tag);
        QFETCH(QString, name);
        // A fixed time makes the fallback name with its date predictable.
        const QDateTime now(QDate(2026, 1, 2), QTime(3, 4, 5));
        QCOMPARE(PublishExportFileName::suggest(title, 7, tag, now), name);
    }

    // The first number stands for a return to the tab and reloads at once, the second for a saved
    // note and reloads 300 ms later. A reload follows from a change against the numbers seen last,
    // not from their size.
    void frameReloadsOnTabReturnAndAfterSaves()
    {
        // Time moves only through advance(), so 299 ms and 300 ms can be told apart without real
        // waiting.
        auto timers = std::make_shared<DrivenTimers>();
        ScriptedWebView view;
        PublishPreviewFrameController frame(QStringLiteral("http://127.0.0.1:4000/"),
                                            QStringLiteral(" http://127.0.0.1:4000/ "), 0, 0, timers);
        // One of the two addresses was passed with spaces around it, and the frame starts with the
        // plain form.
        QCOMPARE(frame.currentUrl(), QStringLiteral("http://127.0.0.1:4000/"));
        // Nothing to reload before the view exists.
        frame.applyReloadNonces(1, 0);
        frame.onWebViewCreated(&view);
        // One reload in total: the change from 0 to 1, which came before the view existed, is not
        // made up for.
        frame.applyReloadNonces(2, 0);
        QCOMPARE(view.calls, QStringList{"reload"});
        frame.applyReloadNonces(2, 1);
        // At 299 ms the count is still 1. The next millisecond completes the 300 and brings the
        // second reload.
        timers->advance(299);
        QCOMPARE(view.calls.size(), 1);
        timers->advance(1);
        QCOMPARE(view.calls, (QStringList{"reload", "reload"}));
        // Both together: once, at once, and no late second reload.
        frame.applyReloadNonces(3, 2);
        // Well past the 300 ms, so a delayed reload that was left pending would show up as a
        // fourth call.
        timers->advance(1000);
        QCOMPARE(view.calls.size(), 3);
        // Other changes reload nothing.
        frame.applyReloadNonces(3, 2);
        QCOMPARE(view.calls.size(), 3);
    }

    void frameLoadingBarCapAndHistoryNavigation()
    {
        auto timers = std::make_shared<DrivenTimers>();
        ScriptedWebView view;
        PublishPreviewFrameController frame(QStringLiteral("http://h/"), QStringLiteral("http://h/"),
                                            0, 0, timers);
        frame.onWebViewCreated(&view);
        frame.onLoadStarted(QStringLiteral("http://h/a"));
        // A start sets the bar to 5 percent at once, before the view has reported progress. A
        // report of 40 then gives 0.4.
        QCOMPARE(frame.loadProgress(), 0.05);
        frame.onLoadProgress(40);
        QCOMPARE(frame.loadProgress(), 0.4);
        // A page that never finishes: the bar is gone after 12 s.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*12.*"));
        // No finish was reported, so the cap ends the load: the bar jumps to 1.0 and is hidden 300
        // ms later. The warning announced above is itself checked, because QTest fails the test
        // when an expected message does not come.
        timers->advance(12000);
        QCOMPARE(frame.loadProgress(), 1.0);
        QVERIFY(!frame.isPageLoading());
        timers->advance(300);
        QCOMPARE(frame.loadProgress(), 0.0);

        // Back: no bar, history read again 300 ms later.
        view.back = true;
        frame.onHistoryUpdated(QStringLiteral("http://h/b"));
        // The view is asked for its history 40 ms after an update, so the flag set above becomes
        // visible in canGoBack() now and not earlier.
        timers->advance(40);
        QVERIFY(frame.canGoBack());
        frame.goBack();
        QCOMPARE(view.calls.last(), QStringLiteral("back"));
        // During a history step the start and the progress of the page leave the bar alone.
        // Without that rule it would stand at 0.5 here.
        frame.onLoadStarted(QStringLiteral("http://h/a"));
        frame.onLoadProgress(50);
        QCOMPARE(frame.loadProgress(), 0.0);
        // Counted from goBack(), the steps below end at 40, 299, 300 and 340 ms. The flags change
        // after the first 40 ms, so the old answer still holds at 299. At 300 the history step
        // ends, and 40 ms later the new flags have been read.
        timers->advance(40);
        view.back = false;
        view.forward = true;
        timers->advance(259);
        QVERIFY(frame.canGoBack());
        timers->advance(1);
        QVERIFY(!frame.isHistoryNavigationActive());
        timers->advance(40);
        QVERIFY(!frame.canGoBack());
        QVERIFY(frame.canGoForward());
    }

    void frameHistoryBurstsAndAddresses()
    {
        auto timers = std::make_shared<DrivenTimers>();
        ScriptedWebView view;
        PublishPreviewFrameController frame(QStringLiteral("http://h/"), QStringLiteral("http://h/"),
                                            0, 0, timers);
        frame.onWebViewCreated(&view);
        // Counted from here, because creating the view may already have read the history.
        const int before = view.historyReads;
        int changes = 0;
        connect(&frame, &PublishPreviewFrameController::changed, this, [&changes] { ++changes; });
        // Five updates, 20 ms apart, each restart the 40 ms wait. The last comes at 80 ms and the
        // loop ends at 100 ms without a read. Another 20 ms complete the wait, so the burst costs
        // one read.
        for (int i = 0; i < 5; ++i) {
            frame.onHistoryUpdated(QStringLiteral("http://h/%1").arg(i));
            timers->advance(20);
        }
        QCOMPARE(view.historyReads, before);
        timers->advance(20);
        QCOMPARE(view.historyReads, before + 1);
        QCOMPARE(frame.currentUrl(), QStringLiteral("http://h/4"));
        // An empty or unchanged address changes nothing.
        changes = 0;
        frame.onHistoryUpdated(QString());
        frame.onHistoryUpdated(QStringLiteral("http://h/4"));
        QCOMPARE(changes, 0);
        // Home loads the site root and shows it.
        frame.loadSiteRoot();
        QCOMPARE(view.calls.last(), QStringLiteral("load http://h/"));
        QCOMPARE(frame.currentUrl(), QStringLiteral("http://h/"));
        // A load error of another frame ends nothing; the main frame's does.
        frame.onLoadStarted(QStringLiteral("http://h/x"));
        QTest::ignoreMessage(QtWarningMsg, "Publish preview WebView error: sub");
        frame.onLoadError(QStringLiteral("http://h/f"), false, QStringLiteral("sub"));
        QVERIFY(frame.isPageLoading());
        QTest::ignoreMessage(QtWarningMsg, "Publish preview WebView error: main");
        // std::nullopt says that the frame is not known. Such an error is treated like one of the
        // main frame and ends the load, while an explicit false does not.
        frame.onLoadError(QStringLiteral("http://h/x"), std::nullopt, QStringLiteral("main"));
        QVERIFY(!frame.isPageLoading());
    }

    void forwardOnlyInTheNarrowMenu()
    {
        for (const int width : {900, 400}) {
            QWidget* host = window(width);
            auto timers = std::make_shared<DrivenTimers>();
            auto view = std::make_shared<ScriptedWebView>();
            PublishPreviewWebChrome::Services services;
            services.timers = timers;
            // A plain widget takes the place of the page and the scripted view answers for it, so
            // no browser engine is needed. The lambda's shared pointer keeps the view alive as
            // long as the services are.
            services.createWebView = [view](PublishPreviewFrameController&, QWidget* parent) {
                return PublishPreviewWebChrome::CreatedView{new QWidget(parent), view.get(), nullptr};
            };
            PublishPreviewWebChromeConfig config;
            config.siteRootUrl = config.initialUrl = QStringLiteral("http://127.0.0.1:4000/");
            // The deploy and log actions stay unset, and that is what the disabled entries at the
            // end of the menu are checked for.
            config.onWarmRestart = [] {};
            auto* chrome = new PublishPreviewWebChrome(config, services, host);
            chrome->resize(host->size());
            chrome->show();
            settle();
            // The border lies at 600 px, so 900 is wide and 400 narrow. The row of icons then has
            // two buttons when wide and three when narrow, the third being forward.
            QCOMPARE(chrome->isWide(), width >= 600);
            chrome->moreMenu()->openMenu();
            auto* menu = chrome->moreMenu()->openedMenu();
            QVERIFY(menu);
            auto* row = menu->findChild<mirt::ui_kit::WebViewMoreMenuIconRow*>();
            QCOMPARE(row->buttons().size(), width >= 600 ? 2 : 3);
            // Entries without an action are shown disabled.
            const auto items = menu->items();
            QCOMPARE(items.size(), 6);
            QVERIFY(items.at(0)->isEnabled());
            QVERIFY(!items.at(4)->isEnabled()); // Deploy…
            QVERIFY(!items.at(5)->isEnabled()); // Logs
            chrome->moreMenu()->closeMenu();
            settle();
            // Deleted before the next round, where window() replaces the host that is its parent.
            delete chrome;
        }
    }

    void surfacePhases()
    {
        QWidget* host = window(900);
        // Two surfaces follow the same notifier, so one state can be compared in both forms. With
        // nothing started the desktop panel asks for a selection, while the inline one goes
        // straight to its loading text.
        PublishPreviewExperience panel(*m_fixture->container, PublishPreviewPresentation::desktopPanel,
                                       true, {}, {}, host);
        PublishPreviewExperience inlineHost(*m_fixture->container,
                                            PublishPreviewPresentation::narrowInline, false, {}, {},
                                            host);
        // A missing label reads as an empty text, so a wrong phase fails as a plain mismatch and
        // not as a crash on null.
        const auto text = [](QWidget* w, const char* name) {
            auto* label = w->findChild<QLabel*>(QString::fromLatin1(name));
            return label != nullptr ? label->text() : QString();
        };
        QCOMPARE(panel.phase(), PublishPreviewPhase::empty);
        QCOMPARE(text(&panel, "PublishPreviewEmptyText"), QStringLiteral("Select a site to preview."));
        QCOMPARE(inlineHost.phase(), PublishPreviewPhase::loading);
        QCOMPARE(text(&inlineHost, "PublishPreviewLoadingText"), QStringLiteral("Starting preview…"));
        QCOMPARE(PublishPreviewExperience::loadingMessage(PublishPreviewLoadingKind::warmRestart),
                 QStringLiteral("Restarting preview…"));
        QCOMPARE(PublishPreviewExperience::loadingMessage(PublishPreviewLoadingKind::coldRestart),
                 QStringLiteral("Resetting site cache and restarting…"));

        m_core->failStart = true;
        await(list().startPreview(1));
        // The surfaces may rebuild from the event loop after the state has changed, so the passes
        // come before the phase and the labels are read.
        settle();
        QCOMPARE(panel.phase(), PublishPreviewPhase::error);
        QCOMPARE(text(&panel, "PublishPreviewErrorText"), QStringLiteral("port busy"));
        // The panel offers the corner reset only; the inline page has close and both resets.
        QVERIFY(!panel.findChild<QToolButton*>(QStringLiteral("PublishPreviewTransientClose")));
        QVERIFY(panel.findChild<QToolButton*>(QStringLiteral("PublishPreviewResetIcon")));
        QVERIFY(inlineHost.findChild<QToolButton*>(QStringLiteral("PublishPreviewTransientClose")));
        // The label is shown as written: its "&" is no mnemonic mark.
        auto* reset = panel.findChild<QPushButton*>(QStringLiteral("PublishPreviewResetButton"));
        // text() returns the raw label. Qt draws the doubled "&" as a single one and takes no
        // shortcut from it, which the next check confirms.
        QCOMPARE(reset->text(), QStringLiteral("Reset && restart"));
        QCOMPARE(QKeySequence::mnemonic(reset->text()), QKeySequence());
        // The error icon is shown whole.
        auto* icon = reset->parentWidget()->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(icon != nullptr && !icon->pixmap().isNull());
        // The pixmap's size is taken in device independent units, because on dense screens it has
        // more pixels than the label has logical ones.
        QVERIFY(icon->contentsRect().height() >= icon->pixmap().deviceIndependentSize().height());
        QVERIFY(icon->contentsRect().width() >= icon->pixmap().deviceIndependentSize().width());
        // Cleared so that the comparison below sees just what the button did. failStart is still
        // set, yet the reset succeeds because it asks for a cold restart of the failed site and
        // not for a new start.
        m_core->calls.clear();
        panel.findChild<QPushButton*>(QStringLiteral("PublishPreviewResetButton"))->click();
        QTRY_COMPARE(panel.phase(), PublishPreviewPhase::ready);
        QCOMPARE(m_core->calls, QStringList{"cold 1"});
        QCOMPARE(list().state().activeSiteId, std::optional<int32_t>(1));
    }

    // Checks both presentations with a message that needs several lines. A label with a fixed or
    // too small height would cut off the end, where the text still says something useful.
    void aLongFailureIsShownWhole()
    {
        m_core->failStart = true;
        m_core->startFailure =
            "the theme ana/ink is not installed and the theme catalogue cannot be loaded "
            "(Connection refused while asking the first of the configured catalogue hosts, "
            "and the second one did not answer either)";
        for (const int width : {900, 400}) {
            QWidget* host = window(width);
            PublishPreviewExperience panel(*m_fixture->container,
                                           width > 600 ? PublishPreviewPresentation::desktopPanel
                                                       : PublishPreviewPresentation::narrowInline,
                                           true, {}, {}, host);
            panel.resize(host->size());
            panel.show();
            // In the second round site 1 is still active with the error of the first. The start
            // tries it again, and the new panel has to show the result.
            await(list().startPreview(1));
            settle();
            QCOMPARE(panel.phase(), PublishPreviewPhase::error);
            // Looks the label up again on each poll, since the panel may replace it while it lays
            // itself out, and treats a hidden one as not there yet.
            const auto shownMessage = [&panel]() -> QLabel* {
                auto* label = panel.findChild<QLabel*>(QStringLiteral("PublishPreviewErrorText"));
                return label != nullptr && label->isVisible() ? label : nullptr;
            };
            QTRY_VERIFY(shownMessage() != nullptr);
            QLabel* message = shownMessage();
            // heightForWidth() tells how tall the wrapped text is at the label's real width, so a
            // smaller height means that lines are cut off. The numbers are printed on failure
            // because the result depends on the font.
            QVERIFY2(message->height() >= message->heightForWidth(message->width()),
                     qPrintable(QStringLiteral("%1 px tall, %2 needed at %3 px wide")
                                    .arg(message->height())
                                    .arg(message->heightForWidth(message->width()))
                                    .arg(message->width())));
            QVERIFY(message->width() <= panel.width());
        }
    }

    // Opening the page of the site that already runs must bring up the publish tab and record the
    // event without a single call to the core. Otherwise the visitor would lose the running
    // preview.
    void routePageForTheRunningSiteDoesNotRestartIt()
    {
        QWidget* host = window(400);
        await(list().startPreview(2));
        // Removes "start 2" from the log, so that a later call can come only from the pages'
        // bootstrap().
        m_core->calls.clear();
        int tabSwitches = 0;
        PublishPreviewRouteScreen::Hooks hooks;
        hooks.showPublishTab = [&tabSwitches] { ++tabSwitches; };
        auto* page = new PublishPreviewRouteScreen(*m_fixture->container, 2, hooks, host);
        await(page->bootstrap());
        QCOMPARE(tabSwitches, 1);
        QVERIFY(m_core->calls.isEmpty());
        QCOMPARE(m_analytics->events, QStringList{"publish_preview_open"});
        // Another site starts through the narrow loading phase.
        auto* other = new PublishPreviewRouteScreen(*m_fixture->container, 1, hooks, host);
        await(other->bootstrap());
        // Site 2 is still running, so its server is stopped before site 1 starts.
        QCOMPARE(m_core->calls, (QStringList{"stop", "start 1"}));
        // The pages hold a hook that refers to the local tabSwitches, so they are deleted before
        // that variable goes out of scope.
        delete other;
        delete page;
    }

    void rowSelectionFollowsLoadingAndFailures()
    {
        QWidget* host = window(900);
        PublishSiteListView view(*m_fixture->container, true, {}, host);
        QTRY_COMPARE(view.tiles().size(), 2);
        // The space names are loaded apart from the sites, so the first row may show the raw id
        // for a moment and is polled. The inbox label of the second row needs no list and can be
        // compared at once.
        QTRY_COMPARE(view.tiles().at(0)->subtitleText(), QStringLiteral("Work · tarbek/paper"));
        QCOMPARE(view.tiles().at(1)->subtitleText(), QStringLiteral("Inbox · tarbek/paper"));
        QVERIFY(!view.highlightedSiteId());
        await(list().startPreview(1));
        settle();
        QCOMPARE(view.highlightedSiteId(), std::optional<int32_t>(1));
        m_core->failStart = true;
        await(list().startPreview(2));
        settle();
        // The highlight moves to the site that was started last even though its start failed, so
        // the row matches the error shown beside it.
        QCOMPARE(view.highlightedSiteId(), std::optional<int32_t>(2));
        QVERIFY(view.tiles().at(1)->model().selected);
    }

    void wideActionsMenuOpensAtTheRowCentreOrThePointer()
    {
        QWidget* host = window(900);
        auto* view = new PublishSiteListView(*m_fixture->container, true, {}, host);
        view->resize(320, 600);
        view->show();
        settle();
        PublishSiteListTile* tile = view->tiles().at(0);
        // Taken before the menu opens. A long press has no pointer position to use, so the menu's
        // top left corner is expected exactly here, in screen coordinates.
        const QPoint centre = tile->mapToGlobal(tile->rect().center());
        tile->longPress();
        settle();
        auto* menu = findShown<mirt::ui_kit::AppPopupMenu>();
        QVERIFY(menu);
        QCOMPARE(view->menuOpenSiteId(), std::optional<int32_t>(1));
        QCOMPARE(menu->mapToGlobal(QPoint(0, 0)), centre);
        menu->closeMenu();
        settle();
        // The id is cleared when the menu closes. If it stayed, the row would go on looking as if
        // its menu were open.
        QVERIFY(!view->menuOpenSiteId());
        // Right click: at the pointer.
        tile = view->tiles().at(1);
        const QPoint local(30, 10);
        const QPoint pointer = tile->mapToGlobal(local);
        // Built by hand so that the screen position is known exactly. The local and the global
        // point must describe the same place.
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, pointer);
        // sendEvent() delivers at once and does not take ownership, so an event on the stack is
        // fine here. postEvent() would need one on the heap.
        QApplication::sendEvent(tile, &event);
        settle();
        menu = findShown<mirt::ui_kit::AppPopupMenu>();
        QVERIFY(menu);
        QCOMPARE(view->menuOpenSiteId(), std::optional<int32_t>(2));
        QCOMPARE(menu->mapToGlobal(QPoint(0, 0)), pointer);
        menu->closeMenu();
        settle();
    }

    void narrowLongPressOpensTheSheetAndDeleteAsksAfterIt()
    {
        QWidget* host = window(400);
        auto* view = new PublishSiteListView(*m_fixture->container, false, {}, host);
        view->resize(400, 600);
        view->show();
        settle();
        // Right click does nothing on narrow windows.
        PublishSiteListTile* tile = view->tiles().at(0);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), tile->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(tile, &event);
        settle();
        QVERIFY(!view->menuOpenSiteId());
        // The row is read again after the event passes, in case the list has rebuilt its tiles.
        tile = view->tiles().at(0);
        tile->longPress();
        settle();
        QWidget* remove = findShown<QWidget>(QStringLiteral("PublishSiteActionsSheetDelete"));
        QVERIFY(remove);
        // The sheet is still open at this point, so the question must not lie on top of it yet.
        QVERIFY(!openAlert());
        QTest::mouseClick(remove, Qt::LeftButton);
        // The confirmation comes once the sheet has gone.
        QTRY_VERIFY(openAlert());
        QVERIFY(!findShown<QWidget>(QStringLiteral("PublishSiteActionsSheetDelete")));
        QCOMPARE(openAlert()->text(), QStringLiteral("Delete \"Blog\"? This cannot be undone."));
        // The answer sets off a chain: the delete in the core, the reload that leaves one row, and
        // the toast. The polls below follow it step by step, because each part may finish in a
        // later event pass.
        openAlert()->actionButton(QStringLiteral("yes"))->click();
        QTRY_VERIFY(m_core->calls.contains(QStringLiteral("delete 1")));
        QTRY_COMPARE(view->tiles().size(), 1);
        QTRY_VERIFY(toasts().contains(QStringLiteral("Publish site deleted")));
    }

    // The sheet takes its choice from the keyboard as soon as it shows: Down twice highlights
    // "Delete", Enter takes it; Escape closes the sheet without a choice.
    void narrowSheetTakesAChoiceFromTheKeyboard()
    {
        QWidget* host = window(400);
        // QApplication::focusWidget() is null while no window of the application is active, so the
        // keys below need this wait.
        QVERIFY(QTest::qWaitForWindowActive(host));
        auto* view = new PublishSiteListView(*m_fixture->container, false, {}, host);
        view->resize(400, 600);
        view->show();
        settle();
        view->tiles().at(0)->longPress();
        settle();
        QVERIFY(findShown<QWidget>(QStringLiteral("PublishSiteActionsSheetDelete")));
        // Sent to whatever has the focus and not to the sheet directly. The sheet reacts just when
        // it took the focus on opening, which is part of what is tested.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        settle();
        QVERIFY(!findShown<QWidget>(QStringLiteral("PublishSiteActionsSheetDelete")));
        QVERIFY(!openAlert());

        view->tiles().at(0)->longPress();
        settle();
        QVERIFY(findShown<QWidget>(QStringLiteral("PublishSiteActionsSheetDelete")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(openAlert());
        QCOMPARE(openAlert()->text(), QStringLiteral("Delete \"Blog\"? This cannot be undone."));
        // Answered with "no" so that nothing is deleted and the question is closed before
        // cleanup() takes the window away.
        openAlert()->actionButton(QStringLiteral("no"))->click();
        settle();
    }

    void refusedDeleteShowsTheErrorLineWithoutAToast()
    {
        QWidget* host = window(900);
        auto* view = new PublishSiteListView(*m_fixture->container, true, {}, host);
        view->show();
        m_core->failDelete = true;
        (void)view->deleteSite(m_core->sites.front());
        // deleteSite() waits for the answer to this question, so its task was not awaited above:
        // that would block the test before it could click. The outcome is read from the view
        // instead.
        QTRY_VERIFY(openAlert());
        openAlert()->actionButton(QStringLiteral("yes"))->click();
        QTRY_VERIFY(view->errorLabel()->isVisible());
        QCOMPARE(view->errorLabel()->text(), QStringLiteral("site locked"));
        // Gives a late toast the chance to appear, since a check for no toasts made too early
        // would prove nothing.
        settle();
        QVERIFY(toasts().isEmpty());
        QCOMPARE(view->tiles().size(), 2);
    }

    // Goes through three edits with one set of services: the active site, another site, and a site
    // whose detail cannot be read. Just the first may touch the preview.
    void editingTheActiveSiteRestartsItCold()
    {
        QWidget* host = window(900);
        await(list().startPreview(1));
        QList<PublishSiteFormDialog::Request> forms;
        PublishSiteEditFlowServices services;
        services.api = [this]() -> mirt::core_bridge::CoreLibApi& { return *m_core; };
        // Stands for a form that was saved at once: a set optional, even with a default result,
        // means success. The requests are kept so that the values passed in can be compared.
        services.showForm = [&forms](QWidget*, PublishSiteFormDialog::Request request)
            -> QCoro::Task<std::optional<PublishSiteFormResult>> {
            forms << request;
            co_return PublishSiteFormResult{};
        };
        m_core->calls.clear();
        await(openPublishSiteEditFlow(host, *m_fixture->container, m_core->sites[0], services));
        QCOMPARE(forms.size(), 1);
        QCOMPARE(forms[0].initialConfigJson, std::optional<QString>("{\"a\":1}"));
        QCOMPARE(forms[0].initialContentTagRoot, std::optional<QString>("blog"));
        // The detail is read before the form opens, and the restart follows after the save. It is
        // a cold one, so the preview does not go on with what was built from the old settings.
        QCOMPARE(m_core->calls, (QStringList{"get 1", "cold 1"}));
        QVERIFY(toasts().contains(QStringLiteral("Publish site updated")));
        // Another site: no preview starts.
        m_core->calls.clear();
        await(openPublishSiteEditFlow(host, *m_fixture->container, m_core->sites[1], services));
        QCOMPARE(m_core->calls, QStringList{"get 2"});
        // A detail that cannot be read: no form, an error toast.
        m_core->failDetail = true;
        await(openPublishSiteEditFlow(host, *m_fixture->container, m_core->sites[1], services));
        // Still two after the third edit, so the form was not opened without its details.
        QCOMPARE(forms.size(), 2);
        QVERIFY(toasts().contains(QStringLiteral("Failed to load site details: detail unreadable")));
    }

    void exportShowsProgressThenSavesTheZip()
    {
        QWidget* host = window(900);
        await(list().startPreview(1));
        m_core->calls.clear();
        PublishSiteExportDialog::Services services;
        services.api = [this]() -> mirt::core_bridge::CoreLibApi& { return *m_core; };
        auto* dialog = PublishSiteExportDialog::open(host, 1, services);
        QVERIFY(dialog);
        QTRY_COMPARE(m_core->calls, QStringList{"export 1"}); // the running preview stays
        // The path of the log comes with the started event, which has not been sent yet, so there
        // is nothing to open.
        QVERIFY(!dialog->viewLogButton()->isEnabled());
        // The "T" returns further down as the tag in the suggested name "Blog-T.zip".
        m_core->exportStream.add(mirt::core_bridge::ExportEventStarted{"T", "/logs/export.log"});
        m_core->exportStream.add(mirt::core_bridge::ExportEventProgress{10, 3, 14, 1});
        QTRY_COMPARE(dialog->contentText(), QStringLiteral("Downloaded 10 · Pending 3 · Discovered 14"));
        QCOMPARE(dialog->titleText(), QStringLiteral("Exporting…"));
        mirt::core_bridge::PublishExportReport report;
        // The report's 12 pages replace the 10 counted so far and pending drops to 0, while the 14
        // discovered stay from the last progress event.
        report.pages = 12;
        report.output = QStringLiteral("/out");
        m_core->exportStream.add(mirt::core_bridge::ExportEventDone{report, "/logs/export.log"});
        QTRY_COMPARE(dialog->phase(), PublishSiteExportDialog::Phase::done);
        QCOMPARE(dialog->contentText(), QStringLiteral("Downloaded 12 · Pending 0 · Discovered 14"));
        QVERIFY(dialog->saveAsButton()->isEnabled());
        QCOMPARE(dialog->suggestZipFileName(), QStringLiteral("Blog-T.zip"));
        // An empty answer stands for a user who closes the save dialog. It has to be queued before
        // saveAs() asks for it.
        m_dialogs->queueAnswer(std::nullopt);
        await(dialog->saveAs());
        QCOMPARE(m_dialogs->saveRequests().size(), 1);
        QCOMPARE(m_dialogs->saveRequests().at(0).suggestedName, QStringLiteral("Blog-T.zip"));
        QCOMPARE(m_dialogs->saveRequests().at(0).extensions, QStringList{"zip"});
        QVERIFY(toasts().contains(QStringLiteral("Save cancelled")));
        // The toast names the file the user chose, not the suggestion.
        QTemporaryDir folder;
        m_dialogs->queueAnswer(folder.filePath(QStringLiteral("site.zip")));
        await(dialog->saveAs());
        QVERIFY(toasts().contains(QStringLiteral("site.zip saved successfully")));
        QVERIFY(!toasts().contains(QStringLiteral("Blog-T.zip saved successfully")));
        // Closed while the services and the temporary folder still exist, as both are destroyed at
        // the end of this test.
        dialog->closeDialog();
        settle();
    }

    void escapeAsksToCancelAndTheDialogWaitsForTheEnd()
    {
        QWidget* host = window(900);
        PublishSiteExportDialog::Services services;
        services.api = [this]() -> mirt::core_bridge::CoreLibApi& { return *m_core; };
        // The dialog is destroyed on its own once the export has ended. QPointer turns null then,
        // which the last poll waits for, while a plain pointer would dangle.
        QPointer<PublishSiteExportDialog> dialog = PublishSiteExportDialog::open(host, 2, services);
        QTRY_VERIFY(m_core->calls.contains(QStringLiteral("export 2")));
        QTest::keyClick(dialog.data(), Qt::Key_Escape);
        QTRY_VERIFY(openAlert());
        QCOMPARE(openAlert()->title(), QStringLiteral("Cancel export?"));
        openAlert()->actionButton(QStringLiteral("no"))->click();
        settle();
        // "No" must leave the export running and the dialog usable, so the same question can be
        // asked again through handleClose().
        QVERIFY(dialog && dialog->isOpen());
        (void)dialog->handleClose();
        QTRY_VERIFY(openAlert());
        openAlert()->actionButton(QStringLiteral("yes"))->click();
        QTRY_VERIFY(m_core->calls.contains(QStringLiteral("cancel 2")));
        settle();
        // The cancel request has been sent, but the dialog stays until the stream reports the end.
        // Closing at once would miss that final event.
        QVERIFY(dialog && dialog->isOpen());
        m_core->exportStream.add(mirt::core_bridge::ExportEventFailed{"cancelled", "/l", 0});
        QTRY_VERIFY(!dialog);
        // The core's failure carries its message and no error kind.
        QCOMPARE(m_analytics->failures, QStringList{"publish_export_fail cancelled"});
    }

    // Here the cancel request itself throws. Nothing will then end the export for the user, so the
    // dialog turns to failed, shows the message and stays open, with saving disabled.
    void aFailingCancelLeavesTheDialogFailedAndOpen()
    {
        QWidget* host = window(900);
        m_core->failCancel = true;
        PublishSiteExportDialog::Services services;
        services.api = [this]() -> mirt::core_bridge::CoreLibApi& { return *m_core; };
        QPointer<PublishSiteExportDialog> dialog = PublishSiteExportDialog::open(host, 2, services);
        QTRY_VERIFY(m_core->calls.contains(QStringLiteral("export 2")));
        (void)dialog->confirmCancel();
        QTRY_VERIFY(openAlert());
        openAlert()->actionButton(QStringLiteral("yes"))->click();
        QTRY_COMPARE(dialog->phase(), PublishSiteExportDialog::Phase::failed);
        QVERIFY(dialog->isOpen());
        QCOMPARE(dialog->contentText(), QStringLiteral("cancel refused"));
        QVERIFY(!dialog->saveAsButton()->isEnabled());
        QCOMPARE(m_analytics->failures, QStringList{"publish_export_fail kind cancel refused"});
        // A failed dialog is closed without another question, so this ends it directly.
        dialog->closeDialog();
        settle();
    }

    void linkActionsCopyEvenWhatCannotOpen()
    {
        QWidget* host = window(900);
        // Blanks and bare percent signs are not allowed in an address, so this text cannot be
        // opened. Copying does not parse it and has to return it unchanged.
        auto* actions = new DeployUrlLinkActions(QStringLiteral("not a uri %%"), *m_opener, host);
        actions->show();
        actions->openButton()->click();
        QVERIFY(m_opener->opened().isEmpty());
        actions->copyButton()->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("not a uri %%"));
        QTRY_VERIFY(toasts().contains(QStringLiteral("Link copied")));
        // Wraps onto two lines when narrow.
        QVERIFY(actions->heightForWidth(40) > actions->heightForWidth(1000));
    }
};

QTEST_MAIN(PublishSiteViewsTest)
#include "publish_site_views_test.moc"
