/*
 * Checks the screen shown when the core library fails to start, and the host that swaps it for the
 * application once a retry succeeds. Screen tests pass in a retry and an exit callback, then feed
 * the screen through setInputs with the error, the stack text and whether a retry is running. Host
 * tests first set or clear the process-wide bootstrap seed, then build the notifier, which starts
 * from that seed, and then the host, which they drive with mouse clicks. The seed and the active
 * language are shared by the whole process, so both are reset after each test.
 */
#include "platform/localized_text.h"
#include "platform/provider_container.h"
#include "qtest_registry.h"
#include "shell/busy_spinner.h"
#include "shell/core_dependent_holders.h"
#include "shell/core_library_bootstrap_state.h"
#include "shell/core_library_error_dialog_host.h"
#include "shell/fatal_core_bootstrap_screen.h"
#include "ui_kit/provider_scope.h"
#include "ui_kit/toast_layer.h"
#include "vesko/wire/damaged_database.h"
#include "vesko/wire/errors.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

using namespace mirt::shell;
using mirt::platform::ActiveLocalization;
using mirt::platform::LocalizationKind;
using mirt::platform::ProviderContainer;

namespace {

// Makes the exception pointer without a throw; the code under test gets the message back by
// rethrowing it.
std::exception_ptr failure(const char* message)
{
    return std::make_exception_ptr(std::runtime_error(message));
}

// findChildren also searches nested widgets, so labels inside the card are found. Text in a
// QTextEdit, such as the error detail, is not included.
QStringList labelTexts(const QWidget& widget)
{
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

} // namespace

class FatalCoreScreenTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, failed ones included, so a
    // language set by one row does not reach the next.
    void cleanup()
    {
        ActiveLocalization::instance().setKind(std::nullopt);
        resetCoreLibraryBootstrapSeedForTesting();
    }

    // Qt Test pairs this with the function of the same name without _data and runs that function
    // once per row.
    void detailIsTheErrorThenTheStackTrimmed_data()
    {
        QTest::addColumn<QString>("stack");
        QTest::addColumn<QString>("detail");
        QTest::newRow("no stack") << QString() << QStringLiteral("library missing");
        QTest::newRow("stack") << QStringLiteral("#0 main\n#1 start\n")
                               << QStringLiteral("library missing\n#0 main\n#1 start");
    }

    void detailIsTheErrorThenTheStackTrimmed()
    {
        QFETCH(QString, stack);
        QFETCH(QString, detail);
        // The message starts with two spaces and the stack ends with a newline; both are trimmed.
        // Message and stack are joined by one newline, and an empty stack adds none.
        QCOMPARE(FatalCoreBootstrapScreen::formatErrorDetail(failure("  library missing"), stack),
                 detail);
    }

    void textsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("texts");
        // -1 means that no language is set: the test body then skips setKind, and the screen is
        // expected to fall back to English.
        QTest::newRow("none") << -1
                              << QStringList{"Unable to start the app", "Error details", "Copy",
                                             "Retry", "Exit app"};
        QTest::newRow("en_US") << int(LocalizationKind::EnUs)
                               << QStringList{"Unable to start the app", "Error details", "Copy",
                                              "Retry", "Exit app"};
        QTest::newRow("zh_CN") << int(LocalizationKind::ZhCn)
                               << QStringList{"应用无法启动", "错误详情", "复制", "重试",
                                              "退出应用"};
    }

    void textsFollowTheLanguage()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, texts);
        if (kind >= 0) {
            ActiveLocalization::instance().setKind(LocalizationKind(kind));
        }
        // Empty callbacks are enough here, as neither Retry nor Exit is clicked.
        FatalCoreBootstrapScreen screen({}, {});
        screen.setInputs(failure("boom"), {}, false);
        const QStringList labels = labelTexts(screen);
        QVERIFY(labels.contains(texts[0]));
        QVERIFY(labels.contains(texts[1]));
        QCOMPARE(screen.detailView()->toPlainText(), QStringLiteral("boom"));
        QCOMPARE(screen.copyButton()->text(), texts[2]);
        QCOMPARE(screen.retryButton()->text(), texts[3]);
        QCOMPARE(screen.exitButton()->text(), texts[4]);
    }

    void theChineseExplanationIsExact()
    {
        ActiveLocalization::instance().setKind(LocalizationKind::Zh);
        FatalCoreBootstrapScreen screen({}, {});
        // The explanation is already there without a call to setInputs, which is why the language
        // is set before the screen is built.
        QVERIFY(labelTexts(screen).contains(QStringLiteral(
            "核心库初始化失败，应用无法正常运行。请查看下方错误信息，修复环境后点击「重试」，或退出"
            "应用。")));
    }

    void retryingDisablesRetryAndExitButNotCopy()
    {
        int retries = 0;
        int exits = 0;
        FatalCoreBootstrapScreen screen([&] { ++retries; }, [&] { ++exits; });
        screen.resize(800, 600);
        // isVisible() is true only when the parents are shown as well, so the spinner checks need
        // a shown screen.
        screen.show();
        // The last argument says that a retry is running: the spinner then takes the place of the
        // button's text, and Exit is blocked along with Retry.
        screen.setInputs(failure("boom"), {}, true);
        QVERIFY(screen.copyButton()->isEnabled());
        QVERIFY(!screen.retryButton()->isEnabled());
        QVERIFY(!screen.exitButton()->isEnabled());
        QVERIFY(screen.retrySpinner()->isVisible());
        QVERIFY(screen.retryButton()->text().isEmpty());

        // The same screen goes back to idle, so the clicks below also show that both buttons are
        // enabled again and that each calls its own callback once.
        screen.setInputs(failure("boom"), {}, false);
        QVERIFY(!screen.retrySpinner()->isVisible());
        QTest::mouseClick(screen.retryButton(), Qt::LeftButton);
        QTest::mouseClick(screen.exitButton(), Qt::LeftButton);
        QCOMPARE(retries, 1);
        QCOMPARE(exits, 1);
    }

    void theCardIsAtMost520WideWith24PixelsOfMargin()
    {
        FatalCoreBootstrapScreen screen({}, {});
        screen.setInputs(failure("boom"), {}, false);
        screen.show();
        auto* card = screen.findChild<QWidget*>(QStringLiteral("fatalCoreCard"));
        QVERIFY(card);
        screen.resize(1000, 700);
        // Layout changes arrive through the event loop, so the width is polled. At 1000 wide the
        // margins alone would allow 952, and the cap of 520 decides; at 400 the margins decide,
        // leaving 352.
        QTRY_COMPARE(card->width(), 520);
        screen.resize(400, 700);
        QTRY_COMPARE(card->width(), 400 - 2 * 24);
    }

    void copyPutsTheWholeDetailOnTheClipboardAndSaysSo()
    {
        QWidget window;
        window.resize(800, 600);
        // The notice that the text was copied is read from this window's toast layer, so the
        // screen is placed in a window that has one.
        mirt::ui_kit::ToastLayer::install(&window);
        auto* screen = new FatalCoreBootstrapScreen({}, {}, &window);
        screen->setInputs(failure("CoreCallException(boom)"), QStringLiteral("#0 frame"), false);
        window.show();
        // Cleared first, so text left by something else cannot pass for the copied detail.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(screen->copyButton(), Qt::LeftButton);
        // The screen shows the message alone; the copy holds all of it, for a report.
        QCOMPARE(screen->detailView()->toPlainText(), QStringLiteral("boom"));
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("CoreCallException(boom)\n#0 frame"));
        QVERIFY(mirt::ui_kit::ToastLayer::of(&window)->messages().contains(
            QStringLiteral("Full text copied")));
    }

    // The host of the frame: Retry with an initLibrary that fails once, then succeeds.
    void retryBringsTheApplicationUpAndReloadsTheLists()
    {
        // The seed has to be in place before the notifier is built, as that is when it is taken
        // up.
        seedCoreLibraryBootstrap(CoreLibraryBootstrapState::failed(QStringLiteral("/docs"),
                                                                   failure("core missing"), {}));
        int failures = 1;
        // Holds the first attempt open until the test finishes it, so the retrying state can be
        // observed. The future then stays finished, and the second attempt passes straight
        // through.
        QPromise<void> gate;
        gate.start();
        QFuture<void> opened = gate.future();
        CoreLibraryBootstrapNotifier bootstrap([&](QString) -> QCoro::Task<void> {
            co_await opened;
            // The first call sees 1, throws and leaves 0; the second sees 0 and returns normally.
            if (failures-- > 0) {
                throw std::runtime_error("still missing");
            }
        });

        ProviderContainer container;
        QStringList reloaded;
        // Stands for a holder whose data depends on the core. It must be reloaded after a retry
        // that worked, and not after one that failed.
        container.read(coreDependentHoldersProvider)
            .add(QStringLiteral("spaces"), [&](ProviderContainer&) { reloaded << "spaces"; });
        // Counts calls of the builder below. The application's widget must not be built while the
        // fatal screen is up, and only once afterwards.
        int childBuilds = 0;
        QWidget window;
        mirt::ui_kit::ProviderScope::attach(&window, &container);
        auto* host = new CoreLibraryErrorDialogHost(
            bootstrap,
            [&] {
                ++childBuilds;
                return new QLabel(QStringLiteral("home"));
            },
            &window);
        window.show();
        QVERIFY(host->fatalScreen());
        QCOMPARE(childBuilds, 0);

        // Twice quickly: one retry only.
        QTest::mouseClick(host->fatalScreen()->retryButton(), Qt::LeftButton);
        (void)host->retry();
        // Both the click and the direct call have been made by now, with the attempt still waiting
        // at the gate.
        QVERIFY(host->isRetrying());
        QVERIFY(!host->fatalScreen()->exitButton()->isEnabled());
        gate.finish();
        QTRY_VERIFY(!host->isRetrying());
        // This also proves that there was a single attempt: a second one would have found the
        // counter at 0 and succeeded, taking the fatal screen away.
        QVERIFY(host->fatalScreen());
        QCOMPARE(host->fatalScreen()->detail(), QStringLiteral("still missing"));
        QVERIFY(reloaded.isEmpty());

        QTest::mouseClick(host->fatalScreen()->retryButton(), Qt::LeftButton);
        QTRY_VERIFY(!host->isRetrying());
        QVERIFY(!host->fatalScreen());
        QCOMPARE(childBuilds, 1);
        QCOMPARE(reloaded, QStringList{"spaces"});
    }

    void exitEndsWithStatusZero()
    {
        seedCoreLibraryBootstrap(
            CoreLibraryBootstrapState::failed({}, failure("core missing"), {}));
        CoreLibraryBootstrapNotifier bootstrap([](QString) -> QCoro::Task<void> { co_return; });
        CoreLibraryErrorDialogHost host(bootstrap, [] { return new QWidget; });
        // An optional tells an exit with status 0 from a handler that was never called.
        std::optional<int> exitCode;
        // The handler records the code, so the click can be checked from within the running test.
        host.setExitHandler([&](int code) { exitCode = code; });
        host.show();
        QTest::mouseClick(host.fatalScreen()->exitButton(), Qt::LeftButton);
        QCOMPARE(exitCode, std::optional<int>(0));
    }

    // A damaged notes database is explained in the user's language: which file, that nothing
    // was changed, what to do, where the log is; the exception and its stack stay in the log.
    void aDamagedDatabaseIsExplainedWithoutTheRawError_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("said");
        // Fragments rather than whole sentences: each stands for one point the text has to make,
        // so the wording around them may change.
        QTest::newRow("en") << int(LocalizationKind::En)
                            << QStringList{"notes database is damaged", "Nothing was changed",
                                           "backup", "Retry", "log file"};
        QTest::newRow("zh_CN") << int(LocalizationKind::ZhCn)
                               << QStringList{"笔记数据库已损坏", "没有做任何更改", "备份",
                                              "「重试」", "日志文件"};
    }

    void aDamagedDatabaseIsExplainedWithoutTheRawError()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, said);
        ActiveLocalization::instance().setKind(LocalizationKind(kind));
        const QString file = QStringLiteral("/docs/data/notes.db");
        // The message is built by the wire type itself instead of being written out here, so the
        // test follows that type's format if it changes.
        const QString message =
            vesko::wire::DamagedDatabase{file, QStringLiteral("database disk image is malformed")}
                .message();
        // The documents folder given here is where the expected log path /docs/logs/ comes from.
        // The stack text is made up so that the checks below can prove that it is not shown.
        seedCoreLibraryBootstrap(CoreLibraryBootstrapState::failed(
            QStringLiteral("/docs"),
            std::make_exception_ptr(vesko::wire::CoreCallException(message)),
            QStringLiteral("#0 0x7f00 in vesko::store::NotesStore::NotesStore()")));
        CoreLibraryBootstrapNotifier bootstrap([](QString) -> QCoro::Task<void> { co_return; });
        CoreLibraryErrorDialogHost host(bootstrap, [] { return new QWidget; });
        FatalCoreBootstrapScreen* screen = host.fatalScreen();
        QVERIFY(screen);

        // The explanation is read from the labels and the detail from its text view, because both
        // have to be free of the raw error.
        const QString explanation = labelTexts(*screen).join(QLatin1Char('\n'));
        for (const QString& part : said) {
            QVERIFY2(explanation.contains(part), qPrintable(part + " in: " + explanation));
        }
        const QString shown = screen->detailView()->toPlainText();
        QCOMPARE(shown, screen->detail());
        QVERIFY2(shown.contains(file), qPrintable(shown));
        QVERIFY(shown.contains(QStringLiteral("database disk image is malformed")));
        QVERIFY2(shown.contains(QStringLiteral("/docs/logs/")), qPrintable(shown));
        // One trace each of the exception wrapper, a stack frame and an internal class name; none
        // may appear in the explanation or the detail.
        for (const QString& raw : {QStringLiteral("Exception("), QStringLiteral("#0 "),
                                   QStringLiteral("NotesStore")}) {
            QVERIFY2(!(explanation + shown).contains(raw), qPrintable(raw));
        }
    }

    void aStateWithoutAnErrorShowsTheFallbackMessage()
    {
        // Without a seed the notifier starts neither ready nor with an error, and the host must
        // still show the screen rather than build the application.
        resetCoreLibraryBootstrapSeedForTesting();
        CoreLibraryBootstrapNotifier bootstrap([](QString) -> QCoro::Task<void> { co_return; });
        CoreLibraryErrorDialogHost host(bootstrap, [] { return new QWidget; });
        QVERIFY(host.fatalScreen());
        // No language is set here, yet this message is expected in Chinese, while the screen's own
        // labels fall back to English in that case.
        QCOMPARE(host.fatalScreen()->detail(),
                 QStringLiteral("应用核心库启动状态未知（isReady=false 且无错误记录）。"
                                "请完全退出后重新启动；若仍出现请查看日志。"));
    }
};

// Registers the class instead of defining a main() of its own. The moc include after it is needed
// because a Q_OBJECT class is declared in this source file.
MIRT_REGISTER_QTEST(FatalCoreScreenTest)
#include "fatal_core_screen_test.moc"
