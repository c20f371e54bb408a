/*
 * Exercises the settings home list, its modal, the language and theme pages, and the rows for
 * index rebuild and updates. Each test gets a fake core installed process-wide and a new container
 * whose settings environment leads back to members of the test class: routes are recorded, the
 * locale is held and update results are scripted. Widgets are placed in a real window, and waits
 * cover work that finishes in the event loop. Cleanup removes widgets, container and fake core in
 * that order. Tests that alter other global state, such as the active language or an environment
 * variable, put it back themselves.
 */
#include "analytics/analytics_service_provider.h"
#include "core_bridge/core_lib.h"
#include "platform/fake_address_opener.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/localized_text.h"
#include "platform/notifier.h"
#include "platform/platform_service_providers.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "qtest_registry.h"
#include "settings/desktop_settings_modal.h"
#include "settings/language_settings_screen.h"
#include "settings/search_index_rebuild_status_notifier.h"
#include "settings/settings_check_for_updates_tile.h"
#include "settings/settings_environment.h"
#include "settings/settings_home_list_body.h"
#include "settings/settings_leave_check_slot.h"
#include "settings/settings_rebuild_search_index_tile.h"
#include "settings/settings_screen.h"
#include "settings/settings_subpage_navigation.h"
#include "settings/settings_update_controller.h"
#include "settings/theme_settings_screen.h"
#include "ui_kit/adaptive_modal_scaffold.h"
#include "ui_kit/adaptive_modal_surface.h"
#include "ui_kit/app_modal_layer_coordinator.h"
#include "ui_kit/modal_navigator.h"
#include "ui_kit/settings/settings_list_tile.h"
#include "ui_kit/settings/settings_list_tile_busy_indicator.h"
#include "ui_kit/toast_layer.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorotimer.h>
#include <vesko/wire/errors.h>

using namespace mirt;
using namespace mirt::settings;
using platform::ProviderContainer;

namespace {

// Scripts the two search index calls and counts them. The flags are independent: a rebuild does
// not set running, so a test chooses each outcome by hand.
class FakeSearchCore final : public core_bridge::CoreLibApi {
public:
    bool running = false;
    bool fail = false;
    uint32_t indexed = 0;
    int rebuilds = 0;
    int queries = 0;

    QCoro::Task<uint32_t> rebuildSearchIndex() override
    {
        // Counted before the first suspension, so a test can see that a rebuild has begun while it
        // is still under way.
        ++rebuilds;
        QTimer timer;
        // Makes the call really suspend for 5 ms, long enough for a row to be deleted in between.
        // The timer lives in the coroutine's frame until the task ends.
        timer.start(5);
        co_await timer;
        // Thrown after the suspension, so the error reaches the caller where it awaits the task;
        // its text ends up in the failure toast.
        if (fail)
            throw vesko::wire::CoreCallException(QStringLiteral("disk full"));
        co_return indexed;
    }
    QCoro::Task<bool> searchIndexRebuildInProgress() override
    {
        // The count shows whether a removed row has stopped asking.
        ++queries;
        co_return running;
    }
};

// A scripted update source. A test fills next; a check moves it into current and announces it, and
// the row then acknowledges what it has shown through the consume and clear methods.
class FakeUpdateController final : public SettingsUpdateController {
public:
    SettingsUpdateState next;
    SettingsUpdateState current;
    int checks = 0;

    SettingsUpdateState state() const override { return current; }
    QCoro::Task<void> checkManually() override
    {
        ++checks;
        // Assigned before the signal, because a listener reads state() while handling it.
        current = next;
        emit changed();
        co_return;
    }
    // Clears its own flag and emits nothing, so acknowledging a signal does not set off another
    // round of updates.
    void consumeManualMetaInvalidSignal() override { current.manualMetaInvalidSignal = false; }
    void consumeManualAlreadyLatestSignal() override { current.manualAlreadyLatestSignal = false; }
    // Flag and text go together; a leftover message would keep the state from comparing equal to a
    // default one.
    void clearError() override
    {
        current.phaseIsError = false;
        current.errorMessage.reset();
    }
    // Sets the busy state without a check, as if one had been started elsewhere.
    void setBusy(bool busy)
    {
        current.manualCheckBusy = busy;
        emit changed();
    }
};

// Keeps the names of events and drops their properties, page views and failures, so a test can
// compare the names as a plain list.
class CountingAnalytics final : public analytics::AnalyticsService {
public:
    QStringList events;
    void trackFailure(const QString&, const QVariantMap&, const std::exception_ptr&,
                      const QString&) override
    {}
    void trackPageView(const QString&, const QString&) override {}
    void trackEvent(const QString& name, const QVariantMap&) override { events << name; }
};

// Lets the tests and the environment's setLocaleTag write the locale directly. An empty optional
// means that the system's language is followed.
class LocaleHolder final : public platform::Notifier<std::optional<QString>> {
public:
    void set(std::optional<QString> tag) { setState(std::move(tag)); }
};

} // namespace

// A home list that goes nowhere.
struct NoNavigation final : SettingsSubpageNavigation {
    void openLanguage() override {}
    void openTheme() override {}
    void openFont() override {}
    void openExport() override {}
    void openImport() override {}
    void openDeploy() override {}
    void openWebPage(const QString&) override {}
};

class SettingsHomeTest final : public QObject {
    Q_OBJECT

    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ProviderContainer> m_container;
    std::shared_ptr<FakeSearchCore> m_core;
    LocaleHolder m_locale;
    // Locations passed to pushRoute, in order; nothing is actually opened.
    QStringList m_pushed;
    platform::FakeAddressOpener* m_opener = nullptr;
    CountingAnalytics* m_analytics = nullptr;
    // A member, not owned by the container, since the environment hands out its address. It lives
    // through all the tests, so init resets its state.
    FakeUpdateController m_updates;

    QStringList toasts() { return ui_kit::ToastLayer::of(m_window.get())->messages(); }

    // The layout makes the window the widget's parent, so cleanup deletes it unless the test does
    // so first. The event turn lets layout and queued start-up work run.
    template <class W> W* place(W* widget)
    {
        m_window->layout()->addWidget(widget);
        widget->show();
        QApplication::processEvents();
        return widget;
    }

private slots:
    void init()
    {
        m_core = std::make_shared<FakeSearchCore>();
        // Installed before the container exists, so whatever is created from it meets the fake
        // core.
        core_bridge::CoreLib::instance().setApiForTesting(m_core);
        m_pushed.clear();
        // The locale holder outlives single tests, so the last choice is undone here.
        m_locale.set(std::nullopt);
        m_updates.current = {};
        m_updates.next = {};
        m_container = std::make_unique<ProviderContainer>();
        m_container->overrideWith(platform::preferencesStoreProvider, [](ProviderContainer&) {
            return std::make_unique<platform::InMemoryPreferencesStore>();
        });
        m_container->overrideWith(platform::addressOpenerProvider, [this](ProviderContainer&) {
            auto opener = std::make_unique<platform::FakeAddressOpener>();
            m_opener = opener.get();
            return opener;
        });
        m_container->overrideWith(analytics::analyticsServiceProvider, [this](ProviderContainer&) {
            auto service = std::make_unique<CountingAnalytics>();
            m_analytics = service.get();
            return service;
        });
        m_container->overrideWith(settingsEnvironmentProvider, [this](ProviderContainer&) {
            auto env = std::make_unique<SettingsEnvironment>();
            // Answering true tells the caller that the route was taken.
            env->pushRoute = [this](const QString& location) {
                m_pushed << location;
                return true;
            };
            env->localeNotifier = &m_locale;
            env->localeTag = [this] { return m_locale.state(); };
            env->setLocaleTag = [this](const std::optional<QString>& tag) { m_locale.set(tag); };
            env->packageInfo = [] {
                return std::optional<SettingsVersionInfo>(
                    {QStringLiteral("1.4.0"), QStringLiteral("12")});
            };
            env->updateController = [this] { return &m_updates; };
            return env;
        });
        m_window = std::make_unique<QWidget>();
        new QVBoxLayout(m_window.get());
        m_window->resize(1000, 800);
        ui_kit::ToastLayer::install(m_window.get());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Process-wide switch; without transitions, pages come and go with no animation to wait
        // out.
        ui_kit::ModalNavigator::setAnimationsEnabled(false);
    }
    // Rows may still call the core or the container, so they go first, and the fake core is lifted
    // only when nothing of the test is left to use it.
    void cleanup()
    {
        m_window.reset();
        m_container.reset();
        core_bridge::CoreLib::instance().setApiForTesting(nullptr);
    }

    void homeListHasTheTenEntriesInOrder()
    {
        auto* list =
            place(new SettingsHomeListBody(*m_container, std::make_shared<NoNavigation>(), true));
        QStringList titles;
        for (auto* entry : list->entries())
            titles << entry->titleLabel()->text();
        // The order matters beyond this test: another one takes Help by its index, 7.
        QCOMPARE(titles, (QStringList{"Language", "Theme", "Font", "Export notes", "Import notes",
                                      "Deploy targets", "Rebuild search index", "Help",
                                      "Contact us", "Check for updates"}));
        QCOMPARE(list->entries()[0]->subtitleLabel()->text(), QStringLiteral("Follow system"));
        m_locale.set(QStringLiteral("en-US"));
        // Compared with no turn of the event loop in between, so the subtitle has to follow the
        // notifier at once.
        QCOMPARE(list->entries()[0]->subtitleLabel()->text(), QStringLiteral("English"));
        // With nothing stored, the row shows the default family and size 14.
        QCOMPARE(list->entries()[2]->subtitleLabel()->text(), QStringLiteral("Follow system · 14"));

        (void)m_container->read(platform::addressOpenerProvider);
        // The read just above runs the factory, so this pointer belongs to the current container.
        m_opener->setFailing(true);
        list->contactUs();
        QCOMPARE(toasts(), QStringList{"Failed to open in system browser"});
    }

    void subtitlesFollowTheChoices_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("zh");
        // An invalid QVariant stands for no stored tag and is turned into an empty optional below.
        QTest::newRow("no locale") << "language" << QVariant() << "Follow system"
                                   << "跟随系统";
        QTest::newRow("en-US") << "language" << QVariant("en-US") << "English"
                               << "English";
        QTest::newRow("zh-CN") << "language" << QVariant("zh-CN") << "Simplified Chinese"
                               << "简体中文";
        // A language the page does not offer is shown as following the system, not by its tag.
        QTest::newRow("other") << "language" << QVariant("fr") << "Follow system"
                               << "跟随系统";
        QTest::newRow("dark") << "theme" << QVariant(int(ui_kit::ThemeMode::dark)) << "Dark theme"
                              << "深色主题";
        // For this kind the value is the font size; the family is left empty.
        QTest::newRow("font") << "font" << QVariant(14) << "Follow system · 14"
                              << "跟随系统 · 14";
    }
    void subtitlesFollowTheChoices()
    {
        QFETCH(QString, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, en);
        QFETCH(QString, zh);
        // Each data row is checked in both languages. An empty kind gives the English texts here.
        for (const bool chinese : {false, true}) {
            platform::ActiveLocalization::instance().setKind(
                chinese ? std::optional(platform::LocalizationKind::ZhCn) : std::nullopt);
            QString text;
            if (kind == QLatin1String("language"))
                text = SettingsHomeListBody::languageSubtitle(
                    value.isValid() ? std::optional(value.toString()) : std::nullopt);
            else if (kind == QLatin1String("theme"))
                text = SettingsHomeListBody::themeSubtitle(ui_kit::ThemeMode(value.toInt()));
            else
                text = SettingsHomeListBody::fontSubtitle(std::nullopt, value.toInt());
            QCOMPARE(text, chinese ? zh : en);
        }
        // The active language is shared by the whole process, so it is reset for the tests that
        // expect English.
        platform::ActiveLocalization::instance().setKind(std::nullopt);
    }

    void modalTogglesAndFallsBackToTheRootPage()
    {
        // An unknown location is passed on purpose and must lead to the root page.
        auto& layer = m_container->read(ui_kit::appModalLayerCoordinatorProvider);
        (void)DesktopSettingsModal::show(m_window.get(), *m_container, QStringLiteral("/nowhere"));
        QTRY_VERIFY(layer.activeSurfaceId() == ui_kit::AppModalSurfaceId::desktopSettings);
        QTRY_VERIFY(m_window->findChild<QWidget*>(QStringLiteral("DesktopSettingsRootPage")));
        (void)DesktopSettingsModal::show(m_window.get(), *m_container);
        // Showing it a second time closes the open modal instead of stacking another.
        QTRY_VERIFY(!layer.activeSurfaceId());
        QVERIFY(m_analytics == nullptr || m_analytics->events.isEmpty());
    }

    // The language is switched on its own page while the modal stays open: the page's title and
    // words follow at once, and come back.
    void openLanguagePageFollowsTheSwitch()
    {
        auto& layer = m_container->read(ui_kit::appModalLayerCoordinatorProvider);
        (void)DesktopSettingsModal::show(m_window.get(), *m_container, QStringLiteral("/language"));
        QTRY_VERIFY(layer.activeSurfaceId() == ui_kit::AppModalSurfaceId::desktopSettings);
        ui_kit::AdaptiveModalScaffold* page = nullptr;
        // The assignment sits inside the retried condition, so the lookup repeats until the page
        // exists. The extra parentheses mark it as intended.
        QTRY_VERIFY((page = m_window->findChild<ui_kit::AdaptiveModalScaffold*>(
                         QStringLiteral("DesktopSettingsSubpage"))));
        auto* screen = page->findChild<LanguageSettingsScreen*>();
        QVERIFY(screen);
        // Chinese first and then back, which checks both directions and leaves the default
        // language for the tests that follow.
        for (const bool chinese : {true, false}) {
            platform::ActiveLocalization::instance().setKind(
                chinese ? std::optional(platform::LocalizationKind::ZhCn) : std::nullopt);
            // No event loop turn comes between the switch and this check, so the open page must
            // change its texts on the spot.
            QCOMPARE(page->title(), chinese ? QStringLiteral("语言") : QStringLiteral("Language"));
            QCOMPARE(screen->choices()->button(0)->text(),
                     chinese ? QStringLiteral("跟随系统") : QStringLiteral("Follow system"));
        }
        // The home list under it, every row included.
        SettingsHomeListBody* home = place(new SettingsHomeListBody(
            *m_container, std::make_shared<NoNavigation>(), true));
        for (const bool chinese : {true, false}) {
            platform::ActiveLocalization::instance().setKind(
                chinese ? std::optional(platform::LocalizationKind::ZhCn) : std::nullopt);
            QStringList titles;
            for (ui_kit::SettingsListTile* row : home->entries())
                titles << row->titleLabel()->text();
            QCOMPARE(titles.first(), chinese ? QStringLiteral("语言") : QStringLiteral("Language"));
            QCOMPARE(titles.last(),
                     chinese ? QStringLiteral("检查更新") : QStringLiteral("Check for updates"));
            // These two look at rows inside the list: Help may appear only in English, and the
            // rebuild title only in Chinese.
            QCOMPARE(titles.contains(QStringLiteral("Help")), !chinese);
            QCOMPARE(titles.contains(QStringLiteral("重建搜索索引")), chinese);
        }
        (void)DesktopSettingsModal::show(m_window.get(), *m_container);
        // The call above acts as a toggle and closes the modal opened at the start.
        QTRY_VERIFY(!layer.activeSurfaceId());
    }

    void guardedDeployPageAsksBeforeLeaving()
    {
        bool allow = false;
        int asked = 0;
        // The check captures allow and asked by reference, so it must be cleared before this test
        // returns. The token identifies it for that.
        const int token = SettingsLeaveCheckSlot::install([&]() -> QCoro::Task<bool> {
            ++asked;
            co_return allow;
        });
        auto& layer = m_container->read(ui_kit::appModalLayerCoordinatorProvider);
        (void)DesktopSettingsModal::show(m_window.get(), *m_container,
                                         DesktopSettingsModal::kDeployPage);
        QTRY_VERIFY(layer.activeSurfaceId() == ui_kit::AppModalSurfaceId::desktopSettings);
        QWidget* page = nullptr;
        QTRY_VERIFY(
            (page = m_window->findChild<QWidget*>(QStringLiteral("DesktopSettingsSubpage"))));
        auto* scaffold = qobject_cast<ui_kit::AdaptiveModalScaffold*>(page);
        QVERIFY(scaffold->leadingButton() == nullptr); // opened directly: no back
        QToolButton* close = nullptr;
        // Found by its tooltip, which needs the English texts to be active.
        for (auto* button : page->findChildren<QToolButton*>())
            if (button->toolTip() == QLatin1String("Close"))
                close = button;
        QVERIFY(close);
        close->click();
        QTRY_COMPARE(asked, 1);
        // A modal that wrongly closed would do so a little after the question. Checking at once
        // could pass too early, so the loop runs for another 20 ms.
        QTest::qWait(20);
        QVERIFY(layer.activeSurfaceId().has_value());
        // Escape asks as the buttons do and keeps the page on a refusal.
        auto* surface = m_window->findChild<ui_kit::AdaptiveModalSurface*>();
        QVERIFY(surface);
        // Gives the surface the focus, as Escape is a key event and not a click.
        surface->setFocus();
        QTest::keyClick(surface, Qt::Key_Escape);
        QTRY_COMPARE(asked, 2);
        QTest::qWait(20);
        QVERIFY(layer.activeSurfaceId().has_value());
        allow = true;
        // The same button as before; now that the answer is yes, the third question lets it close.
        close->click();
        QTRY_VERIFY(!layer.activeSurfaceId());
        QCOMPARE(asked, 3);

        // Pushed from the root page it has a back button that asks too.
        allow = false;
        // Opens the modal again at its root and waits until the navigator has a current page,
        // because pushing needs one below.
        auto* navigator = [&] {
            (void)DesktopSettingsModal::show(m_window.get(), *m_container);
            ui_kit::ModalNavigator* found = nullptr;
            (void)QTest::qWaitFor([&] {
                found = m_window->findChild<ui_kit::ModalNavigator*>();
                return found != nullptr && found->currentPage() != nullptr;
            });
            return found;
        }();
        QVERIFY(navigator);
        navigator->pushNamed(DesktopSettingsModal::kDeployPage);
        QToolButton* back = nullptr;
        QTRY_VERIFY((back = navigator->currentPage()->findChild<QToolButton*>(
                         QStringLiteral("SettingsGuardedBackButton"))));
        back->click();
        QTRY_COMPARE(asked, 4);
        QTest::qWait(20);
        // Root and deploy page make 2. A refusal keeps both, and the accepted click further down
        // leaves 1.
        QCOMPARE(navigator->depth(), 2);
        allow = true;
        back->click();
        QTRY_COMPARE(navigator->depth(), 1);
        // Cleared first, so the final dismissal is not put to the check, and before the locals it
        // refers to go out of scope.
        SettingsLeaveCheckSlot::clear(token);
        QCoro::waitFor(layer.dismissAll());
    }

    void helpInTheModalClosesItThenOpensTheBrowser()
    {
        // Gives the Help row a known address, so the expected route can be written out in full.
        qputenv("MIRT_DOCUMENTATION_URL", "https://docs.example.test/f/vesko-docs");
        auto& layer = m_container->read(ui_kit::appModalLayerCoordinatorProvider);
        (void)DesktopSettingsModal::show(m_window.get(), *m_container);
        SettingsHomeListBody* list = nullptr;
        QTRY_VERIFY((list = m_window->findChild<SettingsHomeListBody*>()));
        // Index 7 is Help in the order fixed by homeListHasTheTenEntriesInOrder.
        ui_kit::SettingsListTile* help = list->entries()[7];
        QTest::mouseClick(help, Qt::LeftButton, {}, help->rect().center());
        QTRY_VERIFY(!layer.activeSurfaceId());
        // The address is expected wrapped as an in-app browser location, and exactly once.
        QTRY_COMPARE(m_pushed, QStringList{SettingsSubpageNavigation::webBrowserLocation(
                                   QStringLiteral("https://docs.example.test/f/vesko-docs"))});
        // The variable belongs to the process and would reach later tests.
        qunsetenv("MIRT_DOCUMENTATION_URL");
    }

    void routedHomeReportsItsOpeningOnce()
    {
        place(new SettingsScreen(*m_container));
        QTRY_COMPARE(m_analytics->events, QStringList{"settings_open"});
        // Leaves time for a second event, which the size check would then catch.
        QTest::qWait(50);
        QCOMPARE(m_analytics->events.size(), 1);
    }

    void languageAndThemeStoreTheChoice()
    {
        auto* language = place(new LanguageSettingsScreen(*m_container, false));
        QVERIFY(language->heading() && language->note());
        // Ids follow the choices on the page: 2 stores en-US, and 0 clears the tag so that the
        // system is followed.
        language->choices()->button(2)->click();
        QCOMPARE(m_locale.state(), std::optional<QString>("en-US"));
        language->choices()->button(0)->click();
        QCOMPARE(m_locale.state(), std::nullopt);
        // The flag marks a page shown in the modal, where heading and note are left out. It is
        // neither placed nor shown, since only its construction matters.
        LanguageSettingsScreen inModal(*m_container, true);
        QVERIFY(inModal.heading() == nullptr && inModal.note() == nullptr);

        auto* theme = place(new ThemeSettingsScreen(*m_container, true));
        QVERIFY(theme->heading() == nullptr);
        theme->choices()->button(1)->click();
        // Reads the preference store itself, so the choice is proved to be saved and not merely
        // held by the notifier.
        QCOMPARE(m_container->read(platform::preferencesStoreProvider)
                     .getString(QString::fromLatin1(ui_kit::ThemeModeNotifier::kPreferenceKey)),
                 QStringLiteral("dark"));
    }

    void searchIndexRowReportsEachOutcome_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<bool>("fail");
        QTest::addColumn<int>("rebuilds");
        QTest::addColumn<QString>("toast");
        // No rebuild is expected here: the row finds one in progress and only says so.
        QTest::newRow("running") << true << false << 0 << "Search index is rebuilding, please wait";
        QTest::newRow("zero notes") << false << false << 1 << "Search index rebuilt (0 notes)";
        QTest::newRow("failure") << false << true << 1
                                 << "Failed to rebuild search index: disk full";
    }
    void searchIndexRowReportsEachOutcome()
    {
        QFETCH(bool, running);
        QFETCH(bool, fail);
        QFETCH(int, rebuilds);
        QFETCH(QString, toast);
        // Set before the row is created, so that its first question to the core already gets this
        // answer.
        m_core->running = running;
        m_core->fail = fail;
        auto* row = place(new SettingsRebuildSearchIndexTile(
            m_container->read(searchIndexRebuildStatusProvider)));
        QCOMPARE(row->pollTimer()->interval(), 450);
        // Runs the event loop until the whole task is done, including the fake's 5 ms wait.
        QCoro::waitFor(row->rebuild());
        QCOMPARE(m_core->rebuilds, rebuilds);
        QTRY_COMPARE(toasts(), QStringList{toast});
        // With a rebuild going on elsewhere, the row stays locked and shows its indicator after
        // its own call has ended.
        if (running) {
            QVERIFY(!row->tile()->isTileEnabled());
            QVERIFY(qobject_cast<ui_kit::SettingsListTileBusyIndicator*>(row->tile()->trailing()));
        }
    }

    // Deletes the row while its rebuild is suspended. Neither the poll timer nor the rest of the
    // task may act on it afterwards.
    void searchIndexRowRemovedMidRebuildStaysQuiet()
    {
        auto* row = place(new SettingsRebuildSearchIndexTile(
            m_container->read(searchIndexRebuildStatusProvider)));
        (void)row->rebuild();
        QTRY_COMPARE(m_core->rebuilds, 1);
        delete row;
        const int queries = m_core->queries;
        // Longer than the 450 ms poll interval and the 5 ms rebuild, so a surviving timer would
        // have asked again and a finished rebuild would have raised its toast.
        QTest::qWait(600);
        QCOMPARE(m_core->queries, queries);
        QVERIFY(toasts().isEmpty());
    }

    // The number picks what the fake reports: 0 incomplete metadata, 1 already latest, 2 a general
    // error, 3 a refused package.
    void updateRowShowsEachSignalOnce_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QString>("toast");
        QTest::newRow("meta") << 0
                              << "Update metadata is incomplete (missing app store link and "
                                 "install package). Please try again later.";
        QTest::newRow("latest") << 1 << "You are on the latest version";
        QTest::newRow("error") << 2 << "Update check failed";
        // A refused package is named as such: the user learns it was not installed and why.
        QTest::newRow("refused package")
            << 3 << "Update check failed: the downloaded package did not pass verification "
                    "and was deleted";
    }
    void updateRowShowsEachSignalOnce()
    {
        QFETCH(int, signal);
        QFETCH(QString, toast);
        auto* row = place(new SettingsCheckForUpdatesTile(
            &m_updates, m_container->read(settingsEnvironmentProvider).packageInfo));
        // The parts "1.4.0" and "12" are joined as "v1.4.0 (12)". The wait allows for a subtitle
        // filled in after construction.
        QTRY_COMPARE(row->versionSubtitle(), std::optional<QString>("v1.4.0 (12)"));
        m_updates.next.manualMetaInvalidSignal = signal == 0;
        m_updates.next.manualAlreadyLatestSignal = signal == 1;
        // Both 2 and 3 are errors and differ only in the message. "offline" gives the general
        // toast without that word, while "verify_failed" selects the longer text.
        m_updates.next.phaseIsError = signal >= 2;
        if (signal == 2)
            m_updates.next.errorMessage = QStringLiteral("offline");
        if (signal == 3)
            m_updates.next.errorMessage = QStringLiteral("verify_failed");
        QCoro::waitFor(row->checkForUpdates());
        QTRY_COMPARE(toasts(), QStringList{toast});
        // The row must acknowledge what it showed. A flag or message left in the state would be
        // reported again at the next change.
        QCOMPARE(m_updates.current, SettingsUpdateState{});

        // Comes through the change signal alone, so the row has to lock itself even when it did
        // not start the check.
        m_updates.setBusy(true);
        QVERIFY(!row->tile()->isTileEnabled());
        QVERIFY(qobject_cast<ui_kit::SettingsListTileBusyIndicator*>(row->tile()->trailing()));
    }
};

MIRT_REGISTER_QTEST(SettingsHomeTest)
#include "settings_home_test.moc"
