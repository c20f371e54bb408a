// The credentials page offscreen: enablement, validation status, saving, the dirty flag and the
// question asked before leaving with unsaved tokens.

#include "../core_bridge/await_task.h"
#include "platform/fake_clock.h"
#include "platform/in_memory_preferences_store.h"
#include "platform/in_memory_secure_store.h"
#include "platform/platform_service_providers.h"
#include "platform/preferences_provider.h"
#include "platform/provider_container.h"
#include "publish/deploy/deploy_credentials_document.h"
#include "publish/deploy/deploy_settings_notifier.h"
#include "publish/deploy/deploy_settings_repository.h"
#include "publish/deploy/deploy_settings_screen.h"
#include "settings/settings_leave_check_slot.h"
#include "ui_kit/app_alert_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <stdexcept>

using namespace mirt::publish;
using mirt::platform::FakeClock;
using mirt::platform::InMemoryPreferencesStore;
using mirt::platform::InMemorySecureStore;
using mirt::platform::ProviderContainer;
using mirt::testing::await;

namespace {

// Parses a stored document the way the tests need it: malformed JSON throws here and fails the
// running test rather than yielding empty settings.
DeploySettings decodeDeployCredentialsDocument(const QString& text)
{
    return DeployCredentialsDocument::decode(nlohmann::ordered_json::parse(text.toStdString()));
}

// Taken from the repository class instead of being repeated, so the tests seed and read back the
// same record that the repository uses.
const QString kSecureKey = QString::fromLatin1(DeploySettingsRepository::kSecureKey);

// Settles the holder's first load.
void settle(DeploySettingsNotifier& settings)
{
    // Runs the event loop until the first load has a value. On a timeout the macro returns from
    // `settle` alone and the caller goes on, so later failures in a test may stem from here. The
    // extra pass below handles events still queued when the value arrived.
    QTRY_VERIFY(settings.state().hasValue());
    QCoreApplication::processEvents();
}

// The open leave dialog of `page`, or null.
mirt::ui_kit::AppAlertDialog* openDialog(QWidget* page)
{
    // Gives null while no dialog is open, so the tests can poll this inside `QTRY_VERIFY` until
    // the question appears.
    const auto dialogs = mirt::ui_kit::AppAlertDialog::openDialogs(page);
    return dialogs.isEmpty() ? nullptr : dialogs.first();
}

} // namespace

// A test first calls `makeContainer`, optionally with a stored document, then `makeScreen`, which
// needs that container. It then types into a section, starts an action, and compares the labels,
// the dirty flag and the secure store's raw content. The screen is a local of the test, so it is
// gone before `cleanup` drops the container it refers to.
class DeploySettingsScreenTest : public QObject {
    Q_OBJECT

private:
    // Owns the fake store and clock. `m_secure` and `m_clock` merely point into it and must not be
    // used after the container is reset.
    std::unique_ptr<ProviderContainer> m_container;
    InMemorySecureStore* m_secure = nullptr;
    FakeClock* m_clock = nullptr;
    QList<DeploySettings> m_validated;
    // When set, the validator throws this text instead of returning a count.
    std::optional<QString> m_validateFailure;

    void makeContainer(const std::optional<QString>& storedDocument = std::nullopt)
    {
        m_container = std::make_unique<ProviderContainer>();
        // The overrides must be in place before anything reads these providers. The raw pointer is
        // kept before ownership of the store passes to the container.
        m_container->overrideWith(mirt::platform::secureStoreProvider, [this](ProviderContainer&) {
            auto store = std::make_unique<InMemorySecureStore>();
            m_secure = store.get();
            return store;
        });
        m_container->overrideWith(mirt::platform::preferencesStoreProvider,
                                  [](ProviderContainer&) {
            return std::make_unique<InMemoryPreferencesStore>();
        });
        // `m_clock` is filled when this factory runs, so tests touch it after `makeScreen`.
        m_container->overrideWith(mirt::platform::clockProvider, [this](ProviderContainer&) {
            auto clock = std::make_unique<FakeClock>(1'000'000);
            m_clock = clock.get();
            return clock;
        });
        (void)m_container->read(mirt::platform::secureStoreProvider);
        // Written before any screen exists, so that the page's first load finds the document.
        // `m_secure` is valid here because the read above has already created the store.
        if (storedDocument)
            await(m_secure->write(kSecureKey, *storedDocument));
    }

    // Shows the page with a validator that runs locally, and returns once the stored settings have
    // loaded. Tests can then look at the fields without waiting themselves.
    std::unique_ptr<DeploySettingsScreen> makeScreen(bool inModal = false,
                                                      std::function<void()> onBack = {})
    {
        auto screen = std::make_unique<DeploySettingsScreen>(
            *m_container, inModal, std::move(onBack),
            [this](DeployPlatformKind, DeploySettings settings) -> QCoro::Task<uint32_t> {
                // Recorded before the possible throw, so a failed validation counts as asked too.
                m_validated.append(settings);
                // This is a coroutine, so the exception is held by the task and surfaces where the
                // task is awaited, not at the call.
                if (m_validateFailure)
                    throw std::runtime_error(m_validateFailure->toStdString());
                // The count that the "Validated · 3 sites" row expects.
                co_return 3u;
            });
        screen->resize(600, 900);
        screen->show();
        settle(m_container->read(deploySettingsProvider));
        return screen;
    }

    QString storedToken(DeployPlatformKind kind)
    {
        const auto text = await(m_secure->read(kSecureKey));
        if (!text)
            return QStringLiteral("<none>");
        const auto document = decodeDeployCredentialsDocument(*text);
        // A reference into `document`, which must stay alive until the token has been copied into
        // the return value.
        const auto& record = document.configFor(kind);
        return record && record->token ? *record->token : QStringLiteral("<none>");
    }

private slots:
    // Runs before each data row as well, so validator calls and a failure set by one row do not
    // leak into the next.
    void init()
    {
        m_validated.clear();
        m_validateFailure.reset();
    }
    void cleanup() { m_container.reset(); }

    void emptyStoreShowsFourEmptyHiddenFields()
    {
        makeContainer();
        auto screen = makeScreen();
        const auto sections = screen->sections();
        QCOMPARE(sections.size(), 4);
        QList<DeployPlatformKind> kinds;
        for (auto* section : sections) {
            kinds << section->kind();
            QVERIFY(section->tokenField()->text().isEmpty());
            QVERIFY(!section->validateButton()->isEnabled());
            QVERIFY(!section->saveButton()->isEnabled());
            QCOMPARE(section->tokenField()->echoMode(), QLineEdit::Password);
        }
        // The sections follow the order of `kDeployPlatformKinds`. The other tests rely on it when
        // they pick by index: 0 is Vercel, 1 Netlify, 2 `edgeoneCn` and 3 the global EdgeOne
        // section.
        QCOMPARE(kinds, QList<DeployPlatformKind>(kDeployPlatformKinds.begin(),
                                                  kDeployPlatformKinds.end()));
        auto* first = sections.first();
        // The button toggles: one click shows the token, the next hides it again.
        first->revealButton()->click();
        QCOMPARE(first->tokenField()->echoMode(), QLineEdit::Normal);
        first->revealButton()->click();
        QCOMPARE(first->tokenField()->echoMode(), QLineEdit::Password);
    }

    // The two directions differ on purpose. A change marks the page dirty at once, while a return
    // to the stored text clears the mark after 300 ms on the fake clock.
    void typingIsDirtyAtOnceAndCleanAfterTheSettleDelay()
    {
        makeContainer(QStringLiteral(R"({"netlify":{"token":"stored-1"}})"));
        auto screen = makeScreen();
        auto* netlify = screen->sections().at(1);
        QCOMPARE(netlify->tokenField()->text(), QStringLiteral("stored-1"));
        QVERIFY(!netlify->saveButton()->isEnabled());

        // No time passes between this edit and the checks, so the dirty mark cannot depend on the
        // delay.
        netlify->tokenField()->setText(QStringLiteral("stored-12"));
        QVERIFY(netlify->saveButton()->isEnabled());
        QVERIFY(screen->hasAnyUnsavedChanges());

        netlify->tokenField()->setText(QStringLiteral("stored-1"));
        // 299 ms is one short of the delay, so the page must still be dirty. The single
        // millisecond added below reaches 300 and clears it, which pins the exact border without
        // any real waiting.
        m_clock->advance(std::chrono::milliseconds(299));
        QVERIFY(screen->hasAnyUnsavedChanges());
        QVERIFY(netlify->saveButton()->isEnabled());
        m_clock->advance(std::chrono::milliseconds(1));
        QVERIFY(!screen->hasAnyUnsavedChanges());
        QVERIFY(!netlify->saveButton()->isEnabled());
    }

    // An empty `failure` means that the validator succeeds. `asked` tells whether the validator is
    // expected to be reached.
    void validateReportsBlankCountAndFailure_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("asked");
        // Blanks alone count as empty: the page answers by itself and the validator is not called.
        QTest::newRow("blank") << QStringLiteral("   ") << QString()
                               << QStringLiteral("Please fill in required fields") << false;
        QTest::newRow("count") << QStringLiteral("  typed-tok  ") << QString()
                               << QStringLiteral("Validated · 3 sites") << true;
        // The exception's text is expected in the status label unchanged.
        QTest::newRow("failure") << QStringLiteral("typed-tok")
                                 << QStringLiteral("401: invalid credentials")
                                 << QStringLiteral("401: invalid credentials") << true;
    }
    void validateReportsBlankCountAndFailure()
    {
        QFETCH(QString, typed);
        QFETCH(QString, failure);
        QFETCH(QString, status);
        QFETCH(bool, asked);
        makeContainer();
        if (!failure.isEmpty())
            m_validateFailure = failure;
        auto screen = makeScreen();
        auto* vercel = screen->sections().first();
        vercel->tokenField()->setText(typed);
        // Awaiting the task directly, rather than clicking the button, means the status is final
        // when it is compared.
        await(vercel->validate());
        QCOMPARE(vercel->statusLabel()->text(), status);
        QCOMPARE(m_validated.size(), asked ? 1 : 0);
        if (asked) {
            // The unsaved token, trimmed, is what is validated; nothing is stored.
            QCOMPARE(m_validated.first().configFor(DeployPlatformKind::vercel)->token,
                     std::optional<QString>(QStringLiteral("typed-tok")));
            QCOMPARE(storedToken(DeployPlatformKind::vercel), QStringLiteral("<none>"));
            // The button must be usable again after a success and after a failure, as the token is
            // still in the field.
            QVERIFY(vercel->validateButton()->isEnabled());
        }
    }

    // The stored record starts with a secret id and key beside its token. Saving replaces the
    // whole record, so the comparison below expects both of them to be unset.
    void saveStoresTheTrimmedTokenAlone()
    {
        makeContainer(QStringLiteral(
            R"({"edgeone_global":{"token":"old","secretId":"sid","secretKey":"skey"}})"));
        auto screen = makeScreen();
        auto* global = screen->sections().at(3);
        global->tokenField()->setText(QStringLiteral("  new-token  "));
        QVERIFY(screen->hasAnyUnsavedChanges());
        await(global->save());
        const auto document = decodeDeployCredentialsDocument(*await(m_secure->read(kSecureKey)));
        QCOMPARE(document.edgeoneGlobal,
                 std::optional<DeployPlatformConfig>(
                     DeployPlatformConfig{QStringLiteral("new-token"), std::nullopt, std::nullopt}));
        // Polled because the page may learn of the saved state a little later, through the event
        // loop.
        QTRY_VERIFY(!screen->hasAnyUnsavedChanges());
        // The field keeps the blanks as typed although "new-token" was stored. The page is clean
        // all the same, so the dirty check must compare trimmed text.
        QCOMPARE(global->tokenField()->text(), QStringLiteral("  new-token  "));
        QVERIFY(!global->saveButton()->isEnabled());
    }

    void leaveCheckAsksOnlyWithUnsavedInput_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("leaves");
        QTest::newRow("cancel") << QStringLiteral("cancel") << false;
        QTest::newRow("leave") << QStringLiteral("leave") << true;
    }
    void leaveCheckAsksOnlyWithUnsavedInput()
    {
        QFETCH(QString, action);
        QFETCH(bool, leaves);
        makeContainer();
        int backs = 0;
        auto screen = makeScreen(false, [&backs] { ++backs; });
        // With nothing typed the callback runs without a question, bringing `backs` to 1. The
        // later counts start from there.
        await(screen->requestBack());
        QCOMPARE(backs, 1);

        screen->sections().at(2)->tokenField()->setText(QStringLiteral("typed"));
        // Not awaited yet: the task waits for the dialog's answer, which this test itself has to
        // give. Awaiting it here would leave nobody to click.
        auto task = screen->requestBack();
        QTRY_VERIFY(openDialog(screen.get()) != nullptr);
        auto* dialog = openDialog(screen.get());
        QCOMPARE(dialog->title(), QStringLiteral("Unsaved changes"));
        QCOMPARE(dialog->text(),
                 QStringLiteral("Deploy credentials were changed but not saved. Leave without saving?"));
        QCOMPARE(dialog->actionButton(QStringLiteral("cancel"))->text(), QStringLiteral("Cancel"));
        QCOMPARE(dialog->actionButton(QStringLiteral("leave"))->text(),
                 QStringLiteral("Leave without saving"));
        dialog->actionButton(action)->click();
        await(std::move(task));
        // "leave" runs the callback a second time, "cancel" leaves the count at 1. Neither answer
        // clears the field or stores the token, as the next two checks show.
        QCOMPARE(backs, leaves ? 2 : 1);
        QCOMPARE(screen->sections().at(2)->tokenField()->text(), QStringLiteral("typed"));
        QCOMPARE(storedToken(DeployPlatformKind::edgeoneCn), QStringLiteral("<none>"));
    }

    void modalPageHoldsTheLeaveCheckWhileShown()
    {
        makeContainer();
        auto screen = makeScreen(true);
        // A page in a modal hands its leave check to a shared slot, through which code outside the
        // page can ask before closing. The test polls until the slot is filled.
        QTRY_VERIFY(mirt::settings::SettingsLeaveCheckSlot::isInstalled());
        // Without unsaved input the answer is yes, and no dialog has to be answered.
        QVERIFY(await(mirt::settings::SettingsLeaveCheckSlot::confirmLeave()));
        screen->sections().first()->tokenField()->setText(QStringLiteral("typed"));
        auto answer = mirt::settings::SettingsLeaveCheckSlot::confirmLeave();
        QTRY_VERIFY(openDialog(screen.get()) != nullptr);
        // Closes the dialog without choosing an action. The next line expects that to count as
        // staying.
        openDialog(screen.get())->done();
        QVERIFY(!await(std::move(answer)));
        // Destroying the page must empty the slot, or a later caller would reach a check whose
        // page is gone.
        screen.reset();
        QVERIFY(!mirt::settings::SettingsLeaveCheckSlot::isInstalled());
    }
};

// Unlike the formatting tests, these create widgets and so need a full `QApplication`, which this
// macro sets up.
QTEST_MAIN(DeploySettingsScreenTest)
#include "deploy_settings_screen_test.moc"
