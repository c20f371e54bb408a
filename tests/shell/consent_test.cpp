/*
 * Drives the consent gate and its dialog through real widgets, with the policy file in a temporary
 * directory and exits, callbacks and opened links recorded instead of carried out. A dialog test
 * builds a Harness, shows a window, starts ensureAcceptedAfterLaunch and holds the returned task
 * while it clicks, because the dialog appears later, from the event loop. Agreeing writes the
 * current version to the policy file and completes the task; declining records exit code 0 and
 * writes nothing. The other tests check Chinese texts, document addresses and the local copies
 * without a gate.
 */
#include "qtest_registry.h"
#include "shell/legal_documents_config.h"
#include "shell/policy_consent_dialog.h"
#include "shell/privacy_policy_consent_gate.h"
#include "ui_kit/toast_layer.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

using namespace mirt::shell;

namespace {

// A home screen stand-in: a shown window with the toast layer of a real frame.
std::unique_ptr<QWidget> shownWindow(int width, int height)
{
    auto window = std::make_unique<QWidget>();
    window->resize(width, height);
    // The gate reports a failed link through this layer, and the test finds it again with
    // ToastLayer::of on the same window.
    mirt::ui_kit::ToastLayer::install(window.get());
    window->show();
    // The result is dropped on purpose: a window that is not exposed in time does not fail here,
    // and the checks of each test decide.
    [[maybe_unused]] const bool exposed = QTest::qWaitForWindowExposed(window.get());
    return window;
}

// Records the key presses that reach a window, as the application's chord layer sees them.
class WindowKeyWatch final : public QObject {
public:
    // Qt runs the filter installed last first, so a watch created before the dialog sees only what
    // later filters let through.
    explicit WindowKeyWatch(QWidget* window) : m_window(window) { window->installEventFilter(this); }
    QList<QKeySequence> presses;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The combination carries the modifiers, so Ctrl+N is stored as one sequence,
            // comparable with the ones the test sends.
            presses << QKeySequence(key->keyCombination());
        }
        // Returning false passes the event on; the watch observes and must not swallow keys
        // itself.
        return false;
    }

private:
    QWidget* m_window;
};

QByteArray fileContent(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one, so a comparison with
    // an expected version fails with a readable value.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Each private slot is one test, and a slot whose name ends in _data supplies the rows for its
// namesake. State lives in a Harness local to the test, so no row sees the policy file or counters
// of another.
class ConsentTest final : public QObject {
    Q_OBJECT

    struct Harness {
        QTemporaryDir root;
        // Empty until the gate asks to quit, which tells "never asked" from "asked with code 0".
        std::optional<int> exitCode;
        int consentInForce = 0;
        int declines = 0;
        QList<QUrl> opened;
        bool openSucceeds = true;
        // Makes the read fail even though the policy file exists on disk.
        bool unreadable = false;
        // Declared last so that it is destroyed first: its callbacks write to the members above.
        std::unique_ptr<PrivacyPolicyConsentGate> gate;

        // The callbacks capture this, so a Harness must stay where it was built. They read
        // openSucceeds and unreadable when called, which lets a test set these after construction.
        explicit Harness(const QString& localeTag = QStringLiteral("en"))
        {
            PrivacyPolicyConsentGate::Options options;
            options.documentsRoot = root.path();
            // Records the code instead of quitting, or a decline would end the test process.
            options.exitApplication = [this](int code) { exitCode = code; };
            options.onConsentInForce = [this] { ++consentInForce; };
            options.onConsentDeclined = [this] { ++declines; };
            options.openExternal = [this](const QUrl& url) {
                opened << url;
                return openSucceeds;
            };
            options.resolvedLocale = [localeTag](const QWidget*) {
                return AppLocale::fromLanguageTag(localeTag);
            };
            options.readPolicyFile = [this](const QString& path) -> std::optional<QByteArray> {
                if (unreadable)
                    return std::nullopt;
                return PrivacyPolicyConsentGate::readFile(path);
            };
            gate = std::make_unique<PrivacyPolicyConsentGate>(std::move(options));
        }
        // Asks the gate for the path, so tests read and write the very file that the gate uses.
        QString policyFile() const { return PrivacyPolicyConsentGate::policyFilePath(root.path()); }
        void writePolicy(const QByteArray& bytes) const
        {
            QFile file(policyFile());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
    };

private slots:
    // An empty title stands for "no dialog expected"; other rows name the title the dialog must
    // show.
    void versionFileDecidesTheDialog_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("content");
        QTest::addColumn<bool>("unreadable");
        QTest::addColumn<QString>("title");
        QTest::newRow("absent") << std::optional<QByteArray>() << false
                                << QStringLiteral("Welcome to Mirt Note");
        // The newline and spaces after the version must not count as a difference.
        QTest::newRow("current with trailing space")
            << std::optional<QByteArray>("2026-04-16-v1\n  ") << false << QString();
        QTest::newRow("older version") << std::optional<QByteArray>("2026-01-01-v1") << false
                                       << QStringLiteral("What\u2019s changed");
        // A version that sorts after the current one asks as well: what matters is being
        // different, not being older.
        QTest::newRow("newer version") << std::optional<QByteArray>("2027-01-01-v1") << false
                                       << QStringLiteral("What\u2019s changed");
        // The file holds an old version, yet the title is the first-time one, because a failed
        // read leaves nothing to call changed.
        QTest::newRow("unreadable") << std::optional<QByteArray>("2026-01-01-v1") << true
                                    << QStringLiteral("Welcome to Mirt Note");
    }

    // Either the task completes with no dialog, or it stays pending until the agree button is
    // clicked. In both cases consent is reported in force exactly once.
    void versionFileDecidesTheDialog()
    {
        QFETCH(std::optional<QByteArray>, content);
        QFETCH(bool, unreadable);
        QFETCH(QString, title);
        Harness h;
        if (content)
            h.writePolicy(*content);
        h.unreadable = unreadable;
        const auto window = shownWindow(1000, 800);

        auto task = h.gate->ensureAcceptedAfterLaunch(window.get());
        if (title.isEmpty()) {
            QTRY_VERIFY(task.isReady());
            QVERIFY(h.gate->openDialog() == nullptr);
            // Compared byte for byte with what was written, trailing space included, so accepting
            // a current file must not rewrite it.
            QCOMPARE(fileContent(h.policyFile()), *content);
            QCOMPARE(h.consentInForce, 1);
            return;
        }
        QTRY_VERIFY(h.gate->openDialog() != nullptr);
        QCOMPARE(h.gate->openDialog()->titleText(), title);
        // Showing the dialog is not enough: the launch stays held, and consent is not yet in
        // force, until there is an answer.
        QVERIFY(!task.isReady());
        QCOMPARE(h.consentInForce, 0);
        h.gate->openDialog()->agreeButton()->click();
        QTRY_VERIFY(task.isReady());
        // Read straight from disk, past the unreadable switch, so the row with the failing read
        // also proves that agreeing replaced the old content.
        QCOMPARE(fileContent(h.policyFile()), QByteArray("2026-04-16-v1"));
        QVERIFY(!h.exitCode);
        QCOMPARE(h.consentInForce, 1);
    }

    void chineseTexts()
    {
        // The first argument picks the first-time title over the one for changes; the second picks
        // Chinese.
        QCOMPARE(PolicyConsentDialog::title(true, true), QStringLiteral("欢迎使用 Mirt Note"));
        QCOMPARE(PolicyConsentDialog::title(false, true), QStringLiteral("更新说明"));
        QCOMPARE(PolicyConsentDialog::openFailedText(true), QStringLiteral("无法在系统浏览器中打开"));
        PolicyConsentDialog zh(true, true);
        QCOMPARE(zh.agreeButton()->text(), QStringLiteral("同意并继续"));
        QCOMPARE(zh.declineButton()->text(), QStringLiteral("暂不继续（退出应用）"));
    }

    // Uses a 390 pixel window so that the side margins, and not only the maximum width, bound the
    // card.
    void declineExitsWithoutWritingAndOnlyTheButtonsAnswer()
    {
        Harness h;
        const auto window = shownWindow(390, 800);
        auto task = h.gate->ensureAcceptedAfterLaunch(window.get());
        QTRY_VERIFY(h.gate->openDialog() != nullptr);
        PolicyConsentDialog* dialog = h.gate->openDialog();
        mirt::ui_kit::ModalOverlay* overlay = h.gate->openOverlay();
        QVERIFY(dialog->width() <= PolicyConsentDialog::kMaxWidth);
        QVERIFY(dialog->width() <= 390 - 2 * PolicyConsentDialog::kSideMargin);

        // The barrier and Escape leave it open.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(3, 3));
        // Sent to the button, so the key starts inside the card as it would for a user with focus
        // there.
        QTest::keyClick(dialog->agreeButton(), Qt::Key_Escape);
        // Gives a queued close the chance to run; without it the next checks could pass too early.
        QCoreApplication::processEvents();
        QVERIFY(h.gate->openDialog() == dialog);
        QVERIFY(dialog->isVisible());

        // Neither the click on the barrier nor Escape may count as a decline.
        QCOMPARE(h.declines, 0);
        dialog->declineButton()->click();
        // Checked with no waiting, so the exit request has to come from within the click.
        QCOMPARE(h.exitCode, std::optional<int>(0));
        QVERIFY(!QFile::exists(h.policyFile()));
        QCOMPARE(h.consentInForce, 0);
        QCOMPARE(h.declines, 1);
    }

    // Sends keys by three routes, to the focused button, to the window itself and by a widget
    // behind asking for focus, and expects none to get past the dialog.
    void nothingBehindTheDialogGetsAKey()
    {
        Harness h;
        const auto window = shownWindow(1000, 800);
        auto* behind = new QLineEdit(window.get());
        behind->show();
        window->activateWindow();
        // Focus checks need an active window, as QApplication::focusWidget() follows the active
        // one.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        // Installed before the dialog, as the application's chord layer is.
        WindowKeyWatch chords(window.get());
        auto task = h.gate->ensureAcceptedAfterLaunch(window.get());
        QTRY_VERIFY(h.gate->openDialog() != nullptr);
        PolicyConsentDialog* dialog = h.gate->openDialog();
        // Focus may move after the dialog appears, so this waits for it.
        QTRY_COMPARE(QApplication::focusWidget(), dialog->agreeButton());

        // A widget below that reaches for the keyboard (a page restoring its focus) gets none.
        behind->setFocus(Qt::OtherFocusReason);
        QCOMPARE(QApplication::focusWidget(), dialog->agreeButton());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
        QCOMPARE(behind->text(), QString());
        // Chords the card leaves alone, and one that reaches the window with no widget focused,
        // stop at the card's layer.
        for (const QKeySequence& chord :
             {QKeySequence(QStringLiteral("Ctrl+,")), QKeySequence(QStringLiteral("Ctrl+N")),
              QKeySequence(QStringLiteral("Ctrl+Shift+F")), QKeySequence(Qt::Key_F6)})
            QTest::keySequence(QApplication::focusWidget(), chord);
        QTest::keySequence(window.get(), QKeySequence(QStringLiteral("Ctrl+N")));
        // An empty list means that not even the press of a modifier key reached the watch.
        QCOMPARE(chords.presses, QList<QKeySequence>());
        QVERIFY(dialog->isVisible());
        QVERIFY(!QFile::exists(h.policyFile()));

        // Answered, the window has its keys again.
        dialog->agreeButton()->click();
        QTRY_VERIFY(task.isReady());
        behind->setFocus(Qt::OtherFocusReason);
        // The line edit has no use for Ctrl+N, so the press travels up to its parent window, where
        // the watch records it.
        QTest::keySequence(behind, QKeySequence(QStringLiteral("Ctrl+N")));
        // Looks for the chord among the presses instead of comparing the list, since the press of
        // Ctrl itself may be recorded too.
        QVERIFY(chords.presses.contains(QKeySequence(QStringLiteral("Ctrl+N"))));
    }

    void linksFollowTheResolvedLocale()
    {
        // The region is dropped: zh-TW leads to the documents marked zh.
        Harness h(QStringLiteral("zh-TW"));
        const auto window = shownWindow(1000, 800);
        auto task = h.gate->ensureAcceptedAfterLaunch(window.get());
        QTRY_VERIFY(h.gate->openDialog() != nullptr);
        h.gate->openDialog()->privacyLink()->click();
        h.gate->openDialog()->termsLink()->click();
        // Each click opens its address at once, and following a link does not answer the dialog,
        // which is still there to agree to below.
        QCOMPARE(h.opened.size(), 2);
        QVERIFY(h.opened[0].isLocalFile());
        QCOMPARE(h.opened[0].toLocalFile(),
                 QDir(h.root.path()).filePath(QStringLiteral("cache/legal/privacy.zh.html")));
        QVERIFY(h.opened[1].toLocalFile().endsWith(QStringLiteral("terms.zh.html")));
        h.gate->openDialog()->agreeButton()->click();
        QTRY_VERIFY(task.isReady());
    }

    void failedOpenShowsAMessageAndTheDialogStays()
    {
        Harness h;
        // Read when the link is clicked, so setting it after construction is enough.
        h.openSucceeds = false;
        const auto window = shownWindow(1000, 800);
        auto task = h.gate->ensureAcceptedAfterLaunch(window.get());
        QTRY_VERIFY(h.gate->openDialog() != nullptr);
        h.gate->openDialog()->termsLink()->click();
        auto* toasts = mirt::ui_kit::ToastLayer::of(window.get());
        QVERIFY(toasts != nullptr);
        QCOMPARE(toasts->messages(), QStringList{QStringLiteral("Failed to open in system browser")});
        QVERIFY(h.gate->openDialog() != nullptr && h.gate->openDialog()->isVisible());
        h.gate->openDialog()->agreeButton()->click();
        QTRY_VERIFY(task.isReady());
    }

    // With a base address the result is a page on that site; with an empty one it is a file under
    // the documents root. English pages have no language part in their path, Chinese ones sit
    // under zh.
    void legalAddresses_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("privacy");
        QTest::addColumn<QString>("terms");
        QTest::newRow("zh_TW on the site")
            << "zh-TW" << "https://example.test"
            << "https://example.test/zh/about/privacy/" << "https://example.test/zh/about/terms/";
        QTest::newRow("en_US on the site")
            << "en-US" << "https://example.test"
            << "https://example.test/about/privacy/" << "https://example.test/about/terms/";
        // A language other than Chinese gets the English documents, so fr ends at privacy.en.html.
        QTest::newRow("fr without a site")
            << "fr" << "" << "file:///docs/cache/legal/privacy.en.html"
            << "file:///docs/cache/legal/terms.en.html";
        QTest::newRow("zh without a site")
            << "zh-Hans-CN" << "" << "file:///docs/cache/legal/privacy.zh.html"
            << "file:///docs/cache/legal/terms.zh.html";
    }

    void legalAddresses()
    {
        QFETCH(QString, locale);
        QFETCH(QString, base);
        QFETCH(QString, privacy);
        QFETCH(QString, terms);
        const AppLocale appLocale = AppLocale::fromLanguageTag(locale);
        // The documents root is passed in each row but shows only in the addresses of rows without
        // a site.
        QCOMPARE(LegalDocumentsConfig::urlFor(LegalDocument::privacyPolicy, appLocale,
                                              QStringLiteral("/docs"), base)
                     .toString(),
                 privacy);
        QCOMPARE(LegalDocumentsConfig::urlFor(LegalDocument::termsOfService, appLocale,
                                              QStringLiteral("/docs"), base)
                     .toString(),
                 terms);
    }

    // The new temporary directory has no cache folder, so the content can only come from
    // ensureInstalled. A file still missing would read as the marker of fileContent and fail the
    // check.
    void missingLocalCopyIsPutBackFromTheResources()
    {
        QTemporaryDir root;
        const QUrl url = LegalDocumentsConfig::urlFor(
            LegalDocument::privacyPolicy, AppLocale::fromLanguageTag("en"), root.path(), {});
        QVERIFY(LegalDocumentsConfig::ensureInstalled(url));
        QVERIFY(fileContent(url.toLocalFile()).contains("Privacy Policy"));
    }
};

// A Q_OBJECT class declared in a source file needs the .moc include that follows, or its
// meta-object is missing at link time.
MIRT_REGISTER_QTEST(ConsentTest)
#include "consent_test.moc"
