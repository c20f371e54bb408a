// Starts the real program where no core library can be found: start-up must record the
// failure and keep the window up instead of crashing.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class AbsentCoreTest final : public QObject {
    Q_OBJECT
private slots:
    void startsWithoutTheCoreAndKeepsRunning()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The program finds its application library in ../lib; that folder holds no core.
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("bin")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("lib")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("home")));
        const QString program = root.filePath(QStringLiteral("bin/mirt-note"));
        QVERIFY(QFile::copy(QStringLiteral(MIRT_NOTE_PROGRAM), program));
        QVERIFY(QFile::link(QStringLiteral(MIRT_APP_LIBRARY),
                            root.filePath(QStringLiteral("lib/libApp.so"))));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VESKO_CORE_DIR"), root.filePath(QStringLiteral("none")));
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), root.filePath(QStringLiteral("lib")));
        env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("MIRT_CONFIG_DIR"), root.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("MIRT_DOCUMENTS_ROOT"), root.filePath(QStringLiteral("docs")));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("mirt.*=true"));

        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(root.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, {});
        QVERIFY2(process.waitForStarted(10000), qPrintable(process.errorString()));

        QByteArray output;
        const bool recorded = QTest::qWaitFor(
            [&] {
                output += process.readAll();
                return output.contains("CoreLib.init()") || process.state() != QProcess::Running;
            },
            30000);
        QVERIFY2(recorded, output.constData());
        QVERIFY2(output.contains("libvesko_core.so"), output.constData());

        // The frame is built after the failure; the program must still be alive a moment later.
        QTest::qWait(1500);
        output += process.readAll();
        QVERIFY2(process.state() == QProcess::Running, output.constData());

        process.terminate();
        if (!process.waitForFinished(10000)) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

QTEST_GUILESS_MAIN(AbsentCoreTest)
#include "absent_core_test.moc"
