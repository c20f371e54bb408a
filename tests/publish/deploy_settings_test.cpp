// Deploy platforms, the credentials document, the repository over a secure store and the
// shared settings document, the settings holder, request building and the dirty tracker.

#include "../core_bridge/await_task.h"
#include "platform/fake_clock.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/secure_store.h"
#include "publish/deploy/deploy_credentials_document.h"
#include "publish/deploy/deploy_requests.h"
#include "publish/deploy/deploy_settings_notifier.h"
#include "publish/deploy/deploy_settings_repository.h"
#include "publish/deploy/throttled_dirty_text_tracker.h"

#include <QCoro/QCoroTimer>
#include <QHash>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

using namespace mirt::publish;
using mirt::platform::FakeClock;
using mirt::platform::InMemoryPreferencesStore;
using mirt::platform::SecureStore;
using mirt::platform::SecureStoreError;
using mirt::testing::await;
using mirt::testing::failureText;

namespace {

// Checks the deploy settings from the bottom up: wire names, the JSON form of the credentials, the
// repository, the notifier above it, request building and the dirty tracker. Repository tests pair
// a delayed fake keyring with an in-memory settings document, then inspect both to see where a
// token ended up. Saves and loads are coroutines, so a test has to await them, which lets the
// event loop run, before it looks at either store. This token is a distinctive text, so a search
// of the settings document shows whether it leaked there.
const QString kSecretToken = QStringLiteral("tok-SECRET-42");

// A keyring that answers a few milliseconds later (so operations overlap) and can refuse
// writes or be missing altogether.
class SlowSecureStore final : public SecureStore {
public:
    QHash<QString, QString> values;
    // Affects write alone; reads and removals still succeed, which lets a test refuse a save while
    // the existing entry stays readable.
    bool failWrites = false;
    // Makes read, write and remove all throw, as on a machine with no keyring service.
    bool unavailable = false;
    // Counts writes that took effect; a refused write throws before the increment.
    int writes = 0;

    // The parameters are taken by value because the coroutine suspends, and a reference to a
    // caller's temporary could dangle by the time it resumes.
    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        // Pausing before the check makes a failure arrive after a suspension, through the awaited
        // task, as a late keyring answer would.
        co_await pause();
        check();
        if (!values.contains(key)) {
            // A missing key gives an empty optional, which keeps it distinct from a stored empty
            // text.
            co_return std::nullopt;
        }
        co_return values.value(key);
    }
    QCoro::Task<> write(QString key, QString value) override
    {
        co_await pause();
        check();
        if (failWrites) {
            throw SecureStoreError("the keyring refused the write");
        }
        ++writes;
        values.insert(key, value);
    }
    QCoro::Task<> remove(QString key) override
    {
        co_await pause();
        check();
        values.remove(key);
    }

private:
    // Waits on a real 3 ms timer, so the caller's event loop must be running for an operation to
    // finish. The timer lives in the coroutine frame and therefore survives the suspension.
    static QCoro::Task<> pause()
    {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(3);
        co_await timer;
    }
    void check() const
    {
        if (unavailable) {
            // The shared message comes first and the detail after it, because callers recognise a
            // missing keyring by how the text starts.
            throw SecureStoreError(std::string(kNoKeyringMessage) + "no service");
        }
    }
};

DeployPlatformConfig tokenOnly(const QString& token)
{
    return DeployPlatformConfig{token, std::nullopt, std::nullopt};
}

QString settingsDocument(InMemoryPreferencesStore& preferences)
{
    // An absent document reads as an empty text, so callers can compare or search the result
    // without unwrapping an optional.
    return preferences.getString(QString::fromLatin1(DeploySettingsRepository::kSettingsDocumentKey))
        .value_or(QString());
}

void setSettingsDocument(InMemoryPreferencesStore& preferences, const QString& text)
{
    preferences.setString(QString::fromLatin1(DeploySettingsRepository::kSettingsDocumentKey), text);
}

} // namespace

// Each private slot is a test of its own and builds its own stores, so no state passes from one to
// the next and their order does not matter.
class DeploySettingsTest : public QObject {
    Q_OBJECT

private slots:
    void platformKinds()
    {
        // Parsing ignores surrounding spaces and letter case, and the bare name without a region
        // means the Chinese edition.
        QCOMPARE(tryParseDeployPlatform(QStringLiteral(" EdgeOne ")), DeployPlatformKind::edgeoneCn);
        QCOMPARE(tryParseDeployPlatform(QStringLiteral("edgeone_global")),
                 DeployPlatformKind::edgeoneGlobal);
        QCOMPARE(tryParseDeployPlatform(QStringLiteral("NETLIFY")), DeployPlatformKind::netlify);
        QVERIFY(!tryParseDeployPlatform(QStringLiteral("github")));
        // Each kind must survive a round trip through its wire value, so a new kind needs both
        // directions of the mapping.
        for (const DeployPlatformKind kind : kDeployPlatformKinds) {
            QCOMPARE(tryParseDeployPlatform(deployPlatformWireValue(kind)), kind);
        }
        using mirt::platform::LocalizationKind;
        QCOMPARE(deployPlatformDisplayName(DeployPlatformKind::edgeoneCn, LocalizationKind::ZhCn),
                 QStringLiteral("EdgeOne（中国版）"));
        QCOMPARE(deployPlatformDisplayName(DeployPlatformKind::edgeoneGlobal, LocalizationKind::En),
                 QStringLiteral("EdgeOne (Global)"));
        // With no known kind the raw wire text is shown as it stands, so a record naming an
        // unfamiliar platform still has a label.
        QCOMPARE(deployPlatformWireDisplayName(std::nullopt, QStringLiteral("github")),
                 QStringLiteral("github"));
        QCOMPARE(deployPlatformWireDisplayName(std::nullopt, std::nullopt), QString());
    }

    void configuredMeansANonBlankToken()
    {
        DeploySettings settings;
        QVERIFY(!settings.isConfiguredFor(DeployPlatformKind::vercel));
        settings = settings.withPlatformConfig(DeployPlatformKind::vercel, tokenOnly("   "));
        QVERIFY(!settings.isConfiguredFor(DeployPlatformKind::vercel));
        // The id and key pair does not count as configured without a token, even for a platform
        // that uses the pair.
        settings = settings.withPlatformConfig(DeployPlatformKind::edgeoneGlobal,
                                               DeployPlatformConfig{std::nullopt, "id", "key"});
        QVERIFY(!settings.isConfiguredFor(DeployPlatformKind::edgeoneGlobal));
        // Spaces around a token do not make it blank: the three spaces above fail, while a single
        // letter with spaces around it passes.
        settings = settings.withPlatformConfig(DeployPlatformKind::netlify, tokenOnly(" t "));
        QVERIFY(settings.isConfiguredFor(DeployPlatformKind::netlify));
    }

    void documentAlwaysWritesFourMembersWithNulls()
    {
        const DeploySettings settings = DeploySettings{}.withPlatformConfig(
            DeployPlatformKind::netlify, DeployPlatformConfig{"t", std::nullopt, "k"});
        // Comparing the whole text pins the member order as well as the explicit nulls, both for
        // platforms without a record and for missing fields inside one.
        QCOMPARE(DeployCredentialsDocument::encodeText(settings),
                 QStringLiteral("{\"vercel\":null,\"netlify\":{\"token\":\"t\",\"secretId\":null,"
                                "\"secretKey\":\"k\"},\"edgeone_cn\":null,\"edgeone_global\":null}"));
        QCOMPARE(DeployCredentialsDocument::decode(DeployCredentialsDocument::encode(settings)),
                 settings);
    }

    void documentReading_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<QString>("edgeoneCnToken");
        // The older key without a region is read as the Chinese edition.
        QTest::newRow("older key") << "{\"edgeone\":{\"token\":\"old\"}}" << false << "old";
        QTest::newRow("current key wins") << "{\"edgeone\":{\"token\":\"old\"},\"edgeone_cn\":{\"token\":\"new\"}}"
                                          << false << "new";
        // A null under the current key counts as absent, so the older record is still found.
        QTest::newRow("null current key takes the older")
            << "{\"edgeone\":{\"token\":\"old\"},\"edgeone_cn\":null}" << false << "old";
        // The reading test turns a missing record or token into an empty text, which is why an
        // empty expectation stands for absence here.
        QTest::newRow("absent members are absent records") << "{}" << false << "";
        QTest::newRow("a platform that is a text") << "{\"vercel\":\"x\"}" << true << "";
        QTest::newRow("a field that is a number") << "{\"netlify\":{\"token\":5}}" << true << "";
    }

    void documentReading()
    {
        QFETCH(QString, json);
        QFETCH(bool, fails);
        QFETCH(QString, edgeoneCnToken);
        // Parsing happens outside the exception check, so a typing mistake in a row's JSON cannot
        // pass for a refusal by decode.
        const auto parsed = nlohmann::ordered_json::parse(json.toStdString());
        if (fails) {
            // The library's own type errors derive from std::exception and not from
            // std::runtime_error, so decode has to report a wrong type with an exception of its
            // own choosing to pass.
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, (void)DeployCredentialsDocument::decode(parsed));
            return;
        }
        const DeploySettings settings = DeployCredentialsDocument::decode(parsed);
        QCOMPARE(settings.edgeoneCn ? settings.edgeoneCn->token.value_or(QString()) : QString(),
                 edgeoneCnToken);
    }

    void nothingStoredLoadsEmpty()
    {
        SlowSecureStore secure;
        InMemoryPreferencesStore preferences;
        DeploySettingsRepository repository(secure, preferences);
        QCOMPARE(await(repository.load()), DeploySettings{});
        // Loading with nothing to move must not create an empty entry in the keyring.
        QCOMPARE(secure.writes, 0);
    }

    void olderSettingsAreMovedIntoTheSecureEntry()
    {
        SlowSecureStore secure;
        InMemoryPreferencesStore preferences;
        // The deploy member sits between two unrelated ones, so the test can show that removing it
        // disturbs neither neighbour.
        setSettingsDocument(preferences,
                            "{\"theme\":\"dark\",\"deploy\":{\"edgeone\":{\"token\":\"" + kSecretToken +
                                "\"}},\"pdf_export\":{\"paper\":\"A4\",\"margins\":[1,2]}}");
        DeploySettingsRepository repository(secure, preferences);
        const DeploySettings loaded = await(repository.load());
        QCOMPARE(loaded.edgeoneCn->token, kSecretToken);
        const QString entry = secure.values.value(QString::fromLatin1(DeploySettingsRepository::kSecureKey));
        QVERIFY(entry.contains(QStringLiteral("\"edgeone_cn\":{\"token\":\"") + kSecretToken));
        // The moved record is stored under the current key, and the older key is not carried
        // along.
        QVERIFY(!entry.contains(QStringLiteral("\"edgeone\":")));
        // The remaining members keep their order and their nested values, so the document has to
        // be edited in place and not rebuilt from known settings.
        QCOMPARE(settingsDocument(preferences),
                 QStringLiteral("{\"theme\":\"dark\",\"pdf_export\":{\"paper\":\"A4\",\"margins\":[1,2]}}"));
        // A second load finds the entry and leaves the document alone.
        QCOMPARE(await(repository.load()), loaded);
        // The count is still 1 after two loads: the first moved the credentials and the second
        // found them in the entry.
        QCOMPARE(secure.writes, 1);
    }

    void aFailedSecureWriteLeavesTheSettingsDocument()
    {
        SlowSecureStore secure;
        secure.failWrites = true;
        InMemoryPreferencesStore preferences;
        const QString document =
            QStringLiteral("{\"deploy\":{\"vercel\":{\"token\":\"v\"}},\"pdf_export\":{}}");
        setSettingsDocument(preferences, document);
        DeploySettingsRepository repository(secure, preferences);
        (void)await(repository.load());
        // The secure write has to succeed before the deploy member is removed. In the opposite
        // order, a refused write would lose the only copy of the token.
        QCOMPARE(settingsDocument(preferences), document);
        QVERIFY(secure.values.isEmpty());
    }

    void aMalformedSettingsDocumentHidesNothing()
    {
        SlowSecureStore secure;
        InMemoryPreferencesStore preferences;
        secure.values.insert(QString::fromLatin1(DeploySettingsRepository::kSecureKey),
                             "{\"vercel\":{\"token\":\"v\"}}");
        // The three documents fail at different depths: text that is not JSON, a root that is not
        // an object, and a platform record of the wrong type. None of them may keep the stored
        // entry from loading.
        for (const QString& document : {QStringLiteral("{not json"), QStringLiteral("[1]"),
                                        QStringLiteral("{\"deploy\":{\"vercel\":5}}")}) {
            setSettingsDocument(preferences, document);
            // A new repository for each document rules out an answer remembered from the previous
            // turn.
            DeploySettingsRepository repository(secure, preferences);
            QCOMPARE(await(repository.load()).vercel->token, QStringLiteral("v"));
        }
    }

    void overlappingSavesBothPersistAndNothingIsInTheClear()
    {
        SlowSecureStore secure;
        InMemoryPreferencesStore preferences;
        setSettingsDocument(preferences, QStringLiteral("{\"pdf_export\":{}}"));
        DeploySettingsRepository repository(secure, preferences);
        // Both saves begin before either is awaited, since a QCoro task runs at once up to its
        // first suspension. If each read the entry, added its platform and wrote back on its own,
        // both could start from the empty entry and the later write would drop the earlier token.
        auto first = repository.savePlatformConfig(DeployPlatformKind::vercel, tokenOnly(kSecretToken));
        auto second = repository.savePlatformConfig(DeployPlatformKind::edgeoneGlobal, tokenOnly("g"));
        await(std::move(first));
        await(std::move(second));
        const DeploySettings loaded = await(repository.load());
        QCOMPARE(loaded.vercel->token, kSecretToken);
        QCOMPARE(loaded.edgeoneGlobal->token, QStringLiteral("g"));
        QVERIFY(!settingsDocument(preferences).contains(kSecretToken));
    }

    void savingWithoutAKeyringFailsWithTheStoresMessage()
    {
        SlowSecureStore secure;
        secure.unavailable = true;
        InMemoryPreferencesStore preferences;
        DeploySettingsRepository repository(secure, preferences);
        const QString text = failureText(
            repository.savePlatformConfig(DeployPlatformKind::vercel, tokenOnly(kSecretToken)));
        QVERIFY2(text.startsWith(QString::fromLatin1(SecureStore::kNoKeyringMessage)), qPrintable(text));
        // A save without a keyring must fail outright and not fall back to the plain settings
        // document.
        QVERIFY(!settingsDocument(preferences).contains(kSecretToken));
        // Loading is more lenient than saving: with the keyring missing it yields empty settings
        // instead of an error.
        QCOMPARE(await(repository.load()), DeploySettings{});
    }

    void savingAStoredEntryThatIsNotJsonFails()
    {
        SlowSecureStore secure;
        InMemoryPreferencesStore preferences;
        secure.values.insert(QString::fromLatin1(DeploySettingsRepository::kSecureKey), "{oops");
        DeploySettingsRepository repository(secure, preferences);
        // A save has to merge with what is stored, so an unreadable entry stops it. Overwriting
        // the entry would discard whatever credentials it held.
        QVERIFY(!failureText(repository.savePlatformConfig(DeployPlatformKind::vercel, tokenOnly("t")))
                     .isEmpty());
        QCOMPARE(secure.values.value(QString::fromLatin1(DeploySettingsRepository::kSecureKey)),
                 QStringLiteral("{oops"));
    }

    void holderReloadsAfterASaveAndKeepsItsValueOnFailure()
    {
        SlowSecureStore secure;
        InMemoryPreferencesStore preferences;
        DeploySettingsNotifier notifier(std::make_unique<DeploySettingsRepository>(secure, preferences));
        // The event loop has not run since construction, so the initial load is still waiting in
        // the store's pause.
        QVERIFY(notifier.state().isLoading());
        // Lets the event loop turn until the initial load has arrived, so the save below starts
        // from a settled state.
        QTRY_VERIFY(notifier.state().kind() == DeploySettingsValue::Kind::Data);
        await(notifier.savePlatform(DeployPlatformKind::netlify, tokenOnly("n")));
        QCOMPARE(notifier.current().netlify->token, QStringLiteral("n"));
        secure.failWrites = true;
        // The failure reaches the caller through the task, while the holder stays in its data
        // state and does not show the rejected platform.
        QVERIFY(!failureText(notifier.savePlatform(DeployPlatformKind::vercel, tokenOnly("v"))).isEmpty());
        QCOMPARE(notifier.state().kind(), DeploySettingsValue::Kind::Data);
        QVERIFY(!notifier.current().vercel);
    }

    void requestsCarryTheKindsCredentials()
    {
        const DeploySettings settings = DeploySettings{}.withPlatformConfig(
            DeployPlatformKind::edgeoneCn, DeployPlatformConfig{"t", "id", "key"});
        const auto withPair = buildDeployParams(DeployPlatformKind::edgeoneCn, "r", settings, true);
        QCOMPARE(withPair.platform, QStringLiteral("edgeone_cn"));
        QCOMPARE(withPair.token, QStringLiteral("t"));
        QCOMPARE(withPair.secretId, QStringLiteral("id"));
        QCOMPARE(withPair.secretKey, QStringLiteral("key"));
        QCOMPARE(withPair.remoteSiteId, QStringLiteral("r"));
        QVERIFY(withPair.reExport);
        // The settings hold a record for another platform, so empty credentials here show that
        // nothing is borrowed across kinds. Leaving out the last argument means no re-export.
        const auto none = buildDeployParams(DeployPlatformKind::vercel, QString(), settings);
        QVERIFY(!none.token && !none.secretId && !none.secretKey);
        QVERIFY(!none.reExport);
    }

    void trackerReportsDirtyAtOnceAndCleanAfterTheSettleDelay()
    {
        FakeClock clock;
        QLineEdit field;
        QList<bool> reports;
        ThrottledDirtyTextTracker tracker(&field, [&](bool dirty) { reports << dirty; }, clock);
        // The baseline is trimmed before it is stored and put into the field, and setting it this
        // way sends no report.
        tracker.setBaseline(QStringLiteral(" saved "), true);
        QCOMPARE(field.text(), QStringLiteral("saved"));
        QVERIFY(!tracker.isDirty());
        QVERIFY(reports.isEmpty());

        field.setText(QStringLiteral("saved2"));
        QCOMPARE(reports, QList<bool>{true});
        // The trailing space is ignored in the comparison, so the state turns clean at once
        // although the report is still pending.
        field.setText(QStringLiteral("saved "));
        QVERIFY(!tracker.isDirty());
        // At 299 ms the clean report is still held back; one more millisecond completes the 300 ms
        // delay and releases it.
        clock.advance(std::chrono::milliseconds(299));
        QCOMPARE(reports, QList<bool>{true});
        clock.advance(std::chrono::milliseconds(1));
        QCOMPARE(reports, (QList<bool>{true, false}));

        // Back to dirty within the delay cancels the clean report.
        field.setText(QStringLiteral("x"));
        field.setText(QStringLiteral("saved"));
        clock.advance(std::chrono::milliseconds(100));
        field.setText(QStringLiteral("y"));
        // In total 500 ms pass after the return to the saved text, well beyond the delay, so a
        // clean report that had not been cancelled would show up here.
        clock.advance(std::chrono::milliseconds(400));
        // The last two entries are both true: the second dirty edit is reported again even though
        // no clean report came between them.
        QCOMPARE(reports, (QList<bool>{true, false, true, true}));
        QCOMPARE(tracker.current(), QStringLiteral("y"));

        // A new baseline equal to the typed text reports clean at once.
        tracker.setBaseline(QStringLiteral("y"), false);
        QCOMPARE(reports.last(), false);
        tracker.dispose();
        field.setText(QStringLiteral("z"));
        // The fifth report was the clean one from the new baseline, so the edit after dispose
        // added nothing.
        QCOMPARE(reports.size(), 5);
    }
};

// The tracker test creates a QLineEdit, which needs a full widget application and not just a core
// one.
QTEST_MAIN(DeploySettingsTest)
#include "deploy_settings_test.moc"
