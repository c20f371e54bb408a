// Retry on the fatal core-failure screen against the real binding layer: a core library that
// was missing at start-up is loaded by Retry once it is back, and while it is still missing the
// screen keeps showing why it cannot be loaded.
#include "core_bridge/core_lib.h"
#include "platform/provider_container.h"
#include "shell/core_library_bootstrap_state.h"
#include "shell/core_library_error_dialog_host.h"
#include "shell/fatal_core_bootstrap_screen.h"
#include "ui_kit/provider_scope.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <qcoro/qcorotask.h>

using namespace mirt::shell;
using mirt::core_bridge::CoreLib;

namespace {

// The start-up load of the library, as start-up records its failure.
std::exception_ptr loadFailure()
{
    std::exception_ptr failure;
    bool done = false;
    [](std::exception_ptr& failure, bool& done) -> QCoro::Task<void> {
        try {
            co_await CoreLib::instance().init();
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    }(failure, done);
    [&] { QTRY_VERIFY_WITH_TIMEOUT(done, 10000); }();
    return failure;
}

} // namespace

class CoreRetryTest : public QObject {
    Q_OBJECT

private slots:
    void retryLoadsTheLibraryPutBackAndOtherwiseShowsWhyItCannot()
    {
        QTemporaryDir coreFolder;
        QTemporaryDir documents;
        QVERIFY(coreFolder.isValid() && documents.isValid());
        qputenv("VESKO_CORE_DIR", coreFolder.path().toUtf8());

        const std::exception_ptr failure = loadFailure();
        QVERIFY(failure);
        seedCoreLibraryBootstrap(
            CoreLibraryBootstrapState::failed(documents.path(), failure, QString()));

        mirt::platform::ProviderContainer container;
        CoreLibraryBootstrapNotifier bootstrap;
        QWidget window;
        mirt::ui_kit::ProviderScope::attach(&window, &container);
        auto* host = new CoreLibraryErrorDialogHost(
            bootstrap, [] { return new QLabel(QStringLiteral("home")); }, &window);
        host->setRetrySucceededHandler([] {});
        window.show();
        QVERIFY(host->fatalScreen());

        // Still missing: the screen names the library and where it was looked for.
        QTest::mouseClick(host->fatalScreen()->retryButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!host->isRetrying(), 10000);
        QVERIFY(host->fatalScreen());
        const QString detail = host->fatalScreen()->detail();
        QVERIFY2(detail.contains(coreFolder.filePath(QStringLiteral("libvesko_core.so"))),
                 qPrintable(detail));
        QVERIFY2(!detail.contains(QStringLiteral("has not been initialised")), qPrintable(detail));

        // Put back: Retry loads it, initialises the core and shows the application.
        QVERIFY(QFile::link(QStringLiteral(VESKO_REAL_CORE),
                            coreFolder.filePath(QStringLiteral("libvesko_core.so"))));
        QTest::mouseClick(host->fatalScreen()->retryButton(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!host->isRetrying(), 20000);
        QVERIFY2(!host->fatalScreen(), qPrintable(bootstrap.state().errorText()));
        QVERIFY(bootstrap.state().isReady);
        QVERIFY(CoreLib::instance().isInitialised());
        const auto labels = host->findChildren<QLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel* label) {
            return label->text() == QStringLiteral("home") && label->isVisible();
        }));
    }
};

QTEST_MAIN(CoreRetryTest)
#include "core_retry_test.moc"
