/*
 * Checks settings, random values, address opening, package installation, the clock, provider
 * wiring and file dialogs, using both the fakes and the real classes. The asynchronous calls
 * return coroutines, so the tests pass them through await(), which turns the Qt event loop until a
 * result arrives. A real dialog is answered by a timer queued before the call, which finds the
 * dialog with openFileDialog() while await() is waiting. The process environment is shared by all
 * the slots, so a test that depends on a variable sets or unsets it first, and PATH is put back
 * after use.
 */
#include "platform/address_opener.h"
#include "platform/build_settings.h"
#include "platform/fake_address_opener.h"
#include "platform/fake_clock.h"
#include "platform/fake_file_dialogs.h"
#include "platform/fake_installer.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "platform/secure_random.h"
#include "ui_kit/file_dialogs_provider.h"
#include "ui_kit/native_file_dialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace mirt::platform;
using namespace std::chrono_literals;

namespace {

// Blocks a plain test function until the coroutine has finished, while qWaitFor keeps timers,
// child processes and dialogs running. After ten seconds it aborts the whole program: returning
// would dereference an empty optional and leave a coroutine holding references to this frame.
template <typename T> T await(QCoro::Task<T> task)
{
    // An empty optional means "not finished yet". When T is itself an optional, a cancelled dialog
    // still fills the outer one with an inner nullopt, so the wait ends.
    std::optional<T> result;
    // The captures live in the lambda object and not in the coroutine, so the lambda is a named
    // local that outlasts the run instead of a temporary.
    auto runner = [&]() -> QCoro::Task<> { result = co_await std::move(task); };
    auto running = runner();
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000)) {
        qFatal("the dialog never finished");
    }
    return *result;
}

// Finds the dialog by scanning the top-level widgets, so it needs Qt's own widget dialog. Hidden
// dialogs are skipped, which lets a nullptr also mean that the dialog has been closed.
QFileDialog* openFileDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

} // namespace

class SystemServicesTest final : public QObject {
    Q_OBJECT
private slots:
    void buildSettingsComeFromTheEnvironmentFirst()
    {
        qputenv(BuildSettings::kAnalyticsEndpointVariable, " https://collector.test/ ");
        qputenv(BuildSettings::kAnalyticsWebsiteIdVariable, "site-1");
        // The blank entry between the two commas is dropped, so three pieces give two hosts.
        qputenv(BuildSettings::kThemeHostsVariable, "https://a.test/, ,https://b.test");
        qputenv(BuildSettings::kMakerSiteUrlVariable, "https://maker.test/");
        qunsetenv(BuildSettings::kDocumentationUrlVariable);
        QCOMPARE(BuildSettings::analyticsEndpoint(), QStringLiteral("https://collector.test"));
        QVERIFY(BuildSettings::analyticsConfigured());
        QCOMPARE(BuildSettings::themeHosts(),
                 QStringList({QStringLiteral("https://a.test"), QStringLiteral("https://b.test")}));
        QCOMPARE(BuildSettings::documentationUrl(),
                 QStringLiteral("https://maker.test/f/vesko-docs"));

        // Set but empty also overrides: this is how a test silences analytics.
        qputenv(BuildSettings::kAnalyticsEndpointVariable, "");
        QCOMPARE(BuildSettings::analyticsEndpoint(), QString());
        // The website id is still set here, so an id without an endpoint does not count as
        // configured.
        QVERIFY(!BuildSettings::analyticsConfigured());
        // An empty distribution reads as "direct", unlike the endpoint, which stays empty.
        qputenv(BuildSettings::kDistributionVariable, "");
        QCOMPARE(BuildSettings::distribution(), QStringLiteral("direct"));
    }

    void defaultBuildPointsAtNoService()
    {
        // The previous test leaves some of these set in the process, and the environment wins over
        // the built-in values, so they must go before the defaults can be seen.
        for (const char* variable :
             {BuildSettings::kAnalyticsEndpointVariable, BuildSettings::kUpdateBaseUrlVariable,
              BuildSettings::kThemeHostsVariable, BuildSettings::kFontHostsVariable,
              BuildSettings::kStoreHostVariable}) {
            qunsetenv(variable);
        }
        // A build configured with its own services has non-empty built-in values, and the
        // comparisons below would not hold for it.
        if (!QByteArray(MIRT_TEST_DEFAULT_BUILD).isEmpty()) {
            QSKIP("this build was configured with its own services");
        }
        QCOMPARE(BuildSettings::analyticsEndpoint(), QString());
        QVERIFY(!BuildSettings::analyticsConfigured());
        QCOMPARE(BuildSettings::updateBaseUrl(), QString());
        QVERIFY(BuildSettings::themeHosts().isEmpty());
        QVERIFY(BuildSettings::fontHosts().isEmpty());
        QCOMPARE(BuildSettings::storeHost(), QString());
    }

    void secureRandomValues()
    {
        QCOMPARE(SecureRandom::bytes(0).size(), 0);
        QCOMPARE(SecureRandom::bytes(7).size(), 7);
        // The argument counts bytes, and a byte takes two hexadecimal digits: 16 bytes give 32
        // characters.
        QCOMPARE(SecureRandom::hexToken(16).size(), 32);
        QSet<QString> seen;
        for (int i = 0; i < 64; ++i) {
            const QUuid id = SecureRandom::uuidV4();
            QCOMPARE(id.version(), QUuid::Random);
            QCOMPARE(id.variant(), QUuid::DCE);
            seen.insert(id.toString());
            // The bound is exclusive: bounded(10) may give 0 to 9.
            QVERIFY(SecureRandom::bounded(10) < 10);
        }
        QCOMPARE(seen.size(), 64);
    }

    void openableAddresses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("openable");
        QTest::newRow("https") << "https://deployed.example/site" << true;
        QTest::newRow("http") << "http://localhost:4000/" << true;
        QTest::newRow("mailto") << "mailto:support@example.com" << true;
        // The scheme alone is not enough: a mail address needs a recipient, just as a web address
        // needs a host in the last row.
        QTest::newRow("empty mailto") << "mailto:" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("custom scheme") << "vesko://assets/x" << false;
        QTest::newRow("no host") << "https:///path" << false;
    }

    void openableAddresses()
    {
        QFETCH(QString, address);
        QFETCH(bool, openable);
        QCOMPARE(AddressOpener::isOpenable(QUrl(address)), openable);
        // The fake applies the same rule as isOpenable(), so a refused address returns false and
        // leaves no record.
        FakeAddressOpener opener;
        QCOMPARE(opener.open(QUrl(address)), openable);
        QCOMPARE(opener.opened().size(), openable ? 1 : 0);
    }

    void fakeInstallerNeedsAFile()
    {
        QTemporaryDir dir;
        FakeInstaller installer;
        QVERIFY(!await(installer.install(dir.filePath("missing.deb"))));
        QFile package(dir.filePath("mirt.deb"));
        QVERIFY(package.open(QIODevice::WriteOnly));
        package.close();
        // An empty file is enough, since the fake asks for existence and not for a valid package.
        // The refused first attempt must not show up in installed().
        QVERIFY(await(installer.install(package.fileName())));
        QCOMPARE(installer.installed(), QStringList{package.fileName()});
    }

    // xdg-open's exit code tells whether anything on the computer opens the package.
    void systemInstallerHearsTheOpenersAnswer_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("taken");
        QTest::newRow("opened") << 0 << true;
        QTest::newRow("no application for the type") << 3 << false;
        QTest::newRow("opener failed") << 4 << false;
    }
    void systemInstallerHearsTheOpenersAnswer()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, taken);
        QTemporaryDir dir;
        QFile opener(dir.filePath("xdg-open"));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\necho \"$1\" > \"%1\"\nexit %2\n")
                         .arg(dir.filePath("opened"))
                         .arg(exitCode)
                         .toUtf8());
        // Closing flushes the script, and Linux refuses to execute a file that is still open for
        // writing.
        opener.close();
        opener.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile package(dir.filePath("mirt.deb"));
        QVERIFY(package.open(QIODevice::WriteOnly));
        package.close();

        const QByteArray path = qgetenv("PATH");
        // The directory goes in front so that the script is found before an installed xdg-open,
        // while the old entries stay available.
        qputenv("PATH", dir.path().toUtf8() + ':' + path);
        SystemInstaller installer;
        const bool result = await(installer.install(package.fileName()));
        // Restored before the checks, because a failing QCOMPARE returns from the function and
        // would leave the changed PATH to later tests.
        qputenv("PATH", path);
        QCOMPARE(result, taken);
        QFile opened(dir.filePath("opened"));
        QVERIFY(opened.open(QIODevice::ReadOnly));
        // Shows that the opener was really started with the package path; trimmed() removes the
        // newline that echo adds.
        QCOMPARE(opened.readAll().trimmed(), package.fileName().toUtf8());
    }

    void fakeClockMovesOnlyWhenTold()
    {
        FakeClock clock(QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC).toMSecsSinceEpoch());
        const qint64 start = clock.currentMSecsSinceEpoch();
        clock.advance(49h);
        QCOMPARE(clock.currentMSecsSinceEpoch() - start, qint64(49) * 3600 * 1000);
        // 49 hours are two days and one hour, so 2 January 03:04 becomes 4 January 04:04.
        QCOMPARE(clock.nowUtc().date(), QDate(2026, 1, 4));
    }

    void providersGiveTheRealServicesUnlessOverridden()
    {
        ProviderContainer container;
        // The pointer form of dynamic_cast gives nullptr for another type, so the check fails
        // without throwing.
        QVERIFY(dynamic_cast<NetworkHttpClient*>(&container.read(httpClientProvider)));
        QVERIFY(dynamic_cast<KeychainSecureStore*>(&container.read(secureStoreProvider)));
        QVERIFY(dynamic_cast<SystemAddressOpener*>(&container.read(addressOpenerProvider)));
        QVERIFY(dynamic_cast<SystemInstaller*>(&container.read(installerProvider)));
        QVERIFY(dynamic_cast<mirt::ui_kit::NativeFileDialogs*>(
            &container.read(mirt::ui_kit::fileDialogsProvider)));

        // A separate container keeps the override away from the one checked above.
        ProviderContainer overridden;
        overridden.overrideWith(clockProvider,
                                [](ProviderContainer&) { return std::make_unique<FakeClock>(42); });
        QCOMPARE(overridden.read(clockProvider).currentMSecsSinceEpoch(), qint64(42));
    }

    void nameFilters()
    {
        // The leading dot is optional and blank extensions are skipped.
        QCOMPARE(FileDialogs::nameFilter({"zip", ".log", " "}), QStringLiteral("*.zip *.log"));
        QCOMPARE(FileDialogs::nameFilter({}), QString());
    }

    void saveDialogWritesTheBytesOrNothing()
    {
        QTemporaryDir dir;
        mirt::ui_kit::NativeFileDialogs dialogs;
        const QString chosen = dir.filePath("site.zip");
        // Queued before saveFile() because await() blocks this function; the timer fires once the
        // event loop turns and the dialog is up.
        QTimer::singleShot(0, this, [chosen] {
            QFileDialog* dialog = openFileDialog();
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Save As"));
            dialog->selectFile(chosen);
            // QFileDialog declares accept() protected, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const auto saved = await(dialogs.saveFile({.bytes = "PK-bytes",
                                                   .title = "Save As",
                                                   .suggestedName = "site.zip",
                                                   .extensions = {"zip"}}));
        QCOMPARE(saved, chosen);
        QFile file(chosen);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("PK-bytes"));

        const QString other = dir.filePath("other.zip");
        QTimer::singleShot(0, this, [] {
            QFileDialog* dialog = openFileDialog();
            QVERIFY(dialog);
            QMetaObject::invokeMethod(dialog, "reject");
        });
        const auto cancelled = await(
            dialogs.saveFile({.bytes = "x", .title = "Save As", .suggestedName = "other.zip"}));
        QCOMPARE(cancelled, std::nullopt);
        QVERIFY(!QFile::exists(other));
    }

    void dialogTakenDownWithItsWindowAnswersCancelled()
    {
        // Allocated on the heap because the timer deletes it while chooseFolder() is still
        // waiting; the dialog goes with its parent, and the wait must end with nullopt.
        auto* window = new QWidget;
        window->show();
        mirt::ui_kit::NativeFileDialogs dialogs(window);
        QTimer::singleShot(0, this, [window] {
            QVERIFY(openFileDialog());
            delete window;
        });
        QCOMPARE(await(dialogs.chooseFolder("Folder")), std::nullopt);
        QVERIFY(!openFileDialog());
    }

    void fakeDialogsAnswerInOrder()
    {
        QTemporaryDir dir;
        FakeFileDialogs dialogs;
        dialogs.queueAnswer(dir.filePath("log.txt"));
        dialogs.queueAnswer(std::nullopt);
        QCOMPARE(await(dialogs.saveFile({.bytes = "log", .title = "t"})), dir.filePath("log.txt"));
        QVERIFY(QFile::exists(dir.filePath("log.txt")));
        QCOMPARE(await(dialogs.chooseFolder("f")), std::nullopt);
        // Two answers were queued for three calls: an empty queue answers like a cancelled dialog.
        QCOMPARE(await(dialogs.openFile("o", {"ttf"})), std::nullopt);
    }
};

QTEST_MAIN(SystemServicesTest)
#include "system_services_test.moc"
