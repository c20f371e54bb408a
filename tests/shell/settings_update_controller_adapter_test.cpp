// The settings' update row joined to the application's update controller through the adapter:
// a tap on the row runs a manual check of the real controller, and the row follows its state.

#include "platform/fake_address_opener.h"
#include "platform/fake_clock.h"
#include "platform/fake_http_client.h"
#include "platform/fake_installer.h"
#include "platform/in_memory_preferences_store.h"
#include "settings/settings_check_for_updates_tile.h"
#include "shell/settings_update_controller_adapter.h"
#include "ui_kit/settings/settings_list_tile.h"
#include "update/app_update_controller.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace mirt;

// A single slot drives the row, adapter and real controller together; only the platform services
// beneath the controller are fakes, so a broken link between any two of the three shows up here.
class SettingsUpdateControllerAdapterTest : public QObject {
    Q_OBJECT

private slots:
    void manualCheckFromTheRowReachesTheController()
    {
        QTemporaryDir dir;
        platform::FakeHttpClient http;
        platform::InMemoryPreferencesStore preferences;
        platform::FakeClock clock;
        platform::FakeInstaller installer;
        platform::FakeAddressOpener opener;
        // No release description published: the manual check ends in the error phase.
        http.setHandler([](const platform::HttpRequest&) {
            platform::HttpResponse response;
            response.status = 404;
            return response;
        });
        update::AppUpdateEnvironment environment;
        environment.installedVersion = QStringLiteral("1.0.0");
        environment.installedBuildNumber = QStringLiteral("10");
        environment.updateBaseUrl = QStringLiteral("https://updates.test/");
        // The lambda holds a reference to dir. Locals are destroyed in reverse order, so dir and
        // the fakes, declared above the controller, outlive it.
        environment.cacheDir = [&dir] { return dir.filePath(QStringLiteral("cache")); };
        update::AppUpdateController::Services services{
            http, preferences, clock, installer, opener,
            [](const QString&, const QString&, const QString&) {}, [] { return 50; }};
        update::AppUpdateController controller(environment, std::move(services));
        shell::SettingsUpdateControllerAdapter adapter(controller);

        QSignalSpy changes(&adapter, &settings::SettingsUpdateController::changed);
        QList<settings::SettingsUpdateState> seen;
        // The busy and error states are short-lived, so the state is sampled at every signal. The
        // spy above only counts signals and could not tell which states were passed through.
        connect(&adapter, &settings::SettingsUpdateController::changed, this,
                [&] { seen << adapter.state(); });
        settings::SettingsCheckForUpdatesTile row(&adapter, {}, false);
        row.resize(400, 60);
        row.show();
        QTest::mouseClick(row.tile(), Qt::LeftButton);

        // Waiting for the request comes first: before the check starts the busy flag may still be
        // false, and the next wait would then pass at once. Both waits keep the event loop running
        // until the condition holds or the timeout ends.
        QTRY_VERIFY(!http.requests().isEmpty());
        QTRY_VERIFY(!adapter.state().manualCheckBusy);
        QVERIFY(changes.count() > 0);
        QVERIFY(std::any_of(seen.begin(), seen.end(),
                            [](const auto& state) { return state.manualCheckBusy; }));
        QVERIFY(std::any_of(seen.begin(), seen.end(),
                            [](const auto& state) { return state.phaseIsError; }));
        // The row showed the error and cleared it through the adapter.
        QTRY_VERIFY(controller.state().phase != update::AppUpdatePhase::error);
    }
};

// The Q_OBJECT class lives in a .cpp, so the generated moc code must be included after it for the
// test slot to be found.
QTEST_MAIN(SettingsUpdateControllerAdapterTest)
#include "settings_update_controller_adapter_test.moc"
