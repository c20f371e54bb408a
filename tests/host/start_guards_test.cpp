// Starts the real program the way users do: from a folder that is not ours, and twice on one
// documents root. Neither may run foreign code nor cut off the copy that runs already.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>

namespace {

// A running copy of the program with its merged output.
class Program final {
public:
    // Environment, folder and channel mode only take effect if they are set before start(). The
    // constructor does not wait: a program that fails to start is noticed by waitForOutput, which
    // then finds it not running.
    Program(const QProcessEnvironment& env, const QString& workingFolder)
    {
        m_process.setProcessEnvironment(env);
        m_process.setWorkingDirectory(workingFolder);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral(MIRT_NOTE_PROGRAM), {});
    }
    // Asks the program to end, waits up to 10 seconds, then kills it. This way a test that returns
    // early from a failed check leaves no copy running.
    ~Program()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000)) {
                m_process.kill();
                m_process.waitForFinished(5000);
            }
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Waits until the output holds `text` (true), or `orElse`, or the program ends or time
    // runs out.
    bool waitForOutput(const QByteArray& text, const QByteArray& orElse = {}, int timeoutMs = 60000)
    {
        (void)QTest::qWaitFor(
            [&] {
                // Output is collected and never cleared, so a text that arrives in two pieces, or
                // came during an earlier wait, is still found.
                m_output += m_process.readAll();
                return m_output.contains(text) ||
                       (!orElse.isEmpty() && m_output.contains(orElse)) ||
                       m_process.state() == QProcess::NotRunning;
            },
            timeoutMs);
        // Tells the two texts apart: if only `orElse` came, the wait ends early but the result is
        // false.
        return m_output.contains(text);
    }
    // Call it while the program still runs, because waitForFinished returns false for a process
    // that has already ended. A failed check here leaves only this function, and the test goes on.
    void stop()
    {
        m_process.terminate();
        QVERIFY(m_process.waitForFinished(15000));
        // Collects what was written since the last read, including messages from shutting down.
        m_output += m_process.readAll();
    }
    // Returns what waitForOutput and stop have collected so far; it does not read from the process
    // itself.
    [[nodiscard]] const QByteArray& output() const { return m_output; }
    [[nodiscard]] bool isRunning() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
    QByteArray m_output;
};

// These two must match the wording of the program's output. A changed message there makes the
// tests wait in vain.
const QByteArray kApiStarted = "local_api started";
const QByteArray kStoodBack = "Documents folder is in use by another running window";

// Points home, settings and documents into the temporary folder, so a test does not touch the
// user's own. Two programs started with the same root share one documents folder, which the second
// test needs.
QProcessEnvironment environmentIn(const QTemporaryDir& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("MIRT_CONFIG_DIR"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("MIRT_DOCUMENTS_ROOT"), root.filePath(QStringLiteral("docs")));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("mirt.*=true"));
    return env;
}

// Answers the HTTP status line of GET /notes on the local API described in `descriptionFile`.
QByteArray askLocalApi(const QString& descriptionFile)
{
    QFile file(descriptionFile);
    if (!file.open(QIODevice::ReadOnly)) {
        // Failures are returned as text. They do not start with "HTTP/1.1 200", so the caller's
        // check fails and can print the reason.
        return "no description file";
    }
    // Unreadable JSON gives an empty object. The token path is then empty as well, and the
    // function ends at "no token file" without connecting.
    const QJsonObject description = QJsonDocument::fromJson(file.readAll()).object();
    const QUrl url(description.value(QStringLiteral("url")).toString());
    QFile tokenFile(description.value(QStringLiteral("tokenFile")).toString());
    if (!tokenFile.open(QIODevice::ReadOnly)) {
        return "no token file";
    }
    // A line break at the end of the token file would otherwise end the header line too early.
    const QByteArray token = tokenFile.readAll().trimmed();

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), static_cast<quint16>(url.port()));
    if (!socket.waitForConnected(5000)) {
        return "no connection: " + socket.errorString().toUtf8();
    }
    socket.write("GET /notes HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(url.port()) +
                 "\r\nAuthorization: Bearer " + token + "\r\nConnection: close\r\n\r\n");
    QByteArray reply;
    // Only the first line matters, so reading stops at the first line break. The 5 seconds apply
    // to each wait, not to the whole reply.
    while (!reply.contains("\r\n") && socket.waitForReadyRead(5000)) {
        reply += socket.readAll();
    }
    return reply.left(reply.indexOf("\r\n"));
}

} // namespace

class StartGuardsTest final : public QObject {
    Q_OBJECT
private slots:
    void aCoreLibraryInTheWorkingFolderIsNotLoaded()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The working folder looks like a checkout with a debug build of its own.
        const QString planted = root.filePath(QStringLiteral("build/debug/lib/libvesko_core.so"));
        // QFile::copy does not create folders, so the path has to exist first.
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("build/debug/lib")));
        QVERIFY(QFile::copy(QStringLiteral(PLANTED_CORE), planted));
        const QString mark = root.filePath(QStringLiteral("planted-core-ran"));

        QProcessEnvironment env = environmentIn(root);
        // A value inherited from the test run could decide where the core is looked for and hide
        // what this test is about.
        env.remove(QStringLiteral("VESKO_CORE_DIR"));
        env.insert(QStringLiteral("PLANTED_CORE_MARK"), mark);
        Program program(env, root.path());
        const bool started = program.waitForOutput(kApiStarted, "CoreLib.init()");
        // Looked at before `started`, so a planted library that ran is reported as such and not as
        // a failed start.
        QVERIFY2(!QFile::exists(mark), program.output().constData());
        // The mark only shows that the library was loaded. This also catches its path being
        // mentioned in the output without a load.
        QVERIFY2(!program.output().contains(planted.toUtf8()), program.output().constData());
        // The build's own core came up instead.
        QVERIFY2(started, program.output().constData());
    }

    void aSecondStartOnOneDocumentsRootLeavesTheFirstOneReachable()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QProcessEnvironment env = environmentIn(root);
        const QString description = root.filePath(QStringLiteral("docs/data/local-api.json"));

        Program first(env, root.path());
        QVERIFY2(first.waitForOutput(kApiStarted), first.output().constData());
        // Proves that the API answers before the second start, so a failure afterwards can be put
        // down to that start.
        QVERIFY(askLocalApi(description).startsWith("HTTP/1.1 200"));
        // Declared outside the block because the second program is destroyed at its end, while its
        // output is checked later.
        QByteArray refusal;

        {
            // The second start either stands back or, were it unguarded, starts its own API.
            Program second(env, root.path());
            (void)second.waitForOutput(kStoodBack, kApiStarted);
            // The second program has to be gone before the first is asked again, since it could
            // also do damage while shutting down, such as removing the shared description file.
            second.stop();
            refusal = second.output();
        }

        QVERIFY(first.isRunning());
        // Reads the description file anew. Had the second start replaced its address or token,
        // this request would no longer reach the first program.
        const QByteArray status = askLocalApi(description);
        QVERIFY2(status.startsWith("HTTP/1.1 200"), status.constData());
        QVERIFY2(refusal.contains(kStoodBack) && !refusal.contains(kApiStarted),
                 refusal.constData());
    }
};

// A QCoreApplication is enough here, because the windows belong to the started programs and not to
// the test process.
QTEST_GUILESS_MAIN(StartGuardsTest)
#include "start_guards_test.moc"
