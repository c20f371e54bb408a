// The deploy modal offscreen against a fake core: where it opens, what closing and going back
// forget, the form's presets and fields, starting, live progress from scripted events, the
// history list, and screenshots of its pages.

#include "../core_bridge/await_task.h"
#include "../spaces/test_gate.h"
#include "platform/fake_address_opener.h"
#include "platform/fake_clock.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/in_memory_secure_store.h"
#include "platform/platform_service_providers.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "publish/deploy/deploy_history_page.h"
#include "publish/deploy/deploy_history_tile.h"
#include "publish/deploy/deploy_main_page.h"
#include "publish/deploy/deploy_modal.h"
#include "publish/deploy/deploy_modal_environment.h"
#include "publish/deploy/deploy_progress_page.h"
#include "publish/deploy/deploy_settings_notifier.h"
#include "publish/deploy/deploy_url_icon_actions.h"
#include "publish/deploy/publish_deploy_registry.h"
#include "ui_kit/adaptive_modal_scaffold.h"
#include "ui_kit/app_anchored_dropdown_field.h"
#include "ui_kit/app_remote_dropdown_field.h"
#include "ui_kit/app_style.h"
#include "ui_kit/app_theme_notifier.h"
#include "ui_kit/modal_navigator.h"
#include "ui_kit/provider_scope.h"
#include "ui_kit/toast_layer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <stdexcept>

using namespace mirt::publish;
using namespace mirt::core_bridge;
using mirt::platform::EventStream;
using mirt::platform::FakeAddressOpener;
using mirt::platform::FakeClock;
using mirt::platform::ProviderContainer;
using mirt::testing::await;
using mirt::testing::Gate;
using mirt::ui_kit::ModalNavigator;

namespace {

// The expected strings in the tests spell this number out, as in "run 4 vercel prj-1", "list 4"
// and "prune 4", so a change here must be made there too.
constexpr int32_t kSite = 4;
// Milliseconds. The fake clock is made with this time and pastRun() counts back from it, so the
// ages in the history are exact: a run from 59'000 ago is 59 seconds old whenever the test is run.
constexpr int64_t kNow = 1'780'000'000'000;

// Stands in for the core under both the registry and the modal's pages. Calls are written to one
// list in the order they come, answers are taken from the public fields a test sets beforehand,
// and each started run leaves its stream in `streams`, through which the test then plays the run's
// events. The run names go to a list of their own, so the "run" entries keep one form.
class FakeDeployModalCore final : public CoreLibApi {
public:
    std::vector<DeployLogEntry> history;
    std::vector<RemoteSite> remote;
    std::optional<QString> remoteFailure;
    // Holds back one listing of the remote sites until the test opens the gate. It is not owned:
    // the gate must live until the held call has gone on.
    Gate* remoteGate = nullptr;
    // Makes a start throw straight from the call, before anything is recorded and before a stream
    // is added.
    bool runFails = false;
    QStringList calls;
    QStringList runNames;
    // One stream per run, the newest last. The copy kept here and the one returned to the caller
    // have to be the same stream underneath, since send() feeds the kept one and reads its
    // cancellation from there.
    QList<EventStream<DeployEvent>> streams;

    QCoro::Task<bool> publishDistHasArtifacts(uint32_t) override { co_return true; }
    EventStream<DeployEvent> deployRun(DeployParams params, uint32_t siteId) override
    {
        if (runFails) {
            throw std::runtime_error("The core library has not been initialised");
        }
        calls << QStringLiteral("run %1 %2 %3").arg(siteId).arg(params.platform, params.remoteSiteId);
        streams.append(EventStream<DeployEvent>());
        return streams.last();
    }
    // Notes the name and then takes the path of the unnamed run, so both ways of starting leave
    // the same "run" entry and the same kind of stream. With `runFails` set the name is still
    // noted, because the throw comes after it.
    EventStream<DeployEvent> deployRunNamed(DeployParams params, uint32_t siteId,
                                            QString remoteSiteName) override
    {
        runNames << remoteSiteName;
        return deployRun(std::move(params), siteId);
    }
    QCoro::Task<CoreList<DeployLogEntry>> deployLogList(std::optional<int32_t> siteId) override
    {
        // A call without a site is written as "list -1", so it can't be mistaken for one that
        // asked for the site under test.
        calls << QStringLiteral("list %1").arg(siteId.value_or(-1));
        co_return CoreList<DeployLogEntry>(history);
    }
    QCoro::Task<uint64_t> deployLogPrune(uint32_t siteId) override
    {
        calls << QStringLiteral("prune %1").arg(siteId);
        co_return uint64_t{0};
    }
    // The time argument is dropped and not recorded; only the site and the place in the order of
    // calls can be checked.
    QCoro::Task<uint64_t> deployLogMarkInterruptedStale(uint32_t siteId, int64_t) override
    {
        calls << QStringLiteral("stale %1").arg(siteId);
        co_return uint64_t{0};
    }
    QCoro::Task<CoreList<RemoteSite>> deployListRemoteSites(DeployParams params) override
    {
        calls << QStringLiteral("remote %1").arg(params.platform);
        // Both fields are copied before the wait. What a test sets while the call is held then
        // belongs to the next call, and the held one still gives the answer that was current when
        // it was made.
        const std::vector<RemoteSite> answer = remote;
        const std::optional<QString> failure = remoteFailure;
        // Taking the gate also clears the field, so just this call waits and later ones answer at
        // once. Without that, a listing for the newly chosen platform would hang on the same gate
        // as the old one.
        if (Gate* gate = std::exchange(remoteGate, nullptr)) {
            co_await gate->wait();
        }
        // Thrown inside the coroutine, so the caller meets it when it awaits the task and not at
        // the call itself.
        if (failure) {
            throw std::runtime_error(failure->toStdString());
        }
        co_return CoreList<RemoteSite>(answer);
    }
};

// Builds a history entry that started `agoMs` before kNow. What else it carries follows from the
// status: "success" brings an address, a duration and a size, "failed" brings an error text, and
// other statuses such as "interrupted" or "uploading" bring neither, which is how the tests get
// rows without details of their own.
DeployLogEntry pastRun(const char* status, const char* platform, const char* remoteId,
                       const char* remoteName, int64_t agoMs)
{
    DeployLogEntry entry;
    // The id comes from the status alone, for example "log-failed". Two entries with the same
    // status in one list would share an id, so the lists here use each status once.
    entry.id = QStringLiteral("log-%1").arg(QString::fromLatin1(status));
    entry.siteId = kSite;
    entry.platform = QString::fromLatin1(platform);
    entry.remoteSiteId = QString::fromLatin1(remoteId);
    entry.remoteSiteName = QString::fromLatin1(remoteName);
    entry.status = QString::fromLatin1(status);
    entry.startedAt = kNow - agoMs;
    if (entry.status == QLatin1String("success")) {
        entry.deployUrl = QStringLiteral("https://%1.example").arg(QString::fromLatin1(remoteId));
        entry.durationMs = 65'000;
        entry.distBytes = 3 * 1048576;
    } else if (entry.status == QLatin1String("failed")) {
        entry.errorMessage = QStringLiteral("Upload refused: quota exceeded");
    }
    return entry;
}

// Finds the first T below `root` that would be on screen if `root` were, or null. A plain
// findChild() would also return hidden widgets that are still in the tree, so a test could not
// tell a notice that has gone from one that shows. Without a name, widgets of any name count.
template <typename T> T* shown(QWidget* root, const char* objectName = nullptr)
{
    const auto found = root->findChildren<T*>(objectName ? QString::fromLatin1(objectName)
                                                         : QString());
    for (T* widget : found) {
        if (widget->isVisibleTo(root))
            return widget;
    }
    return nullptr;
}

} // namespace

// Each test gets a new core, container and window from init(). Runs are started either through the
// registry with startRun() or through the form, send() plays what the core reports, and the
// results are read from the registry's session, the page on top and the toasts. A test that opens
// the modal keeps the task from open(), has the modal closed and awaits that task before it ends,
// so that cleanup() finds no modal still waiting.
class DeployModalTest : public QObject {
    Q_OBJECT

private:
    // The order of these three matters. The container's objects reach the core through a plain
    // pointer and the window is attached to the container, so the core must go last; members are
    // destroyed in reverse order, which agrees with cleanup().
    std::unique_ptr<FakeDeployModalCore> m_core;
    std::unique_ptr<ProviderContainer> m_container;
    std::unique_ptr<QWidget> m_window;
    // Owned by the container. It is set when the container makes the opener and is valid only as
    // long as the container is.
    FakeAddressOpener* m_opener = nullptr;
    QList<QWidget*> m_settingsOpenedFrom;
    QStringList m_logsShown;

    PublishDeployRegistry& registry() { return m_container->read(publishDeployRegistryProvider); }
    // Returns the session as it is now, by value: a stored copy does not follow later events, so
    // the tests call this again after each step.
    DeploySiteSession session() { return registry().state().sessionFor(kSite); }

    // May be called again within a test, as screenshots() does to change size and theme; the
    // earlier window is then destroyed, so no modal may be open in it.
    void makeWindow(QSize size, bool dark = false)
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(size);
        mirt::ui_kit::ProviderScope::attach(m_window.get(), m_container.get());
        mirt::ui_kit::AppTheme theme = mirt::ui_kit::AppThemeNotifier::fallback();
        // Only the brightness and the colour scheme are taken from the dark base. The rest of the
        // theme stays as in the light pictures, so the two differ in colour alone.
        if (dark) {
            const auto base = mirt::ui_kit::AppTheme::base(mirt::ui_kit::AppBrightness::dark);
            theme.brightness = base.brightness;
            theme.scheme = base.scheme;
        }
        m_container->read(mirt::ui_kit::appThemeProvider).setTheme(theme);
        mirt::ui_kit::AppStyle::apply(theme);
        // Has to follow apply(), so that the window copies the application's palette as it stands
        // after the theme was set.
        m_window->setPalette(QApplication::palette());
        m_window->setAutoFillBackground(true);
        // toasts() reads its messages from this layer, so each new window needs its own.
        mirt::ui_kit::ToastLayer::install(m_window.get());
        m_window->show();
    }

    // Looked up afresh on each call, because every opening of the modal brings its own navigator.
    // Null while no modal is visible.
    [[nodiscard]] ModalNavigator* navigator() const
    {
        return m_window ? shown<ModalNavigator>(m_window.get()) : nullptr;
    }
    // Empty without a modal instead of failing, so a QTRY_COMPARE can start polling before the
    // modal has come up.
    [[nodiscard]] QString route() const
    {
        ModalNavigator* nav = navigator();
        return nav ? nav->currentRouteName() : QString();
    }
    // Searches inside the current page only. Pages further down the stack stay alive, so a search
    // from the window could find the form while the progress page covers it.
    template <typename T> T* onTop() const
    {
        ModalNavigator* nav = navigator();
        QWidget* page = nav ? nav->currentPage() : nullptr;
        return page ? page->findChild<T*>() : nullptr;
    }
    [[nodiscard]] QStringList toasts() const
    {
        return mirt::ui_kit::ToastLayer::of(m_window.get())->messages();
    }

    // The task ends when the modal has closed. Keep it, close the modal and then await it;
    // awaiting it first would wait for a close that the test never gets to.
    QCoro::Task<void> open()
    {
        auto task = DeployModal::show(m_window.get(), kSite, QStringLiteral("ana/ink@2.0.0"),
                                      QStringLiteral("Field notes"));
        return task;
    }

    // Takes the button from the current page, because several pages have one called
    // "DeployModalClose". The QVERIFYs return from this helper only: the test is marked as failed
    // but goes on with its next line.
    void clickTopBar(const char* name)
    {
        ModalNavigator* nav = navigator();
        QVERIFY(nav != nullptr);
        auto* button = nav->currentPage()->findChild<QToolButton*>(QString::fromLatin1(name));
        QVERIFY(button != nullptr);
        button->click();
    }

    // Starts a run for the site outside the modal, and lets the registry settle.
    void startRun(bool reExport = false)
    {
        // The platform and the name given here are what the tests later read as "Vercel · Notes".
        // Any answer but `started` fails the check, so an earlier run must have ended before this
        // is called again.
        QCOMPARE(await(registry().startDeploy(DeployPlatformKind::vercel, kSite, reExport,
                                              QStringLiteral("prj-1"), QStringLiteral("Notes"),
                                              m_container->read(deploySettingsProvider).current())),
                 DeployStartResult::started);
    }

    // Plays the events, in order, into the newest run's stream. A run must have been started
    // first, as there is no last stream in an empty list.
    void send(std::initializer_list<DeployEvent> events)
    {
        for (const DeployEvent& event : events) {
            m_core->streams.last().add(event);
        }
        // The short wait and the two rounds of events let the registry take the events in and the
        // pages redraw from its new state, so callers can check the result directly, without
        // polling.
        QTest::qWait(1);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Saves the window under the temp folder, so "retrying" becomes i55/deploy-retrying.png. Only
    // the saving is checked, the picture is compared with nothing, and a name used twice keeps the
    // last picture. The wait gives layout and painting time to settle.
    void shoot(const QString& name)
    {
        QCoreApplication::processEvents();
        QTest::qWait(350);
        const QString path = QDir::temp().filePath(QStringLiteral("i55/deploy-%1.png").arg(name));
        QDir().mkpath(QFileInfo(path).absolutePath());
        QVERIFY(m_window->grab().save(path));
    }

    // The form after its presets arrived.
    DeployMainPage* settledForm()
    {
        DeployMainPage* form = nullptr;
        // QTRY_VERIFY contains a plain `return;` for its failure, which does not compile in a
        // function that returns a pointer. The lambda gives it a void function to leave; after a
        // failure `form` is still null.
        [&] { QTRY_VERIFY((form = onTop<DeployMainPage>()) != nullptr); }();
        // The presets come from the history, which is read through a coroutine and may arrive
        // after the page. A test that chooses a platform itself does so after this wait, so the
        // two don't cross.
        QTest::qWait(5);
        QCoreApplication::processEvents();
        return form;
    }

private slots:
    // Without transitions a pushed page is on top at once. The history entry test relies on it: it
    // calls pushNamed() and reads onTop() on the next statement.
    void initTestCase() { ModalNavigator::setAnimationsEnabled(false); }

    // Sets every override before the first read, so that the settings and the registry are built
    // on the in-memory stores, the fixed clock and the fake core from the start.
    void init()
    {
        m_core = std::make_unique<FakeDeployModalCore>();
        m_container = std::make_unique<ProviderContainer>();
        m_settingsOpenedFrom.clear();
        m_logsShown.clear();
        FakeDeployModalCore* core = m_core.get();
        m_container->overrideWith(mirt::platform::secureStoreProvider, [](ProviderContainer&) {
            return std::make_unique<mirt::platform::InMemorySecureStore>();
        });
        m_container->overrideWith(mirt::platform::preferencesStoreProvider,
                                  [](ProviderContainer&) {
            return std::make_unique<mirt::platform::InMemoryPreferencesStore>();
        });
        m_container->overrideWith(mirt::platform::clockProvider, [](ProviderContainer&) {
            return std::make_unique<FakeClock>(kNow);
        });
        // The container takes the opener over; the plain pointer is kept aside so that a test can
        // ask which addresses were opened.
        m_container->overrideWith(mirt::platform::addressOpenerProvider, [this](ProviderContainer&) {
            auto opener = std::make_unique<FakeAddressOpener>();
            m_opener = opener.get();
            return opener;
        });
        m_container->overrideWith(publishDeployRegistryProvider, [core](ProviderContainer& c) {
            // The core is handed over as a function that returns it, and the last callback takes a
            // text and drops it.
            return std::make_unique<PublishDeployRegistry>(
                c.read(mirt::platform::clockProvider),
                [core]() -> CoreLibApi& { return *core; }, [](const QString&) {});
        });
        // Gives the pages the same core as the registry, so calls from both land in one list and
        // their order can be compared. The two callbacks only note that they were called: opening
        // the settings or a log is outside what is tested here.
        m_container->overrideWith(deployModalEnvironmentProvider, [this, core](ProviderContainer&) {
            auto environment = std::make_unique<DeployModalEnvironment>();
            environment->api = [core]() -> CoreLibApi& { return *core; };
            environment->openDeploySettings = [this](QWidget* context) {
                m_settingsOpenedFrom << context;
            };
            environment->showExportLog = [this](QWidget*, bool live, QString path, QString title) {
                // For example "live /logs/export-9.log Export log" while the export runs, and
                // "kept" in place of "live" once it is over.
                m_logsShown << QStringLiteral("%1 %2 %3").arg(live ? "live" : "kept", path, title);
            };
            return environment;
        });
        DeploySettingsNotifier& settings = m_container->read(deploySettingsProvider);
        // The settings load asynchronously, so saving waits until there is a loaded value to save
        // into.
        QTRY_VERIFY(settings.state().hasValue());
        // Vercel and EdgeOne (China) get a token, while Netlify and EdgeOne (Global) stay without
        // one. The tests of the platform labels, the presets and the start button count on this
        // split.
        await(settings.savePlatform(DeployPlatformKind::vercel,
                                    DeployPlatformConfig{QStringLiteral("tok"), {}, {}}));
        await(settings.savePlatform(DeployPlatformKind::edgeoneCn,
                                    DeployPlatformConfig{QStringLiteral("cn-tok"), {}, {}}));
        QTRY_VERIFY(settings.current().isConfiguredFor(DeployPlatformKind::vercel));
        makeWindow(QSize(900, 700));
    }

    // Takes things down from the outside in: first the widgets, then a round of events for what
    // they left queued while the container still exists, then the container, and last the core its
    // objects point to.
    void cleanup()
    {
        m_window.reset();
        QCoreApplication::processEvents();
        m_container.reset();
        m_core.reset();
    }

    void aRunningOrUnseenSessionOpensOnItsProgressAboveTheForm_data()
    {
        // An empty ending means that no closing event is sent, so the run is still going when the
        // modal opens.
        QTest::addColumn<QString>("ending");
        QTest::newRow("running") << QString();
        QTest::newRow("done, not yet seen") << QStringLiteral("done");
        QTest::newRow("failed, not yet seen") << QStringLiteral("error");
    }
    void aRunningOrUnseenSessionOpensOnItsProgressAboveTheForm()
    {
        QFETCH(QString, ending);
        startRun();
        if (ending == QLatin1String("done"))
            send({DeployEventDone{QStringLiteral("https://n.example"), 10}});
        if (ending == QLatin1String("error"))
            send({DeployEventError{QStringLiteral("boom")}});
        // startRun() has already left its "run" entry. With the list cleared, the first two
        // entries further down are the ones the opening itself caused.
        m_core->calls.clear();
        auto task = open();
        QTRY_COMPARE(route(), QStringLiteral("/progress"));
        // Two pages deep means the form lies under the progress page, so that Back has somewhere
        // to go.
        QCOMPARE(navigator()->depth(), 2);
        QCOMPARE(qobject_cast<mirt::ui_kit::AdaptiveModalScaffold*>(navigator()->currentPage())->title(),
                 QStringLiteral("Deploy progress"));
        // The history was tidied before any page read it.
        QTRY_VERIFY(m_core->calls.contains(QStringLiteral("list 4")));
        QCOMPARE(m_core->calls.mid(0, 2), (QStringList{"prune 4", "stale 4"}));

        // Back forgets a seen result, keeps a running one, and shows the form.
        clickTopBar("DeployProgressBack");
        QTRY_COMPARE(route(), QStringLiteral("/"));
        QCOMPARE(session().phase,
                 ending.isEmpty() ? DeploySessionPhase::running : DeploySessionPhase::idle);
        DeployMainPage* form = settledForm();
        QCOMPARE(form->isStartSpinning(), ending.isEmpty());
        // Disabled in every row, but for two reasons: in the first a run is going, in the others
        // nothing is chosen, because the fake history is empty and gives no presets.
        QVERIFY(!form->isStartEnabled());
        clickTopBar("DeployModalClose");
        await(std::move(task));
    }

    void closingForgetsAFinishedRunButNotARunningOne()
    {
        startRun();
        auto first = open();
        QTRY_COMPARE(route(), QStringLiteral("/progress"));
        clickTopBar("DeployModalClose");
        await(std::move(first));
        QCOMPARE(session().phase, DeploySessionPhase::running);

        // The run ends while no modal is open, so its result counts as unseen and the next opening
        // has to start on the progress page.
        send({DeployEventDone{QStringLiteral("https://n.example"), 10}});
        auto second = open();
        QTRY_COMPARE(route(), QStringLiteral("/progress"));
        // Waits until the address is on screen, so that the close below is that of a modal which
        // has shown the result.
        QTRY_VERIFY(shown<QLabel>(navigator()->currentPage(), "DeployAddress") != nullptr);
        clickTopBar("DeployModalClose");
        await(std::move(second));
        QCOMPARE(session(), DeploySiteSession::idle());

        // Reopened after the success: the form, not the old result.
        auto third = open();
        QTRY_VERIFY(onTop<DeployMainPage>() != nullptr);
        QCOMPARE(navigator()->depth(), 1);
        clickTopBar("DeployModalClose");
        await(std::move(third));
    }

    // The expected values show the rules: id and name are trimmed (" p-9 " becomes "p-9"), a blank
    // id drops the name as well, and a platform that isn't known leaves the choice empty but keeps
    // id and name.
    void theFormIsPresetFromTheNewestRun_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QString>("remoteId");
        QTest::addColumn<QString>("remoteName");
        QTest::addColumn<std::optional<DeployPlatformKind>>("chosen");
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<std::optional<QString>>("label");
        QTest::newRow("the older edgeone is the China region")
            << "edgeone" << " p-9 " << " Docs " << std::optional(DeployPlatformKind::edgeoneCn)
            << std::optional<QString>("p-9") << std::optional<QString>("Docs");
        QTest::newRow("an empty project id: the platform only")
            << "vercel" << "  " << "Docs" << std::optional(DeployPlatformKind::vercel)
            << std::optional<QString>() << std::optional<QString>();
        QTest::newRow("an empty project name: no label")
            << "vercel" << "p-1" << "" << std::optional(DeployPlatformKind::vercel)
            << std::optional<QString>("p-1") << std::optional<QString>();
        QTest::newRow("an unknown platform: nothing chosen")
            << "pages" << "p-1" << "Docs" << std::optional<DeployPlatformKind>()
            << std::optional<QString>("p-1") << std::optional<QString>("Docs");
    }
    void theFormIsPresetFromTheNewestRun()
    {
        QFETCH(QString, platform);
        QFETCH(QString, remoteId);
        QFETCH(QString, remoteName);
        QFETCH(std::optional<DeployPlatformKind>, chosen);
        QFETCH(std::optional<QString>, id);
        QFETCH(std::optional<QString>, label);
        DeployLogEntry newest = pastRun("success", "netlify", "x", "x", 1000);
        newest.platform = platform;
        newest.remoteSiteId = remoteId;
        newest.remoteSiteName = remoteName;
        // The first entry is the newest both by its place and by its start time, 1 second ago
        // against 90. The Netlify run behind it must not show through, not even where the first
        // one has blanks.
        m_core->history = {newest, pastRun("failed", "netlify", "old", "Old", 90'000)};
        auto task = open();
        DeployMainPage* form = settledForm();
        QTRY_COMPARE(form->chosenPlatform(), chosen);
        QCOMPARE(form->chosenRemoteId(), id);
        QCOMPARE(form->chosenRemoteLabel(), label);
        // This is the only row with a configured platform, an id and a name together, so the
        // field's label and the start button are checked just here.
        if (chosen == DeployPlatformKind::edgeoneCn) {
            QVERIFY(form->remoteField() != nullptr);
            QCOMPARE(form->remoteField()->valueLabelText(), QStringLiteral("Docs"));
            QVERIFY(form->isStartEnabled());
        }
        QCOMPARE(form->siteLine()->text(),
                 QStringLiteral("Site: Field notes · Theme: ana/ink@2.0.0"));
        clickTopBar("DeployModalClose");
        await(std::move(task));
    }

    void aPlatformWithoutATokenLeadsToTheSettings()
    {
        auto task = open();
        DeployMainPage* form = settledForm();
        const auto entries = DeployMainPage::platformEntries(
            m_container->read(deploySettingsProvider).current());
        QStringList labels;
        for (const auto& entry : entries)
            labels << entry.label;
        QCOMPARE(labels, (QStringList{"Vercel", "Netlify (Not configured)", "EdgeOne (China)",
                                      "EdgeOne (Global) (Not configured)"}));
        // A platform without a token gets the hint and the settings button in place of the list of
        // remote sites.
        form->selectPlatform(DeployPlatformKind::netlify);
        QVERIFY(form->remoteField() == nullptr);
        QVERIFY(form->notConfiguredHint() != nullptr);
        QCOMPARE(form->notConfiguredHint()->text(),
                 QStringLiteral("Configure platform credentials in Settings first."));
        QVERIFY(!form->isStartEnabled());
        // This press closes the modal too, which is why the task can be awaited without a click on
        // the close button.
        form->openSettingsButton()->click();
        await(std::move(task));
        // The settings open after the modal has gone, from the context that opened it.
        QTRY_COMPARE(m_settingsOpenedFrom, QList<QWidget*>{m_window.get()});
    }

    void aLateListForAnEarlierPlatformIsDropped()
    {
        auto task = open();
        DeployMainPage* form = settledForm();
        form->selectPlatform(DeployPlatformKind::vercel);
        Gate gate;
        m_core->remoteGate = &gate;
        m_core->remote = {{QStringLiteral("v1"), QStringLiteral("Vercel one"), std::nullopt}};
        // A QCoro task starts running when it is called, so the request for Vercel is already on
        // its way, held at the gate, when the platform changes on the next line.
        auto late = form->fetchRemoteSiteEntries();
        form->selectPlatform(DeployPlatformKind::edgeoneCn);
        // The field that belongs to the new platform. Comparing the pointer after the late answer
        // shows that the answer did not cause the field to be built again.
        auto* fresh = form->remoteField();
        gate.open();
        // The outdated request ends with an empty list and no toast. That sets it apart from a
        // real empty answer, which is announced further down.
        QVERIFY(await(std::move(late)).isEmpty());
        QVERIFY(form->remoteEntries().isEmpty());
        QCOMPARE(form->remoteField(), fresh);
        QVERIFY(!form->chosenRemoteId());
        QVERIFY(toasts().isEmpty());

        // The current platform's list is kept; an empty one says so.
        m_core->remote = {{QStringLiteral("e1"), QStringLiteral("Edge one"), std::nullopt}};
        QCOMPARE(await(form->fetchRemoteSiteEntries()).size(), 1);
        // Only the id is passed; the label "Edge one" is looked up in the list that was just
        // fetched.
        form->selectRemoteSite(QStringLiteral("e1"));
        QCOMPARE(form->chosenRemoteLabel(), QStringLiteral("Edge one"));
        QVERIFY(form->isStartEnabled());
        m_core->remote.clear();
        QVERIFY(await(form->fetchRemoteSiteEntries()).isEmpty());
        QTRY_COMPARE(toasts(), QStringList{"No remote sites found"});

        // A failure shows its text and reaches the dropdown.
        m_core->remoteFailure = QStringLiteral("401 bad token");
        QVERIFY(!mirt::testing::failureText(form->fetchRemoteSiteEntries()).isEmpty());
        // The messages are joined because the notice about the empty list may still be among them.
        QTRY_VERIFY(toasts().join('|').contains(QStringLiteral("401 bad token")));
        clickTopBar("DeployModalClose");
        await(std::move(task));
    }

    void startingShowsTheLiveRunUntilItsResult()
    {
        auto task = open();
        DeployMainPage* form = settledForm();
        form->selectPlatform(DeployPlatformKind::vercel);
        m_core->remote = {{QStringLiteral("prj-1"), QStringLiteral("Notes"), std::nullopt}};
        // Fetched before choosing, so that the form knows the name for "prj-1" and the progress
        // header can read "Vercel · Notes".
        await(form->fetchRemoteSiteEntries());
        form->selectRemoteSite(QStringLiteral("prj-1"));
        form->reExportBox()->click();
        QVERIFY(form->reExport());
        form->startButton()->click();
        QTRY_COMPARE(route(), QStringLiteral("/progress"));
        QVERIFY(m_core->calls.contains(QStringLiteral("run 4 vercel prj-1")));
        auto* progress = onTop<DeployProgressPage>();
        QCOMPARE(progress->view()->header, QStringLiteral("Vercel · Notes"));

        // The export, live, with its log.
        send({DeployEventStarted{QStringLiteral("log-9")},
              DeployEventExportStarted{QStringLiteral("/logs/export-9.log")},
              DeployEventExporting{3, 2, 5, 1}});
        QCOMPARE(shown<QLabel>(progress, "DeployExportCounts")->text(),
                 QStringLiteral("Downloaded 3 · Pending 2 · Discovered 5"));
        QCOMPARE(shown<QLabel>(progress, "DeployExportFailed")->text(),
                 QStringLiteral("1 page(s) failed"));
        QVERIFY(progress->exportLogButton() != nullptr);
        progress->exportLogButton()->click();
        QCOMPARE(m_logsShown, QStringList{"live /logs/export-9.log Export log"});

        // The end of the export carries the log's path again, yet the button for the log must go
        // once the run has moved on to uploading.
        send({DeployEventExportDone{5, 100, QStringLiteral("/logs/export-9.log")},
              DeployEventPreparingDone{2 * 1048576},
              DeployEventUploading{512 * 1024, 2 * 1048576, 25}});
        // 512 * 1024 bytes are 512.0 KB, 2 * 1048576 are 2.0 MB, and 512 of 2048 KB is the 25% the
        // event states.
        QCOMPARE(shown<QLabel>(progress, "DeployUploadFigures")->text(),
                 QStringLiteral("512.0 KB / 2.0 MB (25%)"));
        QVERIFY(progress->exportLogButton() == nullptr);
        shoot(QStringLiteral("upload-wide-light"));

        // Going back during the run: the form spins and cannot start another.
        clickTopBar("DeployProgressBack");
        QTRY_COMPARE(route(), QStringLiteral("/"));
        // `form` is still the page from before the run: it stayed in the stack under the progress
        // page, along with its choices, and can therefore start again once the run is done.
        QVERIFY(form->isStartSpinning());
        QVERIFY(!form->isStartEnabled());
        pressStartWhileRunning(form);
        QTRY_COMPARE(toasts(), QStringList{"A deploy is already in progress for this site."});

        send({DeployEventDeploying{}, DeployEventDone{QStringLiteral("https://notes.example"), 61'000}});
        QVERIFY(!form->isStartSpinning());
        QVERIFY(form->isStartEnabled());
        clickTopBar("DeployModalClose");
        await(std::move(task));
    }

    void aSilentPlatformShowsTheRetryAndCancelStopsTheRun()
    {
        startRun();
        // A name in this list shows that the registry starts runs through deployRunNamed() and
        // passes the project's name along.
        QCOMPARE(m_core->runNames, QStringList{"Notes"});
        auto task = open();
        QTRY_COMPARE(route(), QStringLiteral("/progress"));
        auto* progress = onTop<DeployProgressPage>();
        // 3788 bytes divided by 1024 are 3.699, shown as 3.7 KB. The retry event says 2 of 4, and
        // both numbers go into the notice.
        send({DeployEventStarted{QStringLiteral("log-1")}, DeployEventPreparingDone{3788},
              DeployEventUploading{0, 3788, 0},
              DeployEventRetrying{2, 4, DeployRetryReason::noAnswer, QString()}});
        QTRY_VERIFY(shown<QLabel>(progress, "DeployRetryNotice") != nullptr);
        QCOMPARE(shown<QLabel>(progress, "DeployRetryNotice")->text(),
                 QStringLiteral("No answer from Vercel, trying again (2/4)…"));
        QCOMPARE(shown<QLabel>(progress, "DeployUploadFigures")->text(),
                 QStringLiteral("0 B / 3.7 KB (0%)"));
        shoot(QStringLiteral("retrying"));
        // The platform answered: the notice goes, the figures stay.
        send({DeployEventRetrying{2, 4, DeployRetryReason::answered, QString()}});
        QVERIFY(shown<QLabel>(progress, "DeployRetryNotice") == nullptr);
        send({DeployEventRetrying{3, 4, DeployRetryReason::noAnswer, QString()}});
        QCOMPARE(shown<QLabel>(progress, "DeployRetryNotice")->text(),
                 QStringLiteral("No answer from Vercel, trying again (3/4)…"));

        // Cancel: the stream closes (which stops the core's run), the form takes over.
        QPushButton* cancel = progress->cancelButton();
        QVERIFY(cancel != nullptr && cancel->isVisibleTo(progress));
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        // Taken just before the cancel, so the check below can ask for exactly one step: a
        // cancelled run tells the history lists to reload once.
        const int64_t revision = registry().state().logListRevision;
        cancel->click();
        QTRY_COMPARE(route(), QStringLiteral("/"));
        QVERIFY(m_core->streams.last().isCancelled());
        QCOMPARE(session(), DeploySiteSession::idle());
        QCOMPARE(registry().state().logListRevision, revision + 1);
        QCOMPARE(toasts(), QStringList{"Deploy cancelled"});
        DeployMainPage* form = settledForm();
        QVERIFY(!form->isStartSpinning());
        // What the cancelled run still says changes nothing.
        send({DeployEventError{QStringLiteral("late")}});
        QCOMPARE(session(), DeploySiteSession::idle());
        clickTopBar("DeployModalClose");
        await(std::move(task));
    }

    void aRunEndingWhileTheModalIsClosedIsToldByAToast_data()
    {
        QTest::addColumn<bool>("modalOpen");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QStringList>("expected");
        // `modalOpen` says whether the modal is up when the run ends. It decides alone whether
        // there is a toast; `fails` only changes the wording.
        QTest::newRow("closed, failed")
            << false << true << QStringList{"Deploy failed: Vercel · Notes — No answer"};
        QTest::newRow("closed, succeeded") << false << false
                                           << QStringList{"Deploy succeeded: Vercel · Notes"};
        QTest::newRow("open: seen there") << true << true << QStringList{};
    }
    void aRunEndingWhileTheModalIsClosedIsToldByAToast()
    {
        QFETCH(bool, modalOpen);
        QFETCH(bool, fails);
        QFETCH(QStringList, expected);
        // Optional because two of the rows open no modal and so have no task to await.
        std::optional<QCoro::Task<void>> task;
        if (modalOpen) {
            task.emplace(open());
            // Waits for the form, so that the modal is really up before the run starts and ends.
            settledForm();
        }
        startRun();
        if (fails)
            send({DeployEventError{QStringLiteral("No answer")}});
        else
            send({DeployEventDone{QStringLiteral("https://notes.example"), 10}});
        QCOMPARE(toasts(), expected);
        if (task) {
            clickTopBar("DeployModalClose");
            await(std::move(*task));
        }
        // Closed, the modal no longer keeps the notices away.
        startRun();
        send({DeployEventError{QStringLiteral("again")}});
        // Looks at the last message only, since the toast of the first run may still be showing.
        QCOMPARE(toasts().last(), QStringLiteral("Deploy failed: Vercel · Notes — again"));
    }

    void aFailedStartShowsTheFailure()
    {
        // The start will throw inside the registry. The await of startDeploy() below must end
        // normally all the same, with the failure turned into a session that the progress page can
        // show.
        m_core->runFails = true;
        auto task = open();
        DeployMainPage* form = settledForm();
        form->selectPlatform(DeployPlatformKind::vercel);
        // No list was fetched, so the id is chosen without a known name; that is enough to start.
        form->selectRemoteSite(QStringLiteral("prj-1"));
        await(form->startDeploy());
        QTRY_COMPARE(route(), QStringLiteral("/progress"));
        auto* progress = onTop<DeployProgressPage>();
        QCOMPARE(progress->view()->kind, DeployProgressKind::error);
        QVERIFY(progress->findChild<QLabel*>(QString(), Qt::FindChildrenRecursively) != nullptr);
        QStringList texts;
        for (QLabel* label : progress->findChildren<QLabel*>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Deploy failed")));
        QVERIFY(texts.contains(QStringLiteral("The core library has not been initialised")));
        clickTopBar("DeployModalClose");
        await(std::move(task));
    }

    void anExportFailureOffersItsLogLiveButNotInTheHistory()
    {
        startRun(true);
        send({DeployEventStarted{QStringLiteral("log-3")},
              DeployEventExportFailed{QStringLiteral("3 pages failed"),
                                      QStringLiteral("/logs/export-3.log"), 3}});
        auto task = open();
        QTRY_COMPARE(route(), QStringLiteral("/progress"));
        auto* live = onTop<DeployProgressPage>();
        QVERIFY(live->exportLogButton() != nullptr);
        live->exportLogButton()->click();
        // "kept" and not "live": the export has already failed, so its log is complete and no
        // longer growing.
        QCOMPARE(m_logsShown, QStringList{"kept /logs/export-3.log Export log"});

        // The same run from the history: the entry carries no log.
        DeployLogEntry entry = pastRun("failed", "vercel", "prj-1", "Notes", 1000);
        entry.errorMessage = QStringLiteral("3 pages failed");
        // Pushed by hand on top of the live page, so both views of the failed run exist in one
        // modal and differ only in where their data comes from.
        navigator()->pushNamed(QStringLiteral("/progress-log"),
                               QVariant::fromValue(DeployProgressLogRouteArgs{entry}));
        auto* past = onTop<DeployProgressPage>();
        QVERIFY(!past->isLive());
        QCOMPARE(past->view()->kind, DeployProgressKind::error);
        QVERIFY(past->exportLogButton() == nullptr);
        // Without its entry the route makes no page.
        QVERIFY(!navigator()->pushNamed(QStringLiteral("/progress-log")));
        clickTopBar("DeployModalClose");
        await(std::move(task));
    }

    void theHistoryListsPastRunsAndReloadsWhenARunEnds()
    {
        auto task = open();
        DeployMainPage* form = settledForm();
        form->historyButton()->click();
        QTRY_COMPARE(route(), QStringLiteral("/history"));
        auto* history = onTop<DeployHistoryPage>();
        QTRY_VERIFY(!history->isLoading());
        QTRY_VERIFY(shown<QLabel>(history, "DeployHistoryEmpty") != nullptr);
        QCOMPARE(shown<QLabel>(history, "DeployHistoryEmpty")->text(),
                 QStringLiteral("No deploy history yet"));

        // A run that ends while the page is open shows up.
        m_core->history = {pastRun("success", "vercel", "notes", "Notes", 59'000),
                           pastRun("failed", "netlify", "docs", "Docs", 61 * 60'000),
                           pastRun("interrupted", "edgeone_cn", "cn", "CN", 2 * 86'400'000),
                           pastRun("uploading", "edgeone_global", "gl", "Global", 5 * 60'000)};
        startRun();
        send({DeployEventDone{QStringLiteral("https://notes.example"), 10}});
        QTRY_COMPARE(history->tiles().size(), 4);
        const auto tiles = history->tiles();
        // 59 seconds are under a minute, hence "Just now"; the 61 minutes of the second row make
        // one full hour. For the two-day-old row only the part before its age is compared.
        QCOMPARE(tiles[0]->firstLine(), QStringLiteral("Notes · Vercel · Just now"));
        QCOMPARE(tiles[0]->detailText(), QStringLiteral("https://notes.example"));
        QVERIFY(tiles[0]->findChild<DeployUrlIconActions*>() != nullptr);
        QCOMPARE(tiles[1]->firstLine(), QStringLiteral("Docs · Netlify · 1 hr ago"));
        QCOMPARE(tiles[1]->detailText(), QStringLiteral("Upload refused: quota exceeded"));
        QVERIFY(tiles[2]->firstLine().startsWith(QStringLiteral("CN · EdgeOne (China) · ")));
        QCOMPARE(tiles[2]->detailText(),
                 QStringLiteral("The deploy was interrupted because the app restarted or the "
                                "session expired."));
        // A run that was neither finished nor marked as interrupted has no detail line and no
        // address to open.
        QCOMPARE(tiles[3]->detailText(), QString());
        QVERIFY(tiles[3]->findChild<DeployUrlIconActions*>() == nullptr);
        shoot(QStringLiteral("history-wide-light"));

        // A row opens its run; the address opens through the system opener.
        QTest::mouseClick(tiles[0], Qt::LeftButton, {}, QPoint(4, 4));
        QTRY_COMPARE(route(), QStringLiteral("/progress-log"));
        auto* past = onTop<DeployProgressPage>();
        QCOMPARE(past->view()->deployUrl, QStringLiteral("https://notes.example"));
        auto* actions = past->findChild<DeployUrlIconActions*>();
        QVERIFY(actions != nullptr);
        actions->openButton()->click();
        QCOMPARE(m_opener->opened(), QList<QUrl>{QUrl(QStringLiteral("https://notes.example"))});
        clickTopBar("DeployModalClose");
        await(std::move(task));
    }

    // Four pictures are taken for each row: the form, the history, the upload and the result. The
    // row's name ends up in the file names.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("wide-light") << QSize(900, 700) << false;
        QTest::newRow("wide-dark") << QSize(900, 700) << true;
        QTest::newRow("narrow-light") << QSize(420, 800) << false;
        QTest::newRow("narrow-dark") << QSize(420, 800) << true;
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        makeWindow(size, dark);
        // The newest entry is a Vercel run with an id and a name, so the form is pictured with its
        // presets filled in.
        m_core->history = {pastRun("success", "vercel", "notes", "Notes", 59'000),
                           pastRun("failed", "netlify", "docs", "Docs", 61 * 60'000),
                           pastRun("interrupted", "edgeone_cn", "cn", "CN", 2 * 86'400'000)};
        auto task = open();
        settledForm();
        shoot(QStringLiteral("form-") + tag);
        onTop<DeployMainPage>()->historyButton()->click();
        // The page is tested for null first, because the polling begins before the history page is
        // necessarily on top.
        QTRY_VERIFY(onTop<DeployHistoryPage>() && !onTop<DeployHistoryPage>()->isLoading());
        shoot(QStringLiteral("history-") + tag);
        clickTopBar("DeployModalClose");
        await(std::move(task));

        // Started after the first modal has closed, so that the second opening lands on the
        // progress page without any clicks.
        startRun();
        send({DeployEventStarted{QStringLiteral("l")}, DeployEventPreparingDone{2 * 1048576},
              DeployEventUploading{512 * 1024, 2 * 1048576, 25}});
        auto live = open();
        QTRY_COMPARE(route(), QStringLiteral("/progress"));
        shoot(QStringLiteral("upload-") + tag);
        // The result arrives while the progress page is open, so the same page is pictured again
        // in its finished state.
        send({DeployEventDone{QStringLiteral("https://notes.example"), 61'000}});
        shoot(QStringLiteral("done-") + tag);
        clickTopBar("DeployModalClose");
        await(std::move(live));
    }

private:
    // Presses start while the run goes: only the registry can refuse it.
    void pressStartWhileRunning(DeployMainPage* form) { await(form->startDeploy()); }
};

// Supplies main() with a QApplication, which the widgets need. The include after it brings in the
// meta-object code that Q_OBJECT calls for in a class declared in a .cpp file.
QTEST_MAIN(DeployModalTest)
#include "deploy_modal_test.moc"
