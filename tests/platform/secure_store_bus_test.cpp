// Run inside a private session bus (dbus-run-session with keyringless_session_bus.conf) that
// has no keyring service and starts none on demand, whatever the machine has installed.
#include "platform/keychain_secure_store.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

using namespace mirt::platform;

class SecureStoreBusTest final : public QObject {
    Q_OBJECT
private slots:
    void writeWithoutAKeyringServiceFailsAndKeepsNothing()
    {
        // Without a bus address the test would not exercise a bus that lacks a keyring, so it is
        // skipped rather than failed.
        if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
            QSKIP("needs a private session bus");
        }
        QTemporaryDir home;
        // The folders move before the store is built, so a file written through these variables
        // lands where the search below looks.
        for (const char* variable :
             {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            qputenv(variable, home.path().toLocal8Bit());
        }
        KeychainSecureStore store(QStringLiteral("MirtNoteTest"));
        std::optional<QString> failure;
        bool done = false;
        auto write = [&]() -> QCoro::Task<> {
            try {
                co_await store.write(QStringLiteral("deploy_credentials"), QStringLiteral("t0ken"));
            } catch (const SecureStoreError& e) {
                // Other exception types are not caught here; they would leave done false and the
                // wait below would run out.
                failure = QString::fromStdString(e.what());
            }
            done = true;
        };
        auto running = write();
        QVERIFY(QTest::qWaitFor([&] { return done; }, 60000));
        QVERIFY2(failure.has_value(), "a write without a keyring service must fail");
        // A prefix match, because a reason may follow the fixed message.
        QVERIFY2(failure->startsWith(QLatin1String(SecureStore::kNoKeyringMessage)),
                 qPrintable(*failure));
        // Hidden files count as well, since settings are often kept under dot names.
        QDirIterator files(home.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        QVERIFY2(!files.hasNext(), qPrintable(files.hasNext() ? files.next() : QString()));
    }
};

QTEST_GUILESS_MAIN(SecureStoreBusTest)
#include "secure_store_bus_test.moc"
