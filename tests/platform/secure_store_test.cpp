/*
 * Checks that secrets are either kept by a keyring or refused with a readable error, and never
 * written to disk as a fallback. The store calls are coroutines, so failureOf runs each one to its
 * end on the event loop and turns a SecureStoreError into text the tests can compare. The keychain
 * store runs in an environment stripped of its session bus before the first test, while the
 * in-memory store is switched to unavailable by hand. Both must then fail alike, and the in-memory
 * one must also behave as a working keyring does.
 */
#include "platform/in_memory_secure_store.h"
#include "platform/keychain_secure_store.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <qt6keychain/keychain.h>

using namespace mirt::platform;

namespace {

// Runs an operation to its end and answers the error text it raised, or none.
template <typename Operation> std::optional<QString> failureOf(Operation operation)
{
    std::optional<QString> failure;
    bool done = false;
    // The coroutine works on the locals of this function by reference, so the function may not
    // return before it has finished.
    auto runner = [&]() -> QCoro::Task<> {
        try {
            co_await operation();
        } catch (const SecureStoreError& e) {
            failure = QString::fromStdString(e.what());
        }
        // Reached after success and after a SecureStoreError. Another exception type skips it, and
        // the wait below then ends in qFatal.
        done = true;
    };
    auto running = runner();
    // qWaitFor turns the event loop, which the keyring jobs need to make progress. On a timeout
    // the process is aborted, as returning would leave a suspended coroutine with references to
    // dead locals.
    if (!QTest::qWaitFor([&] { return done; }, 60000)) {
        qFatal("the keyring operation never finished");
    }
    return failure;
}

// An empty answer means that the key is absent. A failed read aborts the run instead, so the two
// cannot be confused; tests that expect a failure call failureOf directly.
std::optional<QString> readValue(SecureStore& store, const QString& key)
{
    std::optional<QString> value;
    const auto failure = failureOf([&]() -> QCoro::Task<> { value = co_await store.read(key); });
    if (failure) {
        qFatal("read failed: %s", qPrintable(*failure));
    }
    return value;
}

QStringList filesUnder(const QString& folder)
{
    QStringList files;
    // Hidden and system entries are asked for, as the iterator would otherwise pass over a dot
    // file holding a secret.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(it.next());
    }
    return files;
}

} // namespace

class SecureStoreTest final : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A private home, and no reachable session bus: the keyring services cannot be found.
        QVERIFY(m_home.isValid());
        for (const char* variable : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                                     "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
            qputenv(variable, m_home.path().toLocal8Bit());
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", "");
        // With the display variables gone as well, no desktop session can be found through them.
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
    }

    void everyJobHasItsPlainTextFallbackOff()
    {
        QList<std::pair<bool, bool>> seen; // insecure fallback, auto delete
        // The hook sees each job the store makes, so its flags can be checked even though the
        // operation itself fails here. The failures are discarded on purpose.
        KeychainSecureStore store(QStringLiteral("MirtNoteTest"),
                                  [&seen](const QKeychain::Job& job) {
                                      seen.append({job.insecureFallback(), job.autoDelete()});
                                  });
        (void)failureOf([&]() -> QCoro::Task<> { co_await store.write("k", "secret"); });
        (void)failureOf([&]() -> QCoro::Task<> { (void)co_await store.read("k"); });
        (void)failureOf([&]() -> QCoro::Task<> { co_await store.remove("k"); });
        // One job for each of write, read and remove; a call that bypassed the hook would make the
        // count smaller.
        QCOMPARE(seen.size(), 3);
        for (const auto& [insecureFallback, autoDelete] : seen) {
            QCOMPARE(insecureFallback, false);
            // QKeychain jobs delete themselves after finishing unless told otherwise, so this
            // setting has to be made explicitly.
            QCOMPARE(autoDelete, false);
        }
    }

    void withoutAKeyringEveryCallFails_data()
    {
        QTest::addColumn<bool>("fake");
        QTest::newRow("keychain store") << false;
        QTest::newRow("in-memory store") << true;
    }

    void withoutAKeyringEveryCallFails()
    {
        QFETCH(bool, fake);
        std::unique_ptr<SecureStore> store;
        // Both stores go through the same checks below, which keeps the fake's failures
        // interchangeable with the real ones.
        if (fake) {
            auto memory = std::make_unique<InMemorySecureStore>();
            memory->setUnavailable(QStringLiteral("no session bus"));
            store = std::move(memory);
        } else {
            store = std::make_unique<KeychainSecureStore>(QStringLiteral("MirtNoteTest"));
        }
        const QString secret = QStringLiteral("token-that-must-not-leak");
        const auto writeFailure = failureOf(
            [&]() -> QCoro::Task<> { co_await store->write("deploy_credentials", secret); });
        QVERIFY2(writeFailure.has_value(), "a write without a keyring must fail");
        QVERIFY2(writeFailure->startsWith(QLatin1String(SecureStore::kNoKeyringMessage)),
                 qPrintable(*writeFailure));
        // The text must be longer than the fixed prefix, so a cause has to follow it.
        QVERIFY(writeFailure->size() > int(qstrlen(SecureStore::kNoKeyringMessage))); // a reason

        const auto readFailure =
            failureOf([&]() -> QCoro::Task<> { (void)co_await store->read("deploy_credentials"); });
        QVERIFY(readFailure.has_value());
        QVERIFY(readFailure->startsWith(QLatin1String(SecureStore::kNoKeyringMessage)));

        // Nothing was kept in the clear anywhere under the home folder.
        const QStringList files = filesUnder(m_home.path());
        // The home folder is shared by the whole run, so files left by earlier tests would show up
        // here too.
        QVERIFY2(files.isEmpty(), qPrintable(files.join(", ")));
    }

    void fakeKeepsTheContractOfAWorkingKeyring()
    {
        InMemorySecureStore store;
        QCOMPARE(readValue(store, "umami_first_launch"), std::nullopt);
        QVERIFY(!failureOf(
            [&]() -> QCoro::Task<> { co_await store.write("umami_first_launch", "1"); }));
        QCOMPARE(readValue(store, "umami_first_launch"), QStringLiteral("1"));
        QVERIFY(!failureOf(
            [&]() -> QCoro::Task<> { co_await store.write("umami_first_launch", "2"); }));
        // The second write replaces the first value instead of failing on a duplicate key.
        QCOMPARE(readValue(store, "umami_first_launch"), QStringLiteral("2"));
        QVERIFY(
            !failureOf([&]() -> QCoro::Task<> { co_await store.remove("umami_first_launch"); }));
        QCOMPARE(readValue(store, "umami_first_launch"), std::nullopt);
        // Removing a key that was never written counts as success, so callers need not look first.
        QVERIFY(!failureOf([&]() -> QCoro::Task<> { co_await store.remove("absent"); }));

        store.setUnavailable(QStringLiteral("gone"));
        QCOMPARE(failureOf([&]() -> QCoro::Task<> { co_await store.write("a", "b"); }),
                 QStringLiteral("No system keyring is available: gone"));
        // The earlier key was removed above, so a size of 0 shows that the refused write left
        // nothing behind.
        QCOMPARE(store.size(), 0);
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(SecureStoreTest)
#include "secure_store_test.moc"
